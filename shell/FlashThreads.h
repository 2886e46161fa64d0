#pragma once
// The worker thread that programs the Jov board's microcontroller over a
// serial port of its own, and the state it shares with the flashing window.
//
// The thread owns its port (made, used and freed in the thread, never
// prompting for a port) and writes the shared state; the window's timer reads
// it and shows it, and the window writes only "cancelled". The thread never
// touches a window and never asks the user anything. The byte log, when given,
// is the thread's alone until the thread has been joined.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

class TLinkCustomComPort;
class TStringList;

// States of a run.
enum : uint8_t {
  flRepos = 0,
  flAnnule = 1,
  flEffacement = 2,  // preparing and erasing
  flProgrammation = 3,
  flTermine = 4,
  flErreurFichier = 5,
  flErreurFlash = 6,
};

struct TEtatFlashNec {
  std::atomic<uint8_t> Etat{flRepos};
  std::atomic<int> Offset{0};
  std::atomic<int> Base{0};
  // Index of the last byte to program.
  std::atomic<int> Total{0};
  int PortCom = 0;
  // Why the run ended in error: set by the thread before it sets the state
  // to flErreurFichier or flErreurFlash, read by the window after.
  std::string Erreur;

  // Sets the state unless the run was cancelled; false when it was.
  bool Passer(uint8_t etat);
  // Cancels a run erasing or programming the board; false when it had
  // already ended (or not yet begun).
  bool Interrompre();
  bool Annule() const { return Etat.load() == flAnnule; }
};

class TFlashThread {
public:
  // `log` may be null (no byte log).
  TFlashThread(std::shared_ptr<TEtatFlashNec> etat, std::string fichier, TStringList* log);
  // Cancels nothing: joins. Cancel through the state first.
  ~TFlashThread();
  TFlashThread(const TFlashThread&) = delete;
  TFlashThread& operator=(const TFlashThread&) = delete;

  void Start();
  // Waits for the thread to end (at once when it never started).
  void Join();

private:
  void Execute();
  void Executer(TLinkCustomComPort& port);
  bool LireFichierHex();
  bool Synchroniser(TLinkCustomComPort& port);
  bool Effacer(TLinkCustomComPort& port);
  bool Programmer(TLinkCustomComPort& port);
  // Sends the step's frame, then waits for its answer or reads what comes.
  bool Etape(TLinkCustomComPort& port, const std::string& nom, const std::string& envoi, const std::string& attendu,
             int delaiMs);
  void Envoyer(TLinkCustomComPort& port, const std::string& octets);
  bool AttendreChaine(TLinkCustomComPort& port, const std::string& attendu, int delaiMs);
  void LireReponse(TLinkCustomComPort& port, int silenceMs);
  // Waits, cancellable; false when cancelled.
  bool Dormir(int ms);
  bool Echec(uint8_t etat, const std::string& raison);
  void Journal(const std::string& ligne);
  void JournalRecu(char octet);

  std::shared_ptr<TEtatFlashNec> etat_;
  std::string fichier_;
  TStringList* log_;
  std::string image_;
  // Something went out on the port: it was open.
  bool envoye_ = false;
  std::thread thread_;
};
