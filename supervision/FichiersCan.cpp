/*
 * Reads a recording of 16-byte CAN records by index and turns one record into its date-time, its
 * frame text or its display line. Ouvrir counts the file's whole records. Lire serves records from
 * a cached block of kBloc records and refills that block with pread whenever the index falls
 * outside it. Defaut samples records spread over the file to judge whether it is a recording at
 * all. Ouvrir calls Fermer first, so a failed open leaves the object closed.
 */
#include "supervision/FichiersCan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

#include "core/Lorim.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/RuntimeTexts.h"

namespace {

// 1 January 1990: no board recorded before.
constexpr double kPremierJour = 32874;
// Records looked at to tell a recording from another file.
constexpr int64_t kEchantillons = 64;

}  // namespace

TFichierCan::~TFichierCan() { Fermer(); }

void TFichierCan::Fermer() {
  if (fichier_ >= 0) ::close(fichier_);
  fichier_ = -1;
  nombre_ = 0;
  taille_ = 0;
  bloc_.clear();
}

bool TFichierCan::Ouvrir(const std::string& nom) {
  Fermer();
  fichier_ = ::open(nom.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat etat {};
  if (fichier_ < 0 || ::fstat(fichier_, &etat) != 0) {
    Erreur = SystemErrorText(errno);
    Fermer();
    return false;
  }
  // A folder opens too, and tells a size of its own.
  if (!S_ISREG(etat.st_mode)) {
    Erreur = S_ISDIR(etat.st_mode) ? SystemErrorText(EISDIR) : "ce n'est pas un fichier ordinaire";
    Fermer();
    return false;
  }
  taille_ = int64_t(etat.st_size);
  // Integer division drops a trailing partial record: 40 bytes give 2 records, and the last 8
  // bytes are never read.
  nombre_ = taille_ / int64_t(CAN_TAILLE_ENREGISTREMENT);
  return true;
}

std::string TFichierCan::Defaut() const {
  if (taille_ == 0) return "il est vide";
  if (nombre_ == 0) return "il est plus court qu'un enregistrement de 16 octets";
  // Records spread from the first to the last; a few damaged ones are
  // allowed.
  int64_t n = std::min(nombre_, kEchantillons), bons = 0;
  for (int64_t k = 0; k < n; ++k) {
    // With 1000 records, sample k reads record about k × 999 / 63, so k = 0 reads record 0 and k =
    // 63 reads record 999.
    std::optional<std::string> e = Lire(n == 1 ? 0 : MulDiv(k, nombre_ - 1, n - 1));
    bons += e && EnregistrementPlausible(*e);
  }
  // A strict majority must pass: 33 plausible records out of 64 is enough, 32 is not.
  if (2 * bons > n) return {};
  return "ce n'est pas un enregistrement de trames CAN (ses enregistrements de 16 octets n'ont ni date ni trame "
         "valables)";
}

std::optional<std::string> TFichierCan::Lire(int64_t index) const {
  if (fichier_ < 0 || index < 0 || index >= nombre_) return std::nullopt;
  constexpr int64_t taille = CAN_TAILLE_ENREGISTREMENT;
  if (index < premier_ || index >= premier_ + int64_t(bloc_.size()) / taille) {
    // The block of records around it: playing, either way, and rebuilding
    // the state read records one after the other.
    premier_ = index - index % kBloc;
    bloc_.resize(size_t(std::min(kBloc, nombre_ - premier_) * taille));
    size_t lus = 0;
    while (lus < bloc_.size()) {
      // pread may return less than asked, so the loop resumes where it stopped, retries an
      // interrupted call, and stops at end of file or on error.
      ssize_t n = ::pread(fichier_, bloc_.data() + lus, bloc_.size() - lus, off_t(premier_ * taille) + off_t(lus));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      lus += size_t(n);
    }
    // Only whole records are kept; if the read stopped before the wanted index, nullopt is
    // returned and the shorter block stays cached.
    bloc_.resize(lus - lus % size_t(taille));
    if (index >= premier_ + int64_t(bloc_.size()) / taille) return std::nullopt;
  }
  return bloc_.substr(size_t((index - premier_) * taille), size_t(taille));
}

double DateHeureCan(const std::string& e) {
  auto o = [&](size_t i) { return i < e.size() ? uint32_t(uint8_t(e[i])) : 0u; };
  uint32_t fraction = o(0) | o(1) << 8 | o(2) << 16;
  uint32_t jour = o(3) | o(4) << 8;
  // A fraction of 0x800000 over 2^24 is half a day, so day 32874 with it gives 32874.5.
  return double(jour) + double(fraction) / 16777216.0;
}

bool EnregistrementPlausible(const std::string& e) {
  return e.size() == CAN_TAILLE_ENREGISTREMENT && DateHeureCan(e) >= kPremierJour && (uint8_t(e[7]) & 0x0F) <= 8;
}

std::string TexteEnregistrement(const std::string& e) {
  std::string texte(1, '\x02');
  for (size_t i = 5; i < CAN_TAILLE_ENREGISTREMENT && i < e.size(); ++i) texte += IntToHex(uint8_t(e[i]), 2);
  return texte + '\x03';
}

std::string AffichageEnregistrement(const std::string& e) {
  if (e.size() < CAN_TAILLE_ENREGISTREMENT) return {};
  // The identifier takes byte 6 and the high nibble of byte 7: bytes 0x12 and 0x34 give "123".
  // Bytes 8 to 15 follow whatever the length nibble says.
  std::string texte = IntToHex(uint32_t(uint8_t(e[6])) * 16 + (uint8_t(e[7]) >> 4), 3) + " ";
  for (size_t i = 8; i < CAN_TAILLE_ENREGISTREMENT; ++i) texte += IntToHex(uint8_t(e[i]), 2) + " ";
  return texte;
}

std::string TexteDateHeure(double dateHeure) {
  static const char* const mois[12] = {"janv.", "févr.", "mars", "avr.", "mai", "juin",
                                       "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
  double jours = std::floor(dateHeure);
  // Rounding can reach a full day, for example with a fraction of 0.9999999. That day is carried
  // over, so the time never reads 24:00:00.000.
  int64_t ms = std::llround((dateHeure - jours) * 86400000.0);
  if (ms >= 86400000) {
    ms -= 86400000;
    jours += 1;
  }
  // Day 0 is 30 December 1899.
  time_t secondes = time_t((int64_t(jours) - 25569) * 86400);
  tm date{};
  gmtime_r(&secondes, &date);
  return Format("%.2d %s, %.2d:%.2d:%.2d.%.3d", {int64_t(date.tm_mday), std::string(mois[date.tm_mon]),
                                                   int64_t(ms / 3600000), int64_t(ms / 60000 % 60),
                                                   int64_t(ms / 1000 % 60), int64_t(ms % 1000)});
}
