#pragma once
// A private D-Bus bus for one test, and peers on it that play another
// program from a script (fauxpair/FauxPairDBus.cpp). The bus stands in for
// the session bus, or for the system bus too: the test's own process and
// every process it starts then reach it and nothing else. Both are ended
// when the objects go.
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

// The two bus daemons a desktop may run: each tells a peer that left in its
// own words.
enum class TDemonBus { DBusDaemon, DBusBroker };
std::string NomDemon(TDemonBus demon);
// The daemon in a test case's name ("DBusBroker").
std::string NomCasDemon(TDemonBus demon);
// Names a test case's parameter by its daemon.
inline void PrintTo(TDemonBus demon, std::ostream* os) { *os << NomDemon(demon); }

class TBusPrive {
public:
  // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS (and, with
  // `systeme`, DBUS_SYSTEM_BUS_ADDRESS) at it. Call it before the process
  // first uses that bus. dbus-broker needs root here (busbroker/BusBroker.cpp);
  // where it cannot start, Absent() says why and nothing is changed.
  explicit TBusPrive(bool systeme = false) : TBusPrive(TDemonBus::DBusDaemon, systeme) {}
  explicit TBusPrive(TDemonBus demon, bool systeme = false);
  ~TBusPrive();
  TBusPrive(const TBusPrive&) = delete;
  TBusPrive& operator=(const TBusPrive&) = delete;

  const std::string& Adresse() const { return adresse_; }
  bool Systeme() const { return systeme_; }
  // Why the daemon does not run; empty when it does.
  const std::string& Absent() const { return absent_; }

private:
  pid_t pid_ = -1;
  std::string adresse_, absent_;
  bool systeme_;
};

// A peer that owns `service` on the bus and answers from its script (see
// FauxPairDBus.cpp for the format); its files live in the test's own home.
class TFauxPair {
public:
  TFauxPair(const TBusPrive& bus, const std::string& service);
  ~TFauxPair();
  TFauxPair(const TFauxPair&) = delete;
  TFauxPair& operator=(const TFauxPair&) = delete;

  // Replaces the script (taken up at the next call).
  void Script(const std::string& texte);
  // The calls received so far, one line each: method and arguments,
  // tab-separated, with CR, LF and tab escaped as \r, \n, \t.
  std::vector<std::string> Journal() const;
  // Forgets the calls received so far.
  void ViderJournal();
  // A peer that hangs ("~" or "#" in its script) goes on.
  void Reprendre();

private:
  pid_t pid_ = -1;
  std::string script_, journal_;
};

// A script's client of the program's automation object, on a connection of
// its own to the bus: what it sends and reads goes through the bus daemon as
// another program's would. Its waits run the event loop, so the program in
// the test's process goes on serving meanwhile.
class TClientAutomation {
public:
  explicit TClientAutomation(const TBusPrive& bus);
  ~TClientAutomation();
  TClientAutomation(const TClientAutomation&) = delete;
  TClientAutomation& operator=(const TClientAutomation&) = delete;

  // Sends the line (Commande), then reads Resultat until `finales` final
  // lines (".", "!" or "?" first) have come or `delaiMs` has passed; returns
  // the replies joined by CR.
  std::string Envoyer(const std::string& ligne, int finales = 1, int delaiMs = 20000);

private:
  std::string nom_;
};

// The line of a journal or script: fields joined by tabs, each escaped.
std::string LigneFauxPair(const std::vector<std::string>& champs);
