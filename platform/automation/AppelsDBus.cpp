/*
 * Sends method calls to a peer on a bus in three ways: blocking with the raw reply, blocking with
 * failures turned into a text, or without waiting through a watcher. Every call's message is built
 * by Appel from the peer's service, object and interface, so all three address the peer the same
 * way. It also turns device text into a QString and checks whether a name can be reached.
 */
#include "platform/automation/AppelsDBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QStringList>

namespace {

// Device names may come from an 8-bit code page: a reply that is not valid
// UTF-8 is taken as Latin-1 so that the client always gets readable text.
bool Utf8Valide(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Lead bytes 0xC0, 0xC1 and any above 0xF4 are refused; each byte that follows a lead must
    // have the form 10xxxxxx.
    size_t suite;
    if (c < 0x80)
      suite = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      suite = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      suite = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      suite = 3;
    else
      return false;
    // A sequence cut off by the end of the string fails: for the single byte 0xC3, suite is 1 and
    // 0 + 1 >= 1.
    if (i + suite >= s.size() && suite > 0) return false;
    for (size_t k = 1; k <= suite; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += suite + 1;
  }
  return true;
}

}  // namespace

QString VersQString(const std::string& s) {
  // Latin-1 maps each byte to one character, so every byte string gives some text.
  return Utf8Valide(s) ? QString::fromStdString(s) : QString::fromLatin1(s.data(), qsizetype(s.size()));
}

namespace {
QDBusMessage Appel(const TAdressePair& pair, const char* methode, const QList<QVariant>& arguments) {
  QDBusMessage appel = QDBusMessage::createMethodCall(QLatin1String(pair.Service), QLatin1String(pair.Objet),
                                                      QLatin1String(pair.Interface), QLatin1String(methode));
  appel.setArguments(arguments);
  return appel;
}
}  // namespace

QDBusMessage AppelerPairAttendre(QDBusConnection bus, const TAdressePair& pair, const char* methode,
                                 const QList<QVariant>& arguments, int delaiMs) {
  return bus.call(Appel(pair, methode, arguments), QDBus::Block, delaiMs);
}

QList<QVariant> AppelerPair(QDBusConnection bus, const TAdressePair& pair, const char* methode,
                            const QList<QVariant>& arguments, int delaiMs, std::string& erreur) {
  erreur.clear();
  if (!bus.isConnected()) {
    // No call is tried without a connection; the bus's last error gives the reason.
    erreur = std::string(methode) + ": " + bus.lastError().message().toStdString();
    return {};
  }
  QDBusMessage reponse = AppelerPairAttendre(bus, pair, methode, arguments, delaiMs);
  if (reponse.type() == QDBusMessage::ReplyMessage) return reponse.arguments();
  // The error name stands in when the peer sent no message text.
  QString raison = reponse.errorMessage().isEmpty() ? reponse.errorName() : reponse.errorMessage();
  erreur = std::string(methode) + ": " + raison.toStdString();
  return {};
}

QDBusPendingCall AppelerPairPlusTard(QDBusConnection bus, const TAdressePair& pair, const char* methode,
                                     const QList<QVariant>& arguments, int delaiMs, QObject* contexte,
                                     std::function<void(const QDBusMessage& reponse)> fin) {
  // Without a bus the call fails at once; its watcher still answers later.
  QDBusPendingCall appel = bus.asyncCall(Appel(pair, methode, arguments), delaiMs);
  auto* attente = new QDBusPendingCallWatcher(appel, contexte);
  // The watcher is a child of contexte and the lambda is connected with contexte as receiver, so
  // both go with it and fin is never called afterwards.
  QObject::connect(attente, &QDBusPendingCallWatcher::finished, contexte,
                   [attente, fin = std::move(fin)](QDBusPendingCallWatcher*) {
                     // deleteLater waits for the event loop, so the watcher and its reply are
                     // still there while fin runs.
                     attente->deleteLater();
                     fin(attente->reply());
                   });
  return appel;
}

bool PairJoignable(QDBusConnection bus, const char* service) {
  if (!bus.isConnected()) return false;
  QDBusConnectionInterface* bureau = bus.interface();
  if (!bureau) return false;
  // An owner now is enough; otherwise the bus is asked which names it can start on demand.
  QDBusReply<bool> possede = bureau->isServiceRegistered(QLatin1String(service));
  if (possede.isValid() && possede.value()) return true;
  QDBusReply<QStringList> activables = bureau->call(QStringLiteral("ListActivatableNames"));
  return activables.isValid() && activables.value().contains(QLatin1String(service));
}
