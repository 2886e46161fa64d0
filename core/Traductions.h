#pragma once
// Translation of every text the user sees, from one language file.
//
// Built-in texts are French. The language file, Kalder.kqd or its variant
// for the user's language (Kalder.en, Kalder.de, ...), is an INI file beside
// the program: messages built in code are numbered keys of section
// "Strings", texts of a window are keys of the section named after it. What
// is looked up and not found is written into the file with its built-in
// text, so running the program fills the file with every text it uses, ready
// to be translated; the file is saved at program end. A "§" in a stored text
// stands for a line break.
//
// A missing language file is not an error: lookups give the built-in texts,
// and what is written back waits in memory for the save at program end.
// Before InitialiserTraductions (or after TerminerTraductions) lookups give
// the built-in texts and nothing is written back.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TKqdFile;

// Sets the language code and opens the language file; called once, when the
// program starts, before any window is made.
// - `arguments`: the command line. An argument "/COUNTRY:xx" (in any case)
//   sets the code to XX; the last one wins. One not followed by two letters
//   is ignored. Without one, the code comes from the user's locale.
// - `dossierProgramme`: the folder of the program. The language file is
//   looked for there, then in ../share/kalder beside it (an installed
//   program); when neither holds one, it will be made in the program folder.
void InitialiserTraductions(const std::vector<std::string>& arguments, const std::string& dossierProgramme);
// Saves what was written back into the language file and releases it.
// A file changed on disk since it was read or last saved (the user edited
// it, see EditerFichierLangue) is left as it is: what was written back is
// only built-in texts, written back again next time. Never raises: a file
// that cannot be written is reported on stderr and only the written-back
// texts are lost. Nothing happens when the file is not open.
void TerminerTraductions();

// Two upper-case letters: FR, EN, DE... Before InitialiserTraductions, the
// locale's (LC_ALL, else LC_MESSAGES, else LANG; C or POSIX give EN).
std::string CodeLangue();
// The language the program's texts are in: the code of the language file in
// use when it is a variant for a language (its extension), else FR, the
// language of the built-in texts and of the base file.
std::string LangueDesTextes();

// The variant of `nom` for the language: with FR, `nom` itself; otherwise
// `nom` with the extension "." + code, else with ".en", else `nom` itself.
// Names are found in any case; when one is found, `nom` becomes its real
// name and the result is true. Otherwise `nom` is left as it was.
bool FichierLangue(std::string& nom);

// The language file's name ("" when it is not open).
std::string NomFichierLangue();
// Whether `nom` is the language file: the one open, or one named as the
// base file is (Kalder.kqd, in any case), whatever its folder.
bool EstFichierLangue(const std::string& nom);
// The language file (null when it is not open). User-interface thread only.
TKqdFile* FichierTraduction();

// The translation of `defaut` under `cle`: looked for in section "Strings",
// then in `section`. When found in neither, `defaut` is written back under
// `section`, `cle` with its line breaks as "§", and is the result. An empty
// `defaut` gives "" and is not looked up. The result has "\n" line breaks.
std::string TraduireTexte(std::string_view section, std::string_view cle, std::string_view defaut);
// Translates each text in place, element i under the key prefixe + i.
void TraduireTableau(std::string_view section, std::string_view prefixe, std::span<std::string> textes);

// Message `numero` of section "Strings"; when the file has none, the
// built-in text is the result and is written back. A number without a
// built-in text gives "" and writes an empty entry, to be filled in.
std::string MessageTraduit(int numero);
std::string MessageTraduit0();  // "Le fichier %s n'existe pas !"
std::string MessageTraduit1();  // L'identification "%s" n'est pas reconnue !
std::string MessageTraduit2();  // "Orlu %s absent !"

// Opens the file of the current language in the user's text editor, for the
// user to translate. The language file is saved first, so the editor shows
// every text written back so far. The file opened is the language file's
// name with the extension "." + code in lower case (".kqd" for FR); when
// none exists in any case, it is made as a copy of the language file.
// False when the file is not open or the editor could not be started;
// `echec` is called when the editor started but failed later. Raises
// EFileError when the copy cannot be written.
bool EditerFichierLangue(std::function<void()> echec = {});

// What EditerFichierLangue opens the file with: OuvrirDansEditeur
// (platform/win/Shell.h) unless a test puts its own.
extern std::function<bool(const std::string&, std::function<void()>)> OuvrirFichierLangue;
