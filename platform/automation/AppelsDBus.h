#pragma once
// Method calls to a peer on a bus, with a time-out, shared by the clients of
// this folder: a blocking one, which does not run the event loop while it
// waits (nothing re-enters the user interface, but nothing repaints either;
// a peer that never answers costs at most the time-out), and one that
// returns at once and answers later through the event loop. Internal to
// platform/automation (Qt types).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <string>

struct TAdressePair {
  const char* Service;
  const char* Objet;
  const char* Interface;
};

// The reply, or the error (a time-out included), waiting without running
// the event loop.
QDBusMessage AppelerPairAttendre(QDBusConnection bus, const TAdressePair& pair, const char* methode,
                                 const QList<QVariant>& arguments, int delaiMs);

// The reply's arguments. When the call fails, times out or the peer answers
// with an error: no arguments, and `erreur` names the method and the reason
// (empty on success).
QList<QVariant> AppelerPair(QDBusConnection bus, const TAdressePair& pair, const char* methode,
                            const QList<QVariant>& arguments, int delaiMs, std::string& erreur);

// The same call without waiting: `fin` gets the reply, or the error (a
// time-out included), later through the event loop, on the thread of
// `contexte`; never once `contexte` is gone. The call itself is returned: it
// knows it has ended as soon as the bus has answered, event loop or not.
QDBusPendingCall AppelerPairPlusTard(QDBusConnection bus, const TAdressePair& pair, const char* methode,
                         const QList<QVariant>& arguments, int delaiMs, QObject* contexte,
                         std::function<void(const QDBusMessage& reponse)> fin);

// Text for the bus: kept when it is valid UTF-8, else read as Latin-1 (texts
// may come from a device or an 8-bit code page).
QString VersQString(const std::string& texte);

// Whether the name has an owner now or the bus can start one for it.
bool PairJoignable(QDBusConnection bus, const char* service);
