#pragma once
// A Hayes modem on the master side of a pseudo-terminal, written from
// general modem practice for the tests of modem calls. Commands end with CR
// and must begin with AT: any other line (what a program sends into a modem
// that is no longer in a call) is answered ERROR, as a strict modem does.
// Results are framed CR LF. ATD answers with the code the test chose for the
// number (CONNECT 9600 by default); after CONNECT the bytes are data for the
// far end until the escape ("+++", answered OK) or until the call drops.
// A voice call's tones (AT+VTS) come back as two DLE-shielded digits, 4 and 2.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/PtyLine.h"

class TModemAT {
public:
  explicit TModemAT(TPtyLine& ligne);
  ~TModemAT();
  TModemAT(const TModemAT&) = delete;
  TModemAT& operator=(const TModemAT&) = delete;

  // The far end of a data call: given what the modem passed on, it removes
  // what it used and returns its answer. Runs in the modem's thread; unset,
  // the far end keeps silent.
  std::function<std::string(std::string& donnees)> Distant;
  // The result code of ATD, by dialled text (the number, with ";" for voice).
  std::map<std::string, std::string> Resultats;

  // The command lines received, "+++" for an escape.
  std::vector<std::string> Commandes();
  // What went to the far end.
  std::string Recues();
  bool EnDonnees();
  // The far end hangs up: the modem says NO CARRIER in the data (unless
  // told to keep quiet) and is on hook, in command mode.
  void PerdreLaPorteuse(bool annoncer = true);
  // The modem stops answering: its thread ends, the line stays.
  void Arreter();
  // The modem goes (a USB modem pulled): its thread ends, the line closes.
  void Debrancher();

private:
  std::string Repondre(std::string& entree);
  std::string Commande(const std::string& ligne);

  TPtyLine& ligne_;
  std::mutex mutex_;
  std::vector<std::string> commandes_;
  std::string recues_;
  std::string distant_;  // received for the far end, not yet used
  bool donnees_ = false;
  TPtyDevice device_;
};
