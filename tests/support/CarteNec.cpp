/*
 * Plays a board on the master side of a pseudo-terminal. The TPtyDevice built in the constructor
 * passes incoming bytes to Repondre, which cuts them into frames and hands each one to Commande or
 * Donnees. Those two record what came, apply any fault the test set for that step, and may block
 * on relache_ while the test holds an erase or a data frame. All state is guarded by verrou_,
 * which the device's callback shares with the test thread's calls. The destructor sets fini_ to
 * release every wait before the device is stopped.
 */
#include "CarteNec.h"

#include <chrono>
#include <optional>

namespace {

// Each value is cut to one char, so the list gives the frame's bytes as written.
std::string Octets(std::initializer_list<int> valeurs) {
  std::string s;
  for (int v : valeurs) s += char(v);
  return s;
}

const std::string kAcquit = Octets({0x02, 0x01, 0x06, 0xF9, 0x03});
const std::string kRefus = Octets({0x02, 0x01, 0x07, 0xF8, 0x03});  // checksum error status
const std::string kAcquitDonnees = Octets({0x02, 0x02, 0x06, 0x06, 0xF2, 0x03});
const std::string kRefusDonnees = Octets({0x02, 0x02, 0x06, 0x07, 0xF1, 0x03});

// Sums every byte between the first and the last. For example, a middle of 0x10 and 0xF0 sums to
// 0x100, which is 0 modulo 256, so the frame passes when its last byte is 0x03. Repondre passes
// only command frames here, and those are at least four bytes long.
bool SommeJuste(const std::string& trame) {
  uint32_t somme = 0;
  for (size_t i = 1; i + 1 < trame.size(); ++i) somme += uint8_t(trame[i]);
  return somme % 256 == 0 && trame.back() == '\x03';
}

// A real erase takes seconds; long enough here to be seen.
constexpr auto kDureeEffacement = std::chrono::milliseconds(300);

}  // namespace

TCarteNec::TCarteNec(int comNumber) : ligne(comNumber) {
  // appareil_ is declared last, so the line and every state field exist before the device can call
  // Repondre.
  appareil_ = std::make_unique<TPtyDevice>(ligne, [this](std::string& entree, TPtyLine&) { return Repondre(entree); });
}

TCarteNec::~TCarteNec() {
  {
    // fini_ is set and waiters are woken before Stop, so a callback blocked in an erase or a held
    // data frame returns instead of waiting on.
    std::lock_guard<std::mutex> l(verrou_);
    fini_ = true;
  }
  relache_.notify_all();
  appareil_->Stop();
}

void TCarteNec::PanneCommande(uint8_t commande, TPanne panne, int fois) {
  std::lock_guard<std::mutex> l(verrou_);
  // The key is built as in Commande: the erase's second occurrence is 0x20 * 1000 + 2 = 32002.
  // Setting the same key again replaces the fault.
  pannesCommandes_[commande * 1000 + fois] = panne;
}

void TCarteNec::PanneDonnees(int trame, TPanne panne) {
  std::lock_guard<std::mutex> l(verrou_);
  pannesDonnees_[trame] = panne;
}

void TCarteNec::RetenirEffacement() {
  std::lock_guard<std::mutex> l(verrou_);
  retenir_ = true;
}

void TCarteNec::RelacherEffacement() {
  {
    std::lock_guard<std::mutex> l(verrou_);
    retenir_ = false;
  }
  relache_.notify_all();
}

bool TCarteNec::EffacementEnCours() const {
  std::lock_guard<std::mutex> l(verrou_);
  return effacement_;
}

void TCarteNec::RetenirDonnees(int trame) {
  std::lock_guard<std::mutex> l(verrou_);
  trameRetenue_ = trame;
}

void TCarteNec::RelacherDonnees() {
  {
    std::lock_guard<std::mutex> l(verrou_);
    trameRetenue_ = -1;
  }
  relache_.notify_all();
}

bool TCarteNec::DonneesRetenues() const {
  std::lock_guard<std::mutex> l(verrou_);
  return donneesRetenues_;
}

std::string TCarteNec::Recu() const {
  std::lock_guard<std::mutex> l(verrou_);
  return recu_;
}

std::vector<uint8_t> TCarteNec::Commandes() const {
  std::lock_guard<std::mutex> l(verrou_);
  return commandes_;
}

const TCarteNec::TPanne* TCarteNec::Panne(std::map<int, TPanne>& pannes, int cle) {
  auto it = pannes.find(cle);
  return it == pannes.end() ? nullptr : &it->second;
}

std::string TCarteNec::Repondre(std::string& entree) {
  std::string reponses;
  for (;;) {
    // Zero bytes wake the programming mode up; anything else out of a frame is noise.
    while (!entree.empty() && entree[0] != '\x01' && entree[0] != '\x02') entree.erase(0, 1);
    if (entree.size() < 2) return reponses;
    // A command frame's length is its second byte plus four, so 0x01 0x02 … takes six bytes. A
    // data frame is always 260 bytes. Until the whole frame is in, its bytes stay in entree for
    // the next call.
    size_t longueur = entree[0] == '\x01' ? size_t(uint8_t(entree[1])) + 4 : 260;
    if (entree.size() < longueur) return reponses;
    std::string trame = entree.substr(0, longueur);
    entree.erase(0, longueur);
    bool commande = trame[0] == '\x01';
    // Only command frames are checked here; Donnees checks its own frame.
    if (commande && !SommeJuste(trame)) {
      reponses += kRefus;
      continue;
    }
    std::optional<std::string> reponse = commande ? Commande(uint8_t(trame[2])) : Donnees(trame);
    if (!reponse) {  // the cable is pulled: nothing more from this side
      // The answers gathered from earlier frames of this batch are dropped as well.
      ligne.CloseMaster();
      return {};
    }
    reponses += *reponse;
  }
}

std::optional<std::string> TCarteNec::Commande(uint8_t commande) {
  std::unique_lock<std::mutex> l(verrou_);
  commandes_.push_back(commande);
  // vues_ counts each command's arrivals from 1, so fois in PanneCommande matches this count.
  const TPanne* panne = Panne(pannesCommandes_, commande * 1000 + ++vues_[commande]);
  if (panne && *panne == TPanne::Raccroche) return std::nullopt;
  // A silent fault still consumes the frame; it only sends nothing back.
  if (panne && *panne == TPanne::Muette) return std::string();
  if (panne && *panne == TPanne::MauvaiseReponse) return kRefus;
  if (commande != EFFACEMENT) return kAcquit;
  // The erase is acknowledged at once, and again when the flash is blank.
  effacement_ = true;
  // The first acknowledgement is written directly, with the lock released, so the client gets it
  // before the wait. The second goes back through Repondre's return value.
  l.unlock();
  ligne.Write(kAcquit);
  l.lock();
  // The erase lasts kDureeEffacement unless the board is being destroyed, then goes on for as long
  // as RetenirEffacement holds it.
  relache_.wait_for(l, kDureeEffacement, [this] { return fini_; });
  relache_.wait(l, [this] { return !retenir_ || fini_; });
  effacement_ = false;
  return kAcquit;
}

std::optional<std::string> TCarteNec::Donnees(const std::string& trame) {
  std::unique_lock<std::mutex> l(verrou_);
  // Every data frame takes an index, faulted or malformed ones too, so the indices given to
  // PanneDonnees and RetenirDonnees count all frames received.
  int index = trames_++;
  if (index == trameRetenue_) {
    donneesRetenues_ = true;
    // RelacherDonnees sets trameRetenue_ to -1, which ends this wait; donneesRetenues_ is true
    // only while the wait lasts.
    relache_.wait(l, [this, index] { return trameRetenue_ != index || fini_; });
    donneesRetenues_ = false;
  }
  const TPanne* panne = Panne(pannesDonnees_, index);
  if (panne && *panne == TPanne::Raccroche) return std::nullopt;
  if (panne && *panne == TPanne::Muette) return std::string();
  if (panne && *panne == TPanne::MauvaiseReponse) return kRefusDonnees;
  uint32_t somme = 0;
  for (size_t i = 2; i < 2 + 256; ++i) somme += uint8_t(trame[i]);
  // The second byte must be zero, the 256 data bytes plus the byte after them must sum to 0 modulo
  // 256, and the last byte must be 0x17. With every data byte 0x01 the sum is 256, so that byte
  // must be 0x00.
  if (trame[1] != '\0' || (somme + uint8_t(trame[258])) % 256 != 0 || trame[259] != '\x17') return kRefusDonnees;
  recu_ += trame.substr(2, 256);
  return kAcquitDonnees;
}
