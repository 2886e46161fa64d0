/*
 * Answers the program's writes through a TPtyDevice whose callback is Repondre. In command mode it
 * splits CR-ended lines and answers each one through Commande; in data mode it passes bytes to
 * Distant until "+++" arrives. mutex_ guards the state shared with the test's getters and
 * PerdreLaPorteuse.
 */
#include "tests/support/ModemAT.h"

namespace {
constexpr char DLE = 0x10;
std::string Resultat(const std::string& code) { return "\r\n" + code + "\r\n"; }
}  // namespace

TModemAT::TModemAT(TPtyLine& ligne)
    : ligne_(ligne), device_(ligne, [this](std::string& entree, TPtyLine&) { return Repondre(entree); }) {}

// Stopping first keeps the callback from running on members that are being destroyed.
TModemAT::~TModemAT() { device_.Stop(); }

std::vector<std::string> TModemAT::Commandes() {
  std::lock_guard<std::mutex> g(mutex_);
  return commandes_;
}

std::string TModemAT::Recues() {
  std::lock_guard<std::mutex> g(mutex_);
  return recues_;
}

bool TModemAT::EnDonnees() {
  std::lock_guard<std::mutex> g(mutex_);
  return donnees_;
}

void TModemAT::PerdreLaPorteuse(bool annoncer) {
  std::lock_guard<std::mutex> g(mutex_);
  donnees_ = false;
  distant_.clear();
  if (annoncer) ligne_.Write(Resultat("NO CARRIER"));
}

void TModemAT::Arreter() { device_.Stop(); }

void TModemAT::Debrancher() {
  device_.Stop();
  ligne_.CloseMaster();
}

std::string TModemAT::Repondre(std::string& entree) {
  std::lock_guard<std::mutex> g(mutex_);
  std::string sortie;
  if (donnees_) {
    // Everything before the escape goes to the far end, and the rest stays for the commands. For
    // example, "AB+++ATH\r" sends "AB", answers OK, then runs ATH. With no escape, the whole input
    // is consumed.
    size_t echappe = entree.find("+++");
    std::string avant = entree.substr(0, echappe);
    entree.erase(0, echappe == std::string::npos ? entree.size() : echappe + 3);
    recues_ += avant;
    distant_ += avant;
    if (Distant) sortie += Distant(distant_);
    if (echappe == std::string::npos) return sortie;
    donnees_ = false;
    distant_.clear();
    commandes_.push_back("+++");
    sortie += Resultat("OK");
  }
  // The loop stops once ATD connects, so any bytes after that line wait in entree and are taken as
  // data on the next call.
  for (size_t cr; !donnees_ && (cr = entree.find('\r')) != std::string::npos;) {
    std::string ligne = entree.substr(0, cr);
    entree.erase(0, cr + 1);
    if (ligne.empty()) continue;
    commandes_.push_back(ligne);
    sortie += Commande(ligne);
  }
  return sortie;
}

std::string TModemAT::Commande(const std::string& ligne) {
  if (ligne.rfind("AT", 0) != 0) return Resultat("ERROR");
  if (ligne.rfind("ATD", 0) == 0) {
    // The key is what follows ATD: "ATD123;" looks up "123;". A code that does not start with
    // CONNECT, such as BUSY, leaves the modem in command mode.
    auto r = Resultats.find(ligne.substr(3));
    std::string code = r == Resultats.end() ? "CONNECT 9600" : r->second;
    donnees_ = code.rfind("CONNECT", 0) == 0;
    return Resultat(code);
  }
  if (ligne.rfind("AT+VTS=", 0) == 0) return Resultat("OK") + DLE + '4' + DLE + '2';
  return Resultat("OK");
}
