#include "Lorim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <thread>

#include "core/Detection.h"
#include "core/Kalder.h"
#include "core/Simulateurs.h"
#include "core/Pavori.h"
#include "core/Traductions.h"
#include "core/Utils.h"
#include "link/LinkPort.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/win/Timers.h"

namespace {

const std::string kCourbe = std::string(1, STX) + "90" + ETX;
// A curve's first characters are the board's own leftovers: dropped.
constexpr int64_t kSilenceBrutMs = 500;

bool LigneLibre(const TCustomNoeud* noeud) {
  for (; noeud; noeud = noeud->Parent)
    if (noeud->Detenteur) return false;
  return true;
}

// A controller frame, SOH + board digit + command text + ETX, as CAN text.
std::string CanDepuisControleur(const std::string& trame) {
  if (trame.size() < 3 || trame[0] != SOH) return {};
  int carte = ValeurHexaSansCasse(trame[1]);
  return TrameCanVersCarte(carte, trame.substr(2, trame.size() - 3));
}

}  // namespace

// ------------------------------------------------------------- CAN text codec

std::string TrameCanVersCarte(int carte, const std::string& commande) {
  if (carte < 0 || carte > 15 || commande.size() > 12) return {};
  std::string donnees = commande;
  donnees.append(12 - donnees.size(), '0');
  bool basse = carte < 8;
  return std::string(1, STX) + (basse ? "0FC" : "0F4") + ChiffreHexa(int(commande.size() / 2 + 2)) + "F0" +
         IntToHex(uint32_t(basse ? carte + 0xF8 : carte + 0xE8), 2) + donnees + EOT;
}

bool DecoderTrameCan(const std::string& trame, TTrameCan& resultat) {
  if (trame.size() < 11 || trame[0] != STX) return false;
  int octet1 = OctetHexa(trame, 9);
  if (octet1 != 0xFC && octet1 != 0xF4) return false;
  int longueur = ValeurHexaSansCasse(trame[6]);
  if (longueur < 2 || longueur > 8) return false;
  int drapeaux = OctetHexa(trame, 7);
  int identifiant = OctetHexa(trame, 4);
  if (drapeaux < 0 || identifiant < 0) return false;

  resultat.Carte = identifiant >= 0xF8 ? identifiant - 0xF8 : identifiant >= 0xF0 ? identifiant - 0xF0 + 8 : -1;
  resultat.Drapeaux = uint8_t(drapeaux);
  resultat.Donnees.clear();
  for (int i = 0; i < longueur - 2; ++i) {
    size_t position = 11 + 2 * size_t(i);
    int octet = OctetHexa(trame, position);
    if (octet < 0) break;  // the bytes before it stay
    if (drapeaux & CAN_HEXA) resultat.Donnees += IntToHex(uint32_t(octet), 2);
    else resultat.Donnees += char(octet);
  }
  return true;
}

std::string MessageCan(const TTrameCan& trame) {
  std::string message;
  if (trame.Drapeaux & CAN_DEBUT) {
    message = SOH;
    if (trame.Carte >= 0) message += ChiffreHexa(trame.Carte);
  }
  message += trame.Donnees;
  if (trame.Drapeaux & CAN_FIN) message += ETX;
  return message;
}

// ---------------------------------------------------------- CAN recordings

double MaintenantDateHeure() {
  using namespace std::chrono;
  auto maintenant = system_clock::now();
  time_t secondes = system_clock::to_time_t(maintenant);
  tm local{};
  localtime_r(&secondes, &local);
  double locales = double(duration_cast<milliseconds>(maintenant.time_since_epoch()).count()) / 1000.0 +
                   double(local.tm_gmtoff);
  return locales / 86400.0 + 25569.0;  // 25569: days from 30 December 1899 to 1 January 1970
}

bool EnregistrementCan(const std::string& trame, double dateHeure, std::string& enregistrement) {
  if (trame.size() != CAN_LONGUEUR_TRAME) return false;
  std::string octets(CAN_TAILLE_ENREGISTREMENT, '\0');
  uint64_t horodatage = uint64_t(int64_t(std::floor(dateHeure * 16777216.0)));
  for (size_t i = 0; i < 5; ++i) octets[i] = char((horodatage >> (8 * i)) & 0xFF);
  for (size_t i = 0; i < 11; ++i) {
    int octet = OctetHexa(trame, 1 + 2 * i);
    if (octet < 0) return false;
    octets[5 + i] = char(octet);
  }
  enregistrement = std::move(octets);
  return true;
}

TEnregistreurCan::~TEnregistreurCan() { Fermer(); }

std::string TEnregistreurCan::Fichier() const { return ChangeFileExt(nom_, "." + IntToStr(numero_)); }

bool TEnregistreurCan::Demarrer(const std::string& nom) {
  Fermer();
  nom_ = nom;
  numero_ = 0;
  lot_.clear();
  lot_.reserve(CAN_ENREGISTREMENTS_PAR_LOT * CAN_TAILLE_ENREGISTREMENT);
  Erreur.clear();
  // Made at once: a folder that cannot be written is told while the user
  // is there, not at the first batch.
  return Ouvrir();
}

bool TEnregistreurCan::Ouvrir() {
  std::string fichier = Fichier();
  ForceDirectories(ExtractFilePath(fichier));
  fichier_ = ::open(fichier.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fichier_ < 0) return Echec(SystemErrorText(errno));
  taille_ = 0;
  return true;
}

bool TEnregistreurCan::Arreter() {
  if (!Actif()) return true;
  if (!Ecrire()) return false;
  // The system may report a failed write only when the file is closed.
  int fd = fichier_;
  fichier_ = -1;
  if (fd >= 0 && ::close(fd) != 0) return Echec(SystemErrorText(errno));
  nom_.clear();
  numero_ = 0;
  return true;
}

bool TEnregistreurCan::Ajouter(const std::string& enregistrement) {
  if (!Actif() || enregistrement.size() != CAN_TAILLE_ENREGISTREMENT) return true;
  lot_ += enregistrement;
  if (NbEnregistrements() < CAN_ENREGISTREMENTS_PAR_LOT) return true;
  return Ecrire();
}

bool TEnregistreurCan::Ecrire() {
  if (!Actif()) return true;
  if (fichier_ < 0 && !Ouvrir()) return false;
  size_t fait = 0;
  while (fait < lot_.size()) {
    ssize_t n = ::write(fichier_, lot_.data() + fait, lot_.size() - fait);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string raison = n < 0 ? SystemErrorText(errno) : "écriture incomplète";
      Retrancher();
      return Echec(raison);
    }
    fait += size_t(n);
  }
  taille_ += int64_t(fait);
  lot_.clear();
  if (taille_ >= CAN_TAILLE_FICHIER_MAX) {
    int fd = fichier_;
    fichier_ = -1;
    if (::close(fd) != 0) return Echec(SystemErrorText(errno));
    ++numero_;
  }
  return true;
}

void TEnregistreurCan::Retrancher() {
  // Cutting back may fail as well: the reason told stays the write's.
  if (taille_ > 0 && ::ftruncate(fichier_, taille_) == 0) return;
  // Only a file of the recording's own: a link the user pointed elsewhere
  // (a device) stays.
  struct stat etat;
  if (taille_ == 0 && ::lstat(Fichier().c_str(), &etat) == 0 && S_ISREG(etat.st_mode)) ::unlink(Fichier().c_str());
}

bool TEnregistreurCan::Echec(const std::string& raison) {
  Erreur = Format(TraduireTexte("TLorim", "EnregistrementArrete",
                                "Enregistrement CAN arrêté : écriture impossible dans %s (%s)"),
                  {Fichier(), raison});
  Fermer();
  // What could not be written is lost: the recording stops rather than grow
  // its buffer past a batch or leave a hole in the file.
  lot_.clear();
  nom_.clear();
  numero_ = 0;
  return false;
}

void TEnregistreurCan::Fermer() {
  if (fichier_ >= 0) ::close(fichier_);
  fichier_ = -1;
  taille_ = 0;
}

// ---------------------------------------------------------------- the node

TLorim::TLorim(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse)
    : TNoeud(owner, parent, nom, adresse) {
  int32_t delai = (Drapeaux & DRAPEAU_MODEM) ? 1000 : 500;
  TimeOut1 = TimeOut2 = TimeOut1Enfants = TimeOut2Enfants = delai;
}

TLorim::~TLorim() {
  SetFichierLog("");
  if (TKalder* racine = Racine()) racine->Abonner(0, this, nullptr);
  CouperFlux();
}

void TLorim::Initialiser() {
  TNoeud::Initialiser();
  if (TKalder* racine = Racine())
    racine->Abonner(Evenements({evReception}), this,
                    [this](TCustomNoeud*, TEvenementNoeud, const std::string& texte) { SurReception(texte); });
  auto* controleur = CreerNoeud<TPavori>(Racine(), this, "", 0);
  AjouterEnfant(controleur);
}

bool TLorim::EnvoyerPort(const std::string& texte) {
  TKalder* racine = Racine();
  if (!racine) return false;
  // A simulated bus hears the echo switches and the supervision's frames as
  // the real one would.
  if (racine->Simu()) {
    racine->Simu()->Recevoir(texte);
    return true;
  }
  if (!racine->PortOuvert()) return false;
  try {
    racine->Port()->PutString(texte);
  } catch (const std::exception&) {
    return false;  // a port lost meanwhile: the exchanges time out
  }
  return true;
}

void TLorim::CouperFlux() {
  // The board needs a moment with its echo off before the line is used again.
  if (EnvoyerPort(std::string(2, XOFF))) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  FluxCan = false;
}

void TLorim::SetFluxCan(bool actif) {
  EnvoyerPort(std::string(1, actif ? XON : XOFF));
  FluxCan = actif;
}

void TLorim::EnvoyerBrut(const std::string& texte) { EnvoyerPort(texte); }

bool TLorim::Emettre(TCustomNoeud* source, const std::string& trame) {
  if (!LigneLibre(this)) return false;
  std::string envoi = trame;
  if (trame.find(EOT) == std::string::npos) {
    // The controller's boards answer over the bus, so they need the echo;
    // the board's own answers must not be mixed with bus traffic.
    if (source == this && FluxCan) SetFluxCan(false);
    else if (source != this && !FluxCan) SetFluxCan(true);
    Tampon.Vider();
    if (trame == kCourbe) {
      DebutBrut = TimerClockMs();
      Brut = source;
    } else {
      Brut = nullptr;
    }
    // A controller frame the bus cannot carry goes out as nothing: its
    // exchange times out like an unanswered one.
    if (source != this) envoi = CanDepuisControleur(trame);
  }
  return TNoeud::Emettre(source, envoi);
}

bool TLorim::Recevoir(TCustomNoeud* source, TCustomNoeud* destination, const std::string& donnees, int erreur) {
  if (destination) return TNoeud::Recevoir(source, destination, donnees, erreur);
  if (erreur != 0) return TNoeud::Recevoir(source, Detenteur ? Detenteur : this, donnees, erreur);
  if (Brut) {
    if (TimerClockMs() - DebutBrut < kSilenceBrutMs) return false;
    return TNoeud::Recevoir(source, Brut, donnees, 0);
  }

  // Several exchanges may end within one chunk: any of them frees the line above.
  bool fini = false;
  for (char c : donnees) {
    std::string texte;
    if (!Tampon.Ajouter(c, texte)) continue;
    if (texte.back() == ETX) {
      if (TNoeud::Recevoir(source, this, texte, 0)) fini = true;
    } else {
      TTrameCan trame;
      if (!DecoderTrameCan(texte, trame)) continue;
      if (Enfants.empty() || Enfant(0)->Recevoir(this, nullptr, MessageCan(trame), 0)) {
        fini = true;
        Detenteur = nullptr;
        MessageSuivant();
      }
    }
  }
  return fini;
}

void TLorim::Annuler() {
  TNoeud::Annuler();
  CouperFlux();
}

void TLorim::SurReception(const std::string& texte) {
  for (char c : texte) {
    std::string trame;
    if (!TamponEvenements.Ajouter(c, trame)) continue;
    Notifier(this, evTrameCan, trame);
    if (trame.size() != CAN_LONGUEUR_TRAME) continue;
    if (trame.compare(3, 3, "010") == 0) Trame010 = true;
    std::string enregistrement;
    if (Enregistreur.Actif() && EnregistrementCan(trame, Horloge(), enregistrement) &&
        !Enregistreur.Ajouter(enregistrement))
      EchecEnregistrement();
  }
}

std::string TLorim::DossierEnregistrements() { return UserDataFolder() + "/kalder/can/"; }

void TLorim::SetFichierLog(const std::string& nom) {
  // A new name closes the recording under way first: its records are kept.
  if (Enregistreur.Actif() && !Enregistreur.Arreter()) EchecEnregistrement();
  if (nom.empty()) return;
  ErreurEnregistrement.clear();
  if (!Enregistreur.Demarrer(ExtractFilePath(nom).empty() ? DossierEnregistrements() + nom : nom))
    EchecEnregistrement();
}

void TLorim::EcrireLog() {
  if (!Enregistreur.Ecrire()) EchecEnregistrement();
}

void TLorim::EchecEnregistrement() {
  ErreurEnregistrement = Enregistreur.Erreur;
  Notifier(this, evErreur, ErreurEnregistrement);
}
