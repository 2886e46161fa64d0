// A peer on a private bus that stands in for another program in the tests:
// it takes a name, answers every method call on any object from a script
// and writes each call it received to a journal.
//
//   faux_pair_dbus [--systeme] SERVICE SCRIPT JOURNAL
//
// The script is read again at each call, one answer a line, fields
// separated by tabs: method, first argument ("*" for any), then the reply's
// values ("s:text", "i:12", "b:true"), or "!reason" (an error reply),
// "..." (no reply at all), "~" (the peer hangs: the whole process stops and
// answers nothing, not even the bus's ping, until it is told to go on,
// SIGCONT) or "#" (its main loop hangs, as a Qt program's stuck in a call
// does: its bus thread still answers pings, until it is told to go on,
// SIGUSR1). A call that hung is then answered as the rest of its line says
// (nothing: an empty reply), as a program that comes back finishes what it
// was doing. "+MS" before the reply makes the peer slow: its loop works MS
// milliseconds on the call first. Several lines for the same call answer its
// successive calls in turn, the last one repeating (a new script starts
// over); no line: an empty reply. The journal holds one line per call: the
// method, then each argument, tab-separated. "\r", "\n", "\t" and "\\" escape
// those characters in both files. "pret" on standard output says the name is
// taken.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <QThread>

#include <csignal>
#include <cstdio>
#include <ctime>

namespace {

QString Echapper(QString s) {
  return s.replace(QLatin1String("\\"), QLatin1String("\\\\"))
      .replace(QLatin1String("\r"), QLatin1String("\\r"))
      .replace(QLatin1String("\n"), QLatin1String("\\n"))
      .replace(QLatin1String("\t"), QLatin1String("\\t"));
}

QString Deschapper(const QString& s) {
  QString r;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] != QLatin1Char('\\') || i + 1 == s.size()) {
      r += s[i];
      continue;
    }
    QChar c = s[++i];
    r += c == QLatin1Char('r') ? QChar('\r') : c == QLatin1Char('n') ? QChar('\n') : c == QLatin1Char('t') ? QChar('\t') : c;
  }
  return r;
}

QString Texte(const QVariant& v) {
  if (v.userType() == QMetaType::Bool) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return v.toString();
}

class TPair : public QDBusVirtualObject {
public:
  TPair(QString script, QString journal, const sigset_t& reprise)
      : script_(std::move(script)), journal_(std::move(journal)), reprise_(reprise) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    if (message.interface().startsWith(QLatin1String("org.freedesktop.DBus"))) return false;
    const QList<QVariant> args = message.arguments();
    QStringList ligne{message.member()};
    for (const QVariant& a : args) ligne << Echapper(Texte(a));
    QFile journal(journal_);
    if (journal.open(QIODevice::Append)) journal.write((ligne.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
    journal.close();

    const QString premier = args.isEmpty() ? QString() : Texte(args[0]);
    QList<QStringList> reponses;
    QFile fichier(script_);
    QString script;
    if (fichier.open(QIODevice::ReadOnly)) script = QString::fromUtf8(fichier.readAll());
    // A new script starts every call's turn over.
    if (script != dernierScript_) appels_.clear();
    dernierScript_ = script;
    {
      for (const QString& l : script.split(QLatin1Char('\n'))) {
        QStringList champs = l.split(QLatin1Char('\t'));
        if (champs.size() < 2 || champs[0] != message.member()) continue;
        if (champs[1] != QLatin1String("*") && Deschapper(champs[1]) != premier) continue;
        reponses << champs.mid(2);
      }
    }
    QStringList choisie;
    if (!reponses.isEmpty()) {
      int& n = appels_[message.member() + QLatin1Char('\t') + premier];
      choisie = reponses[qMin(n, int(reponses.size()) - 1)];
      ++n;
    }
    if (!choisie.isEmpty() && choisie[0].startsWith(QLatin1Char('+')))
      QThread::msleep(choisie.takeFirst().mid(1).toUInt());
    if (choisie.size() == 1 && choisie[0] == QLatin1String("...")) return true;
    if (!choisie.isEmpty() && choisie[0] == QLatin1String("~")) {
      // The bus library's own thread too, which would answer pings.
      std::raise(SIGSTOP);
      // Told to go on with both signals: the other one must not end a later hang.
      timespec aussitot{};
      sigtimedwait(&reprise_, nullptr, &aussitot);
      choisie.removeFirst();
    }
    if (!choisie.isEmpty() && choisie[0] == QLatin1String("#")) {
      int signal;
      sigwait(&reprise_, &signal);
      choisie.removeFirst();
    }
    if (choisie.size() == 1 && choisie[0].startsWith(QLatin1Char('!'))) {
      bus.send(message.createErrorReply(QDBusError::Failed, Deschapper(choisie[0].mid(1))));
      return true;
    }
    QList<QVariant> valeurs;
    for (const QString& v : choisie) {
      QString contenu = Deschapper(v.mid(2));
      if (v.startsWith(QLatin1String("i:")))
        valeurs << contenu.toInt();
      else if (v.startsWith(QLatin1String("b:")))
        valeurs << (contenu == QLatin1String("true"));
      else
        valeurs << contenu;
    }
    bus.send(message.createReply(valeurs));
    return true;
  }

private:
  QString script_, journal_, dernierScript_;
  QHash<QString, int> appels_;
  sigset_t reprise_;  // SIGUSR1: a hung main loop goes on
};

}  // namespace

int main(int argc, char** argv) {
  // Blocked in every thread, before the bus thread starts: only a hung call
  // waits for it.
  sigset_t reprise;
  sigemptyset(&reprise);
  sigaddset(&reprise, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &reprise, nullptr);
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  bool systeme = !args.isEmpty() && args[0] == QLatin1String("--systeme");
  if (systeme) args.removeFirst();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: faux_pair_dbus [--systeme] SERVICE SCRIPT JOURNAL\n");
    return 2;
  }
  QDBusConnection bus = systeme ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
  TPair pair(args[1], args[2], reprise);
  if (!bus.registerVirtualObject(QStringLiteral("/"), &pair, QDBusConnection::SubPath) ||
      !bus.registerService(args[0])) {
    std::fprintf(stderr, "faux_pair_dbus: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  std::printf("pret\n");
  std::fflush(stdout);
  return app.exec();
}
