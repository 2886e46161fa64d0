/*
 * Runs a board flash on its own thread. The firmware file is read into an image pre-filled with
 * 0xFF. The board is synchronised through a list of steps, erased, then sent the image in data
 * frames that must each be acknowledged. Progress, the final state and any error reason go to the
 * shared TEtatFlashNec. Its cancelled state is final: Passer never leaves it and Interrompre can
 * reach it only from erasing or programming. Every wait loop polls for cancellation about once a
 * millisecond. The optional log gets an "E:" line per frame sent, then an "R:" line that received
 * bytes are appended to.
 */
#include "shell/FlashThreads.h"

#include <chrono>

#include "link/LinkErrors.h"
#include "link/LinkPort.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringLists.h"
#include "shell/FichiersHex.h"
#include "shell/TramesNec.h"

namespace {

using Horloge = std::chrono::steady_clock;

// Writes each byte as two hex digits in brackets; the cast to uint8_t keeps bytes above 0x7F from
// sign-extending.
std::string EnHexa(const std::string& octets) {
  std::string texte;
  for (char c : octets) texte += "[" + IntToHex(uint8_t(c), 2) + "]";
  return texte;
}

}  // namespace

// compare_exchange_weak reloads `actuel` when it fails, so a cancel that lands between the load
// and the exchange ends the loop with false, and a spurious failure just retries.
bool TEtatFlashNec::Passer(uint8_t etat) {
  uint8_t actuel = Etat.load();
  while (actuel != flAnnule)
    if (Etat.compare_exchange_weak(actuel, etat)) return true;
  return false;
}

// Same retry loop as Passer, but the exchange is attempted only while the run is erasing or
// programming.
bool TEtatFlashNec::Interrompre() {
  uint8_t actuel = Etat.load();
  while (actuel == flEffacement || actuel == flProgrammation)
    if (Etat.compare_exchange_weak(actuel, flAnnule)) return true;
  return false;
}

TFlashThread::TFlashThread(std::shared_ptr<TEtatFlashNec> etat, std::string fichier, TStringList* log)
    : etat_(std::move(etat)), fichier_(std::move(fichier)), log_(log) {}

TFlashThread::~TFlashThread() { Join(); }

void TFlashThread::Start() { thread_ = std::thread([this] { Execute(); }); }

void TFlashThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TFlashThread::Execute() {
  // The result is ignored: if the run is already cancelled the state stays flAnnule, and
  // LireFichierHex then stops at its check.
  etat_->Passer(flEffacement);
  uint8_t fin;
  {
    // The block ends the port's life before the final log line is written.
    TLinkComPort port(nullptr);
    // Never a port dialog from this thread: port 0 is an error like any other.
    port.SetPromptForPort(false);
    try {
      port.SetComNumber(uint16_t(etat_->PortCom));
      port.SetBaud(9600);
      Executer(port);
    } catch (const ECommNotOpen& e) {
      // Open once: the cable or the adapter went away during the run.
      Echec(flErreurFlash, envoye_ ? "La liaison avec la carte est perdue (" + std::string(e.what()) + ")" : e.what());
    } catch (const std::exception& e) {
      Echec(flErreurFlash, e.what());
    }
    // Read after the handlers, so it includes any state that Echec set.
    fin = etat_->Etat.load();
    try {
      port.SetOpen(false);
    } catch (const std::exception&) {
      // The run is over; a port that fails to close changes nothing in it.
    }
  }
  switch (fin) {
    case flAnnule: Journal("**** INTERROMPU ****"); break;
    case flTermine: Journal("**** TERMINE ****"); break;
    case flErreurFichier: Journal("**** ERREUR FICHIER ****"); break;
    case flErreurFlash: Journal("**** ERREUR FLASH ****"); break;
    // Any other state writes no closing line.
    default: break;
  }
}

void TFlashThread::Executer(TLinkCustomComPort& port) {
  Journal("COM" + std::to_string(etat_->PortCom));
  // Bytes the file leaves unset stay 0xFF and are sent like any others when they lie below the
  // last useful byte.
  image_.assign(TAILLE_IMAGE_NEC, '\xFF');
  Journal("Fichier: " + fichier_);
  if (!LireFichierHex()) return;
  if (!Synchroniser(port) || !Effacer(port)) return;
  Programmer(port);
}

bool TFlashThread::LireFichierHex() {
  std::optional<std::string> texte = ReadFileBytes(fichier_);
  if (!texte) return Echec(flErreurFichier, "Le fichier ne peut pas être lu");
  try {
    LireTexteHex(*texte, image_);
  } catch (const std::exception& e) {
    return Echec(flErreurFichier, e.what());
  }
  // Cancelled while reading: stop with no error, and the state stays flAnnule.
  return !etat_->Annule();
}

bool TFlashThread::Synchroniser(TLinkCustomComPort& port) {
  if (!Dormir(100)) return false;
  for (const TEtapeNec& e : EtapesSynchronisation())
    if (!Etape(port, e.Nom, e.Envoi, e.Attendu, e.DelaiMs)) return false;
  return true;
}

bool TFlashThread::Effacer(TLinkCustomComPort& port) {
  const TEtapeNec& e = EtapeEffacement();
  Envoyer(port, e.Envoi);
  // The first acknowledge is not checked: the second says the erase is done.
  AttendreChaine(port, e.Attendu, DELAI_ACQUIT_EFFACEMENT_MS);
  // A cancel between the two waits returns without Echec, so no reason is recorded.
  if (etat_->Annule()) return false;
  if (!AttendreChaine(port, e.Attendu, e.DelaiMs))
    return Echec(flErreurFlash, "La carte ne répond pas (" + e.Nom + ")");
  return true;
}

bool TFlashThread::Programmer(TLinkCustomComPort& port) {
  const TEtapeNec& e = EtapeProgrammation();
  if (!Etape(port, e.Nom, e.Envoi, e.Attendu, e.DelaiMs)) return false;
  // An index, not a count. For example, with 16-byte frames and dernier 40, frames start at 0, 16
  // and 32; substr stops at the image's end.
  int dernier = DernierOctetUtile(image_);
  etat_->Base = 0;
  etat_->Offset = 0;
  etat_->Total = dernier;
  // False only when cancelled during the programming step.
  if (!etat_->Passer(flProgrammation)) return false;
  for (int offset = 0; offset <= dernier; offset += int(OCTETS_TRAME_NEC)) {
    Envoyer(port, TrameDonneesNec(std::string_view(image_).substr(size_t(offset), OCTETS_TRAME_NEC)));
    if (!AttendreChaine(port, AcquitDonneesNec(), DELAI_DONNEES_NEC_MS))
      return Echec(flErreurFlash, "La carte ne répond pas (données à " + IntToHex(uint32_t(offset), 4) + ")");
    // Set only after the acknowledge. It can end up to one frame past Total.
    etat_->Offset = offset + int(OCTETS_TRAME_NEC);
  }
  return etat_->Passer(flTermine);
}

bool TFlashThread::Etape(TLinkCustomComPort& port, const std::string& nom, const std::string& envoi,
                         const std::string& attendu, int delaiMs) {
  Envoyer(port, envoi);
  // No expected answer: whatever arrives is logged until the line goes quiet, and only a cancel
  // fails the step.
  if (attendu.empty()) {
    LireReponse(port, delaiMs);
    return !etat_->Annule();
  }
  if (AttendreChaine(port, attendu, delaiMs)) return true;
  return Echec(flErreurFlash, "La carte ne répond pas (" + nom + ")");
}

void TFlashThread::Envoyer(TLinkCustomComPort& port, const std::string& octets) {
  port.PutString(octets);
  // Set only after PutString returns, so a failure on the very first write is reported as the
  // plain open error.
  envoye_ = true;
  Journal("E:" + EnHexa(octets));
  Journal("R:");
}

// The deadline is fixed. After a mismatch the match restarts at 1 if the byte equals the first
// expected one. For example, expecting "AB" and receiving "AAB" gives 1, then 1, then 2, which is
// a match.
bool TFlashThread::AttendreChaine(TLinkCustomComPort& port, const std::string& attendu, int delaiMs) {
  Horloge::time_point fin = Horloge::now() + std::chrono::milliseconds(delaiMs);
  size_t trouves = 0;
  while (!etat_->Annule()) {
    while (port.CharReady()) {
      char c = port.GetChar();
      JournalRecu(c);
      if (c == attendu[trouves]) ++trouves;
      else trouves = c == attendu[0] ? 1 : 0;
      if (trouves == attendu.size()) return true;
    }
    if (Horloge::now() >= fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void TFlashThread::LireReponse(TLinkCustomComPort& port, int silenceMs) {
  // Each byte received pushes the deadline forward, so this returns after `silenceMs` with nothing
  // new, or on cancel.
  Horloge::time_point fin = Horloge::now() + std::chrono::milliseconds(silenceMs);
  while (!etat_->Annule() && Horloge::now() < fin) {
    while (port.CharReady()) {
      JournalRecu(port.GetChar());
      fin = Horloge::now() + std::chrono::milliseconds(silenceMs);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool TFlashThread::Dormir(int ms) {
  Horloge::time_point fin = Horloge::now() + std::chrono::milliseconds(ms);
  while (Horloge::now() < fin) {
    if (etat_->Annule()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Checked again so that a cancel during the last sleep still counts.
  return !etat_->Annule();
}

bool TFlashThread::Echec(uint8_t etat, const std::string& raison) {
  // A cancelled run keeps no reason, and Passer then fails as well, leaving the state at flAnnule.
  if (!etat_->Annule()) etat_->Erreur = raison;
  etat_->Passer(etat);
  return false;
}

void TFlashThread::Journal(const std::string& ligne) {
  if (log_) log_->Add(ligne);
}

void TFlashThread::JournalRecu(char octet) {
  // Appends to the last line, which is the "R:" line Envoyer opened; with an empty log it does
  // nothing.
  if (log_ && log_->Count() > 0) log_->Put(log_->Count() - 1, log_->Strings(log_->Count() - 1) + EnHexa(std::string(1, octet)));
}
