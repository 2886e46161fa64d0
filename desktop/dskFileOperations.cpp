/*
 * Expands each entry of FileList into paths and carries out one operation on each path. A literal
 * name is kept as given, and a wildcard in the last part is matched against that folder's entries.
 * Un deletes (after confirmation, to the trash when fofAllowUndo is set), copies or moves into a
 * folder with an optional name mask, or renames in place. Filesystem failures go into one
 * std::error_code and are reported once at the end of Un. Confirmer and Erreur gate every dialog
 * by Options. Execute carries on after a failure and returns whether every path succeeded.
 */
#include "desktop/dskFileOperations.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/win/Shell.h"

namespace fs = std::filesystem;

namespace {

// Recursive, case-sensitive match. "*" either matches nothing (skip to the next pattern character)
// or consumes one name character and stays. "?" consumes exactly one character, and anything else
// must be equal. For example, "a.txt" against "*.txt": "*" consumes "a", then ".txt" matches
// literally. An empty pattern matches only an empty name.
bool Correspond(const std::string& nom, const std::string& motif, size_t i = 0, size_t j = 0) {
  if (j == motif.size()) return i == nom.size();
  if (motif[j] == '*') return Correspond(nom, motif, i, j + 1) || (i < nom.size() && Correspond(nom, motif, i + 1, j));
  return i < nom.size() && (motif[j] == '?' || motif[j] == nom[i]) && Correspond(nom, motif, i + 1, j + 1);
}

// The files a source names: itself, or those its wildcards match.
std::vector<fs::path> Sources(const std::string& source, bool fichiersSeuls) {
  // Only the last part may hold wildcards, and the folder part is taken literally. A name without
  // wildcards is returned even if it does not exist, so Un reports that failure.
  fs::path p(source);
  std::string nom = p.filename().string();
  if (nom.find_first_of("*?") == std::string::npos) return {p};
  std::vector<fs::path> trouves;
  // With an error code, a missing or unreadable folder yields no entries instead of throwing, so
  // Execute reports "no such file".
  std::error_code e;
  // "*.txt" has no parent, so the current directory is searched.
  fs::path dossier = p.has_parent_path() ? p.parent_path() : fs::path(".");
  for (const auto& entree : fs::directory_iterator(dossier, e)) {
    // fichiersSeuls drops folders and other non-regular entries, but only among wildcard matches.
    if (fichiersSeuls && !entree.is_regular_file()) continue;
    if (Correspond(entree.path().filename().string(), nom)) trouves.push_back(entree.path());
  }
  return trouves;
}

// "nom (2).ext", "nom (3).ext"... the first that does not exist.
fs::path NomLibre(const fs::path& cible) {
  if (!fs::exists(cible)) return cible;
  // There is no upper bound: the loop stops at the first free number. If "a.txt" and "a (2).txt"
  // exist, the result is "a (3).txt". For "x.tar.gz" the stem is "x.tar", giving "x.tar (2).gz".
  for (int n = 2;; ++n) {
    fs::path essai = cible.parent_path() / (cible.stem().string() + " (" + std::to_string(n) + ")" +
                                            cible.extension().string());
    if (!fs::exists(essai)) return essai;
  }
}

}  // namespace

std::string dskTargetName(const std::string& source, const std::string& mask) {
  fs::path s(source);
  const std::string base = s.stem().string();
  // The extension is taken without its dot, and a source without one gives "".
  const std::string ext = s.extension().empty() ? "" : s.extension().string().substr(1);
  // The mask is split at its last dot. Without a dot, the mask builds only the base and the result
  // has no extension at all.
  const size_t point = mask.rfind('.');
  const std::string mBase = point == std::string::npos ? mask : mask.substr(0, point);
  // "*" copies the rest of texte from k and moves k to the end, so a later "?" adds nothing. "?"
  // copies the character at k, if any, and always advances k. Other characters are copied without
  // moving k. "copie_*" on "rapport" gives "copie_rapport", and "x?" gives "xr".
  auto appliquer = [](const std::string& motif, const std::string& texte) {
    std::string r;
    size_t k = 0;
    for (char c : motif) {
      if (c == '*') {
        r += texte.substr(std::min(k, texte.size()));
        k = texte.size();
      } else if (c == '?') {
        if (k < texte.size()) r += texte[k];
        ++k;
      } else {
        r += c;
      }
    }
    return r;
  };
  std::string r = appliquer(mBase, base);
  if (point != std::string::npos) {
    std::string e = appliquer(mask.substr(point + 1), ext);
    // An empty extension result adds no dot: "*.*" on "notes" gives "notes", and "*.bak" on
    // "a.txt" gives "a.bak".
    if (!e.empty()) r += "." + e;
  }
  return r;
}

bool TdskFileOperation::Execute() {
  // Stays true only if every entry matched at least one path and every Un succeeded.
  bool tout = true;
  for (const std::string& source : FileList) {
    std::vector<fs::path> fichiers = Sources(source, Options & fofFilesOnly);
    if (fichiers.empty()) {
      Erreur(RuntimeText({"%s : aucun fichier de ce nom", "%s: no such file"}, {source}));
      tout = false;
    }
    // Un is evaluated before && so that an earlier failure never skips the remaining files.
    for (const fs::path& f : fichiers) tout = Un(f.string()) && tout;
  }
  return tout;
}

bool TdskFileOperation::Confirmer(const std::string& question, TMsgDlgButtons parDefaut) {
  // fofSilent also answers yes to every question.
  if (Options & (fofNoConfirmation | fofSilent)) return true;
  return MessageDlg(question, mtConfirmation, mbYes | mbNo, 0, parDefaut) == mrYes;
}

void TdskFileOperation::Erreur(const std::string& texte) {
  bool traite = false;
  // The handler sets traite to true to suppress the box. fofNoErrorUI suppresses only the box, and
  // OnError still runs.
  if (OnError) OnError(this, texte, traite);
  if (!traite && !(Options & fofNoErrorUI)) MessageDlg(texte, mtError, mbOK);
}

bool TdskFileOperation::Un(const std::string& source) {
  std::error_code e;
  if (Operation == fotDelete) {
    // A declined question returns false without a message, so it still counts as a failure in
    // Execute.
    if (!Confirmer(RuntimeText({"Supprimer \"%s\" ?", "Delete \"%s\"?"}, {source}), mbNo)) return false;
    if (Options & fofAllowUndo) {
      std::string raison;
      // On success the trash path returns here, and remove_all is never reached. On failure,
      // raison holds the text that is reported.
      if (MoveToTrash(source, &raison)) return true;
      Erreur(raison);
      return false;
    }
    fs::remove_all(source, e);
  } else {
    fs::path cible;
    if (Operation == fotRename) {
      // For a rename, DestFolder is the new name, joined to the source's own folder.
      cible = fs::path(source).parent_path() / DestFolder;
    } else {
      fs::path dest(DestFolder);
      std::string masque = "*.*";
      if (dest.filename().string().find_first_of("*?") != std::string::npos) {
        masque = dest.filename().string();
        dest = dest.parent_path();
      }
      if (!fs::is_directory(dest)) {
        // "Yes" is the default button here, since creating a folder overwrites nothing.
        if (!(Options & fofNoConfirmMkDir) &&
            !Confirmer(RuntimeText({"Créer le dossier \"%s\" ?", "Create the folder \"%s\"?"}, {dest.string()}),
                       mbYes))
          return false;
        // A failure leaves e set, which skips the transfer below; it is then reported at the end.
        fs::create_directories(dest, e);
      }
      cible = dest / dskTargetName(fs::path(source).filename().string(), masque);
    }
    // fofRenameCollision picks a free "(n)" name instead of asking. Otherwise the replace question
    // defaults to "No".
    if (fs::exists(cible)) {
      if (Options & fofRenameCollision)
        cible = NomLibre(cible);
      else if (!Confirmer(RuntimeText({"Remplacer \"%s\" ?", "Replace \"%s\"?"}, {cible.string()}), mbNo))
        return false;
    }
    if (!e) {
      // overwrite_existing is needed because the user has already agreed to replace the target.
      // recursive copies a folder's contents.
      if (Operation == fotCopy)
        fs::copy(source, cible, fs::copy_options::recursive | fs::copy_options::overwrite_existing, e);
      else
        fs::rename(source, cible, e);
    }
  }
  // One message per failed path, giving the source and the system's text for the code.
  if (e) Erreur(RuntimeText({"%s : %s", "%s: %s"}, {source, SystemErrorText(e.value())}));
  return !e;
}
