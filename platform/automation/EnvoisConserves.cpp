#include "platform/automation/EnvoisConserves.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"

namespace {

// How many files of kept sends are looked at: one per copy of the program
// running at once.
constexpr int kFichiersMax = 64;

// "mode "address" "text"" on one line.
std::optional<TEnvoiHistorique> LireEnvoi(std::string_view ligne) {
  const size_t blanc = ligne.find(' ');
  if (blanc == 0 || blanc > 9 || blanc == std::string_view::npos) return std::nullopt;
  const std::string_view mode = ligne.substr(0, blanc);
  if (!std::all_of(mode.begin(), mode.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  ligne.remove_prefix(blanc + 1);
  auto adresse = ReadQuotedText(ligne);
  if (!adresse || ligne.substr(adresse->second, 1) != " ") return std::nullopt;
  ligne.remove_prefix(adresse->second + 1);
  auto texte = ReadQuotedText(ligne);
  if (!texte || texte->second != ligne.size()) return std::nullopt;
  return TEnvoiHistorique{std::move(adresse->first), std::move(texte->first), std::stoi(std::string(mode))};
}

// The n-th file of kept sends: "HistoriqueEnAttente.txt", then
// "HistoriqueEnAttente.2.txt", ...
std::string NomFichier(const std::string& premier, int n) {
  if (n == 1) return premier;
  return ChangeFileExt(premier, "." + std::to_string(n) + ExtractFileExt(premier));
}

std::string Verrou(const std::string& fichier) { return fichier + ".verrou"; }

// A file, a folder, anything by that name.
bool Existe(const std::string& chemin) {
  std::error_code sansSuite;
  return std::filesystem::exists(std::filesystem::symlink_status(chemin, sansSuite));
}

// The lock of that file, taken (its descriptor), or -1: another copy holds
// it, or it cannot be made (`raison` then says why).
int Prendre(const std::string& fichier, std::string& raison) {
  const int fd = open(Verrou(fichier).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    raison = std::strerror(errno);
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  close(fd);
  return -1;
}

std::string Nombre(int n, const char* mot) { return std::to_string(n) + " " + mot + (n > 1 ? "s" : ""); }

}  // namespace

std::string TexteEnvoisConserves(const std::vector<TEnvoiHistorique>& envois) {
  std::string texte;
  for (const TEnvoiHistorique& e : envois)
    texte += std::to_string(e.Mode) + " " + QuoteText(e.Adresse) + " " + QuoteText(e.Texte) + "\n";
  return texte;
}

TLectureEnvois LireEnvoisConserves(std::string_view texte) {
  TLectureEnvois lecture;
  while (!texte.empty()) {
    const size_t fin = std::min(texte.find('\n'), texte.size() - 1);
    const std::string_view brute = texte.substr(0, fin + 1);
    texte.remove_prefix(fin + 1);
    std::string_view ligne = brute;
    if (!ligne.empty() && ligne.back() == '\n') ligne.remove_suffix(1);
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    if (ligne.empty()) continue;
    if (std::optional<TEnvoiHistorique> envoi = LireEnvoi(ligne)) {
      lecture.Envois.push_back(std::move(*envoi));
    } else {
      lecture.Illisible += brute;
      ++lecture.LignesIllisibles;
    }
  }
  return lecture;
}

TEnvoisConserves::TEnvoisConserves(std::string fichier, TAvis avis) : avis_(std::move(avis)) {
  ForceDirectories(ExtractFilePath(fichier));
  std::string raison;
  for (int n = 1; n <= kFichiersMax; ++n) {
    const std::string nom = NomFichier(fichier, n);
    const bool existe = Existe(nom);
    if (!tenus_.empty() && !existe && !Existe(Verrou(nom))) break;
    const int verrou = Prendre(nom, raison);
    if (verrou < 0) {
      if (!raison.empty()) break;
      continue;
    }
    // Another free file without sends is left for the copy that takes it.
    if (!tenus_.empty() && !existe) {
      close(verrou);
      break;
    }
    tenus_.push_back({nom, verrou});
  }
  if (!tenus_.empty()) {
    fichier_ = tenus_.front().Fichier;
    return;
  }
  Dire("Les envois pour le programme d'historique ne peuvent être conservés dans \"" + fichier + "\" (" +
       (raison.empty() ? "d'autres copies du programme tiennent tous ses fichiers" : raison) +
       ") : ils sont gardés en mémoire seulement");
}

TEnvoisConserves::~TEnvoisConserves() {
  for (const TTenu& t : tenus_) close(t.Verrou);
}

void TEnvoisConserves::Dire(const std::string& ligne) const {
  if (avis_) avis_(ligne);
}

std::vector<TEnvoiHistorique> TEnvoisConserves::Lire() {
  std::vector<TEnvoiHistorique> envois;
  bool lu = false;
  for (const TTenu& t : tenus_) {
    lu = lu || Existe(t.Fichier);
    std::vector<TEnvoiHistorique> lus = LireFichier(t.Fichier);
    envois.insert(envois.end(), lus.begin(), lus.end());
  }
  // What was set aside or taken over leaves the files now.
  if (lu) Ecrire(envois);
  return envois;
}

std::vector<TEnvoiHistorique> TEnvoisConserves::LireFichier(const std::string& fichier) {
  if (!Existe(fichier)) return {};
  std::string raison = "contenu illisible";
  std::optional<std::string> octets = ReadFileBytes(fichier, &raison);
  if (!octets) {
    MettreDeCote(fichier, {}, 0, raison);
    return {};
  }
  TLectureEnvois lecture = LireEnvoisConserves(*octets);
  if (lecture.LignesIllisibles) MettreDeCote(fichier, lecture.Illisible, lecture.LignesIllisibles, {});
  return std::move(lecture.Envois);
}

// Under a name no other file has: one set aside before stays. A file that
// cannot be read at all is moved whole.
void TEnvoisConserves::MettreDeCote(const std::string& fichier, std::string_view illisible, int lignes,
                                    const std::string& raison) {
  std::string aCote = fichier + ".illisible";
  for (int n = 2; Existe(aCote); ++n) aCote = fichier + ".illisible." + std::to_string(n);
  std::string echec;
  if (lignes) {
    try {
      WriteFileAtomic(aCote, illisible);
    } catch (const EFileError& e) {
      echec = e.Reason();
    }
  } else {
    std::error_code e;
    std::filesystem::rename(fichier, aCote, e);
    if (e) echec = e.message();
  }
  const std::string quoi =
      lignes ? "a " + Nombre(lignes, "ligne") + " illisible" + (lignes > 1 ? "s" : "") : "est illisible (" + raison + ")";
  const std::string suite = lignes ? (lignes > 1 ? "elles sont mises" : "elle est mise") : "il est mis";
  Dire("Le fichier des envois conservés pour le programme d'historique \"" + fichier + "\" " + quoi + " : " +
       (echec.empty() ? suite + " de côté sous \"" + aCote + "\""
                      : std::string(lignes ? "elles n'ont pu être mises de côté" : "il est laissé tel quel") + " (" +
                            echec + ")"));
  // Lines that could not be set aside stay where they are: nothing more is
  // written to that file.
  if (!echec.empty() && fichier == fichier_) fichier_.clear();
}

bool TEnvoisConserves::Ecrire(const std::vector<TEnvoiHistorique>& envois) {
  if (tenus_.empty()) return false;
  if (!fichier_.empty()) {
    try {
      if (envois.empty()) {
        std::error_code sansSuite;
        std::filesystem::remove(fichier_, sansSuite);
      } else {
        WriteFileAtomic(fichier_, TexteEnvoisConserves(envois));
      }
    } catch (const EFileError& e) {
      Dire("Les envois conservés pour le programme d'historique n'ont pu être écrits dans \"" + fichier_ + "\" : " +
           e.Reason());
      return false;
    }
  }
  if (reprisEcrits_ || fichier_.empty()) return !fichier_.empty();
  // The sends taken over are in its own file now: theirs go, their locks
  // stay held until this copy ends.
  std::error_code sansSuite;
  for (size_t i = 1; i < tenus_.size(); ++i) std::filesystem::remove(tenus_[i].Fichier, sansSuite);
  reprisEcrits_ = true;
  return true;
}
