/*
 * Chooses a two-letter language code at start-up, opens the matching translation file, and serves
 * texts and numbered messages from it. Any text the file lacks is written into it with its
 * default, so the file fills up as the program runs. All state sits in one global under a mutex.
 * Until InitialiserTraductions runs, lookups give the defaults and CodeLangue falls back on the
 * system locale. The file is saved on TerminerTraductions, and before the editor opens, only when
 * its bytes on disk still match what was last read or saved, so changes made outside win.
 */
#include "Traductions.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "KqdFiles.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "platform/win/Shell.h"

// This can be replaced; EditerFichierLangue calls it after releasing the lock.
std::function<bool(const std::string&, std::function<void()>)> OuvrirFichierLangue = OuvrirDansEditeur;

namespace {

constexpr std::string_view kSectionMessages = "Strings";
constexpr std::string_view kNomFichier = "Kalder.kqd";
// Line breaks are stored as this mark so each text stays on one line of the file.
constexpr std::string_view kSautDeLigne = "§";

struct MessageIntegre {
  int numero;
  const char* texte;
};

// The built-in French messages by number; MessageTraduit falls back on them when the file lacks a
// number.
const MessageIntegre kMessages[] = {
    {0, "Le fichier %s n'existe pas !"},
    {1, "L'identification \"%s\" n'est pas reconnue !"},
    {2, "Orlu %s absent !"},
    {100, "Trouvé : %s"},
    {101, "Appel en cours : %s"},
    {102, "Appel abandonné"},
    {103, "Modem connecté ..."},
    {104, "Ligne occupée"},
    {105, "Erreur de ligne téléphonique ou de modem"},
    {106, "Impossible de trouver le QEL %s au numero %s !"},
    {107, "Des erreurs on été détectées.§voulez vous les consulter ?"},
    {108, "Liste des erreurs"},
    {109, "Connecter"},
    {110, "Arrêter"},
    {111, "\\Paramètres"},
    {112, "\\Graphiques"},
    {113, "Veuillez redémarrer Kalder pour valider les modifications"},
    {114, "Le périphérique demandé n'est pas disponible !§Veuillez en choisir un autre."},
    {115, "Le modem utilisé ne supporte pas le mode vocal !§Appel impossible."},
    {116, "Vous n'êtes pas autorisé à exécuter cette commande !"},
    {117,
     "Voulez vous acquitter l'alarme sur la centrale ?§Cette opération dure 15 à 20 secondes puis le§"
     "transmetteur raccroche pour appeler la centrale.§Pendant toute l'opération, le bouton est grisé."},
    {118, "%s : liaison perdue"},
    {119, "%s : aucun appareil n'a répondu"},
    {120, "Recherche d'une variable"},
    {121, "Rechercher :"},
    {122, "Défaut %d : %s"},
    {124, "Creation d'un fichier"},
    {125, "Transfert d'un fichier"},
    {126, "Valeurs des paramètres relus après le transfert"},
    {127, "Lecture du système en cours..."},
    {128, "Transfert des paramètres en cours..."},
    {129, "Preparation du transfert ..."},
    {130, "Vérification des paramètres ..."},
    {131, "Erreur d'écriture : le système connecté n'a pas répondu !"},
    {132, "Une erreur de lecture est apparue !"},
    {133, "Des erreurs on été détectées lors du transfert.§voulez vous les consulter ?"},
    {134, "Erreur! fichier incorrect (ligne %d)"},
    {135, "Erreur! adresse %s, paramètre %s, ecrit : %s, relu %s"},
    {136, "Adresse,nom,valeur,type"},
    {160, "Aucune valeur saisie"},
    {161, "'%s' n'est pas compris entre %s et %s"},
    {162, "'%s' : la valeur n'a que %d bits"},
    {163, "'%s' : « %s » ne nomme aucun bit de la valeur"},
    {164, "'%s' : « %s » peut nommer plusieurs bits de la valeur"},
    {165, "'%s' : %d caractères au plus"},
    {166, "'%s' : un caractère ne peut pas être écrit dans l'appareil"},
    {167, "'%s' : un numéro de téléphone ne comprend que des chiffres (et \" .-/()\" pour les grouper)"},
    {168, "'%s' : %d chiffres au plus"},
    {169, "'%s' : un bit ne vaut que 0 ou 1"},
    {170, "'%s' : « %s » n'est pas un chiffre hexadécimal (0 à 9, A à F)"},
    {171, "'%s' : la valeur se règle par pas de %s"},
    {172, "'%s' ne fait pas partie de la liste des valeurs"},
    {173, "'%s' n'est pas une valeur décimale correcte (le séparateur décimal est le point)"},
    {200, "Erreurs dans le fichier %s, section %s : §%s"},
    {250, "Aucune donnée reçue : les courbes affichées sont conservées."},
    {251, "Impossible de lire le fichier %s :§%s"},
    {252, "Ratio ou cadence nul ou négatif lu comme 1."},
    {253, "Impossible d'enregistrer le fichier %s :§%s"},
    {254, "Le fichier ne contient aucune courbe."},
    {255, "Impression impossible"},
    {256, "Données arrêtées à la ligne %d (absente ou sans une valeur par courbe) : %d lignes ignorées."},
    {301, "Saisir ici l'identification du transmetteur"},
    {302, "Ajout d'une entrée"},
    {303, "Enregistrement dans l'annuaire"},
    {400, "Paramètre non trouvé.§Voulez vous chercher dans les propriétés avancées ?"},
};

// This is a linear search; a number that is not listed gives "".
std::string MessageIntegreDe(int numero) {
  for (const MessageIntegre& m : kMessages) {
    if (m.numero == numero) return m.texte;
  }
  return {};
}

// Everything about the language, set once at start-up.
struct Etat {
  std::string code;  // "" until InitialiserTraductions
  std::unique_ptr<TKqdFile> fichier;
  // The file's bytes when it was read or last saved by us (nothing: it did
  // not exist), to tell whether someone else changed it since.
  std::optional<std::string> octetsConnus;
};

// Messages may be formatted on the communication threads as well.
std::mutex verrou;
Etat etat;

bool EstLettre(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "fr_FR.UTF-8" -> FR; "C", "C.UTF-8", "POSIX" and the like -> EN.
std::string CodeDeLaLocale(std::string_view locale) {
  // The language is whatever precedes the first "_", "." or "@". For example, "de_DE@euro" gives
  // "DE", and "C" is too short, so it gives "EN".
  std::string_view langue = locale.substr(0, locale.find_first_of("_.@"));
  if (langue.size() < 2 || !EstLettre(langue[0]) || !EstLettre(langue[1]) || langue == "POSIX") return "EN";
  return UpperCase(langue.substr(0, 2));
}

std::string CodeDuSysteme() {
  // The first variable that is set and non-empty decides, even when it maps to EN; when none is
  // set, the code is EN.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* valeur = std::getenv(variable);
    if (valeur && *valeur) return CodeDeLaLocale(valeur);
  }
  return "EN";
}

std::string CodeDesArguments(const std::vector<std::string>& arguments) {
  constexpr std::string_view kOption = "/COUNTRY:";
  std::string code = CodeDuSysteme();
  for (const std::string& argument : arguments) {
    // The code ends up in file names: only letters are taken.
    if (StartsText(kOption, argument) && argument.size() >= kOption.size() + 2 &&
        EstLettre(argument[kOption.size()]) && EstLettre(argument[kOption.size() + 1])) {
      code = UpperCase(argument.substr(kOption.size(), 2));
    }
  }
  return code;
}

// The file of that name in any case, with its real name.
std::optional<std::string> Trouver(const std::string& chemin) {
  // The lookup ignores case: asking for "kalder.KQD" gives "Kalder.kqd" when that is the name on
  // disk.
  std::string dossier = ExtractFilePath(chemin);
  std::optional<std::string> trouve = FindFileNoCase(dossier, ExtractFileName(chemin));
  if (!trouve || !FileExists(*trouve)) return std::nullopt;
  if (dossier.empty()) return ExtractFileName(*trouve);  // keep a bare name bare
  return trouve;
}

bool FichierLangueEn(std::string& nom, const std::string& code) {
  // For code DE, the order tried is Kalder.DE, then Kalder.en, then the name itself; FR tries only
  // the name itself. When nothing is found, nom is left as it was.
  if (code != "FR") {
    for (const std::string& extension : {"." + code, std::string(".en")}) {
      if (std::optional<std::string> variante = Trouver(ChangeFileExt(nom, extension))) {
        nom = *variante;
        return true;
      }
    }
  }
  if (std::optional<std::string> trouve = Trouver(nom)) {
    nom = *trouve;
    return true;
  }
  return false;
}

std::string AvecSautsDeLigne(std::string_view texte) { return ReplaceAll(texte, kSautDeLigne, "\n"); }

std::string SurUneLigne(std::string_view texte) {
  // CRLF is replaced first, so it becomes one mark and not two.
  std::string s = ReplaceAll(texte, "\r\n", kSautDeLigne);
  s = ReplaceAll(s, "\r", kSautDeLigne);
  return ReplaceAll(s, "\n", kSautDeLigne);
}

// With `verrou` held.
void Enregistrer() {
  if (!etat.fichier) return;
  TKqdFile& fichier = *etat.fichier;
  // Changed by someone else (the user in the editor): theirs wins.
  if (ReadFileBytes(fichier.FileName()) != etat.octetsConnus) return;
  // The bytes taken before the write become the new known content; if UpdateFile throws, the known
  // bytes stay as they were.
  std::string texte = fichier.EncodedBytes();
  try {
    fichier.UpdateFile();
  } catch (const std::exception& e) {
    std::cerr << "Kalder : le fichier de langue " << fichier.FileName() << " n'a pas été enregistré : " << e.what()
              << std::endl;
    return;
  }
  // A missing file with nothing to write is still missing.
  if (etat.octetsConnus || !texte.empty()) etat.octetsConnus = std::move(texte);
}

}  // namespace

void InitialiserTraductions(const std::vector<std::string>& arguments, const std::string& dossierProgramme) {
  std::string code = CodeDesArguments(arguments);
  std::string dossier = dossierProgramme.empty() ? std::string() : IncludeTrailingPathDelimiter(dossierProgramme);
  std::string chemin = dossier + std::string(kNomFichier);
  // The search covers the program folder, then ../share/kalder. When neither holds the file,
  // chemin keeps the program folder name. With no folder given, the name is bare and so relative
  // to the current directory.
  if (!FichierLangueEn(chemin, code)) {
    std::string partage = dossier + "../share/kalder/" + std::string(kNomFichier);
    if (FichierLangueEn(partage, code)) chemin = partage;
  }
  // Read before the INI object does: should the file change in between, the
  // save sees a change and keeps the newer file rather than overwrite it.
  std::optional<std::string> octets = ReadFileBytes(chemin);
  auto fichier = std::make_unique<TKqdFile>(chemin);

  // The reading and parsing above happen outside the lock; only the swap into etat happens under
  // it.
  std::lock_guard<std::mutex> garde(verrou);
  etat.code = std::move(code);
  etat.fichier = std::move(fichier);
  etat.octetsConnus = std::move(octets);
}

void TerminerTraductions() {
  std::lock_guard<std::mutex> garde(verrou);
  Enregistrer();
  // After the reset, texts come from the defaults again and CodeLangue from the system.
  etat = Etat();
}

std::string CodeLangue() {
  {
    std::lock_guard<std::mutex> garde(verrou);
    if (!etat.code.empty()) return etat.code;
  }
  // The system locale is read after the lock is released.
  return CodeDuSysteme();
}

bool FichierLangue(std::string& nom) { return FichierLangueEn(nom, CodeLangue()); }

std::string LangueDesTextes() {
  std::string extension = UpperCase(ExtractFileExt(NomFichierLangue()));
  // For example, "Kalder.de" gives "DE", while "Kalder.kqd" or no open file gives "FR".
  return extension.size() == 3 && extension != ".KQD" ? extension.substr(1) : "FR";
}

std::string NomFichierLangue() {
  std::lock_guard<std::mutex> garde(verrou);
  return etat.fichier ? etat.fichier->FileName() : std::string();
}

bool EstFichierLangue(const std::string& nom) {
  // This is true for any path whose file name is Kalder.kqd in any case, and for the open file
  // itself, such as Kalder.de.
  if (SameText(ExtractFileName(nom), kNomFichier)) return true;
  std::string ouvert = NomFichierLangue();
  return !ouvert.empty() && SameText(ExpandFileName(nom), ExpandFileName(ouvert));
}

TKqdFile* FichierTraduction() {
  std::lock_guard<std::mutex> garde(verrou);
  // The object stays owned by etat and lasts until TerminerTraductions resets it; the caller uses
  // it without the lock.
  return etat.fichier.get();
}

std::string TraduireTexte(std::string_view section, std::string_view cle, std::string_view defaut) {
  // An empty default returns "" without looking in the file.
  if (defaut.empty()) return {};
  std::lock_guard<std::mutex> garde(verrou);
  std::string texte;
  if (etat.fichier) {
    // The Strings section is searched before the given section. A missing text is written to the
    // given section, flattened: "a\nb" is stored as "a§b" and returned as "a\nb".
    texte = etat.fichier->ReadString(kSectionMessages, cle, "");
    if (texte.empty()) texte = etat.fichier->ReadString(section, cle, "");
  }
  if (texte.empty()) {
    texte = SurUneLigne(defaut);
    if (etat.fichier) etat.fichier->WriteString(section, cle, texte);
  }
  return AvecSautsDeLigne(texte);
}

void TraduireTableau(std::string_view section, std::string_view prefixe, std::span<std::string> textes) {
  for (size_t i = 0; i < textes.size(); ++i) {
    // The key is the prefix followed by the index, such as "Col0", and each entry's current text
    // serves as its default.
    textes[i] = TraduireTexte(section, std::string(prefixe) + IntToStr(static_cast<int64_t>(i)), textes[i]);
  }
}

std::string MessageTraduit(int numero) {
  std::string cle = IntToStr(numero);
  std::lock_guard<std::mutex> garde(verrou);
  // Only the Strings section is used here. A missing number is looked up in the built-in table,
  // and that text is written back under the same number.
  std::string texte = etat.fichier ? etat.fichier->ReadString(kSectionMessages, cle, "") : std::string();
  if (texte.empty()) {
    texte = MessageIntegreDe(numero);
    if (etat.fichier) etat.fichier->WriteString(kSectionMessages, cle, texte);
  }
  return AvecSautsDeLigne(texte);
}

std::string MessageTraduit0() { return MessageTraduit(0); }
std::string MessageTraduit1() { return MessageTraduit(1); }
std::string MessageTraduit2() { return MessageTraduit(2); }

bool EditerFichierLangue(std::function<void()> echec) {
  std::string cible;
  {
    std::lock_guard<std::mutex> garde(verrou);
    if (!etat.fichier) return false;
    // The editor must show what was written back so far; and once the user
    // edits the file, the save at program end leaves it alone.
    Enregistrer();
    const std::string& nom = etat.fichier->FileName();
    // For FR the target is the .kqd name; otherwise it is the lowercase code as the extension. For
    // example, with code DE and Kalder.kqd open, the target is Kalder.de.
    cible = ChangeFileExt(nom, etat.code == "FR" ? std::string(".kqd") : "." + LowerCase(etat.code));
    if (std::optional<std::string> existante = Trouver(cible)) {
      cible = *existante;
    } else {
      std::optional<std::string> octets = ReadFileBytes(nom);
      // A new target is copied from the file on disk, or from the in-memory contents when that
      // file does not exist yet.
      std::string copie = octets ? *octets : etat.fichier->EncodedBytes();
      WriteFileAtomic(cible, copie);
      // When the target is the open file itself, its known bytes are updated, so the save at
      // program end still counts it as unchanged.
      if (cible == nom) etat.octetsConnus = std::move(copie);  // made by us: not a change of the user's
    }
  }
  // The editor opens outside the lock; the result is false when no file is loaded, and otherwise
  // whatever OuvrirFichierLangue returns.
  return OuvrirFichierLangue(cible, std::move(echec));
}
