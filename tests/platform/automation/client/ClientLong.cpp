// A client that sends one command line of a given length over the session
// bus (gdbus cannot: an argument is limited to 128 KiB), reads the replies
// until a final one comes, then checks that the server still answers.
//   client_long LENGTH   -> prints the replies, exits 1 when the server failed
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace {

// Reads Resultat until a final reply line (".", "!" or "?" first) came, for at most 30 s.
bool Attendre(QDBusInterface& serveur, QString& tout) {
  QElapsedTimer montre;
  montre.start();
  while (montre.elapsed() < 30000) {
    QDBusReply<QString> r = serveur.call(QStringLiteral("Resultat"));
    if (!r.isValid()) return false;
    if (!r.value().isEmpty()) tout += (tout.isEmpty() ? QString() : QStringLiteral("\r")) + r.value();
    for (const QString& ligne : tout.split(QLatin1Char('\r')))
      if (!ligne.isEmpty() && QStringLiteral(".!?").contains(ligne[0])) return true;
    QThread::msleep(100);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) return 2;
  QDBusInterface serveur(QStringLiteral("com.brenmar.Kalder"), QStringLiteral("/KalderServer"),
                         QStringLiteral("com.brenmar.Kalder.IKalderServer"), QDBusConnection::sessionBus());
  serveur.setTimeout(60000);
  QDBusMessage envoi = serveur.call(QStringLiteral("Commande"), QString(std::atoi(argv[1]), QLatin1Char('x')));
  if (envoi.type() == QDBusMessage::ErrorMessage) {
    std::printf("Commande: %s\n", qPrintable(envoi.errorMessage()));
    return 1;
  }
  QString tout;
  bool fini = Attendre(serveur, tout);
  std::printf("%s\n", qPrintable(tout.left(200)));
  if (!fini) return 1;
  // Still serving.
  serveur.call(QStringLiteral("Commande"), QStringLiteral("Version"));
  QString version;
  if (!Attendre(serveur, version) || !version.startsWith(QStringLiteral(".Version"))) {
    std::printf("after: %s\n", qPrintable(version));
    return 1;
  }
  return 0;
}
