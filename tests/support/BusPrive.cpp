/*
 * Starts private D-Bus daemons and a fake peer process for tests, and a client that calls the
 * application's automation object on such a bus. Each child runs with its standard output on a
 * pipe whose first line is read: the bus address, or "pret" for the peer. Arreter sends SIGTERM,
 * then SIGCONT, then waits for the child. TBusPrive exports its address in the session variable,
 * and the system one on request, so connections made later reach it. TClientAutomation sends
 * Commande, then polls Resultat until enough final lines have come or its deadline passes.
 */
#include "BusPrive.h"
#include "Processus.h"
#include "Reponses.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "EventLoop.h"

namespace {

// Starts the program with its standard output on a pipe; returns the first
// line it writes there (within 10 s), or throws.
std::string Lancer(const std::vector<std::string>& args, pid_t& pid, bool muet = false) {
  int tube = -1;
  pid = LancerAvecSortie(args, tube, muet);
  if (pid < 0) throw std::runtime_error("cannot start " + args[0]);
  std::string ligne;
  char c;
  pollfd p{tube, POLLIN, 0};
  while (poll(&p, 1, 10000) > 0 && read(tube, &c, 1) == 1 && c != '\n') ligne += c;
  close(tube);
  if (ligne.empty()) throw std::runtime_error(args[0] + " said nothing");
  return ligne;
}

void Arreter(pid_t pid) {
  // A pid of zero or less, as left by a failed broker start, sends nothing.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // SIGCONT lets a stopped child act on the SIGTERM, so the waitpid that follows cannot hang on
  // it.
  kill(pid, SIGCONT);
  waitpid(pid, nullptr, 0);
}

std::string Echapper(const std::string& s) {
  std::string r;
  for (char c : s) {
    // The backslash is doubled first so escapes stay unambiguous. For example, "a<tab>b" becomes
    // "a\tb" and "a\b" becomes "a\\b".
    if (c == '\\') r += "\\\\";
    else if (c == '\r') r += "\\r";
    else if (c == '\n') r += "\\n";
    else if (c == '\t') r += "\\t";
    else r += c;
  }
  return r;
}

}  // namespace

std::string NomDemon(TDemonBus demon) { return demon == TDemonBus::DBusDaemon ? "dbus-daemon" : "dbus-broker"; }

std::string NomCasDemon(TDemonBus demon) { return demon == TDemonBus::DBusDaemon ? "DBusDaemon" : "DBusBroker"; }

namespace {

// Whether a client gets through to the bus: dbus-broker starts on the first
// connection, and may fail then.
bool Repond(const std::string& adresse) {
  const QString nom = QStringLiteral("verification-bus");
  // A fixed connection name is used; it is disconnected right away so the next check can use the
  // name again.
  bool repond = QDBusConnection::connectToBus(QString::fromStdString(adresse), nom).isConnected();
  QDBusConnection::disconnectFromBus(nom);
  return repond;
}

}  // namespace

TBusPrive::TBusPrive(TDemonBus demon, bool systeme) : systeme_(systeme) {
  if (demon == TDemonBus::DBusDaemon) {
    // Quiet: it tells on stderr that it may not raise its file limit.
    adresse_ = Lancer({"dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=1"}, pid_, true);
  } else {
    // Quiet: its launcher tells on stderr what it does.
    adresse_ = Lancer({KALDER_BUS_BROKER, std::string(std::getenv("XDG_RUNTIME_DIR")) + "/bus-broker"}, pid_, true);
    // The broker launcher writes "impossible: " and a reason instead of an address when it cannot
    // start.
    if (adresse_.rfind("impossible: ", 0) == 0 || !Repond(adresse_)) {
      absent_ = "dbus-broker cannot run here: " +
                (adresse_.rfind("impossible: ", 0) == 0 ? adresse_.substr(12) : "nothing answers on " + adresse_);
      // pid_ becomes -1, so the destructor's Arreter does nothing.
      Arreter(std::exchange(pid_, -1));
      return;
    }
  }
  // The variables are set only once the bus answers, so a bus that cannot run leaves the
  // environment unchanged.
  setenv("DBUS_SESSION_BUS_ADDRESS", adresse_.c_str(), 1);
  if (systeme) setenv("DBUS_SYSTEM_BUS_ADDRESS", adresse_.c_str(), 1);
}

TBusPrive::~TBusPrive() { Arreter(pid_); }

TFauxPair::TFauxPair(const TBusPrive& bus, const std::string& service) {
  const std::string dossier = std::string(std::getenv("HOME")) + "/" + service;
  std::filesystem::create_directories(dossier);
  script_ = dossier + "/script";
  journal_ = dossier + "/journal";
  // The script and journal are emptied before the peer starts, so it never sees those of an
  // earlier run.
  Script("");
  ViderJournal();
  std::vector<std::string> args{KALDER_FAUX_PAIR};
  if (bus.Systeme()) args.push_back("--systeme");
  args.insert(args.end(), {service, script_, journal_});
  // Any first line other than "pret" throws, and so does an empty one, through Lancer.
  if (Lancer(args, pid_) != "pret") throw std::runtime_error("the fake peer did not take " + service);
}

TFauxPair::~TFauxPair() { Arreter(pid_); }

void TFauxPair::Script(const std::string& texte) {
  std::ofstream(script_ + ".tmp", std::ios::binary) << texte;
  // The peer only ever sees the old script or the whole new one, never a half-written file,
  // because the rename replaces it in one step.
  std::filesystem::rename(script_ + ".tmp", script_);
}

std::vector<std::string> TFauxPair::Journal() const {
  std::ifstream f(journal_, std::ios::binary);
  std::vector<std::string> lignes;
  // One entry per line; a missing journal gives an empty list.
  for (std::string l; std::getline(f, l);) lignes.push_back(l);
  return lignes;
}

void TFauxPair::Reprendre() {
  // Pending before it runs again: a stopped peer takes it off at once.
  kill(pid_, SIGUSR1);
  kill(pid_, SIGCONT);
}

void TFauxPair::ViderJournal() { std::ofstream(journal_, std::ios::binary | std::ios::trunc); }

std::string LigneFauxPair(const std::vector<std::string>& champs) {
  std::string ligne;
  // Tab-separated fields, escaped so that a tab inside a field cannot split it. {"a", "b<tab>c"}
  // gives "a<tab>b\tc".
  for (size_t i = 0; i < champs.size(); ++i) ligne += (i ? "\t" : "") + Echapper(champs[i]);
  return ligne;
}

namespace {

// One call to the automation object, the event loop running until it ends.
QDBusMessage AppelerAutomation(QDBusConnection& bus, const char* methode, const QList<QVariant>& arguments,
                               int delaiMs) {
  QDBusMessage appel = QDBusMessage::createMethodCall(
      QStringLiteral("com.brenmar.Kalder"), QStringLiteral("/KalderServer"),
      QStringLiteral("com.brenmar.Kalder.IKalderServer"), QLatin1String(methode));
  appel.setArguments(arguments);
  QDBusPendingCall attente = bus.asyncCall(appel, delaiMs);
  // The loop runs one second past the call's timeout, so either the reply or the timeout error has
  // arrived when the reply is read.
  ProcessEventsUntil([&] { return attente.isFinished(); }, delaiMs + 1000);
  return attente.reply();
}

}  // namespace

TClientAutomation::TClientAutomation(const TBusPrive& bus) : nom_("client-automation") {
  // The connection is registered under nom_, and Envoyer finds it again by that name.
  QDBusConnection::connectToBus(QString::fromStdString(bus.Adresse()), QString::fromStdString(nom_));
}

TClientAutomation::~TClientAutomation() { QDBusConnection::disconnectFromBus(QString::fromStdString(nom_)); }

std::string TClientAutomation::Envoyer(const std::string& ligne, int finales, int delaiMs) {
  QDBusConnection bus(QString::fromStdString(nom_));
  // One deadline covers the command and every Resultat poll.
  QDeadlineTimer echeance(delaiMs);
  QDBusMessage envoi = AppelerAutomation(bus, "Commande", {QString::fromStdString(ligne)}, delaiMs);
  if (envoi.type() != QDBusMessage::ReplyMessage) return "Commande: " + envoi.errorMessage().toStdString();
  std::string tout;
  while (Finales(tout).size() < size_t(finales) && !echeance.hasExpired()) {
    // The remaining time is kept at least 1 ms, since a zero timeout would not be a real wait.
    QDBusMessage r = AppelerAutomation(bus, "Resultat", {}, int(std::max<qint64>(echeance.remainingTime(), 1)));
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
      return tout + "\rResultat: " + r.errorMessage().toStdString();
    const std::string texte = r.arguments()[0].toString().toStdString();
    // Non-empty results are joined with '\r'; empty polls add nothing.
    if (!texte.empty()) tout += (tout.empty() ? "" : "\r") + texte;
  }
  return tout;
}
