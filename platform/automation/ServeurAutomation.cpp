/*
 * Serves the automation object on the session bus and manages the activation file that lets the
 * bus start the program. A virtual object answers Commande and Resultat itself and hands their
 * content to the callbacks given at start. DemarrerServeurAutomation clears any earlier
 * registration, raises the connection's message limits, registers the object, then requests the
 * name; each failure on the way undoes the earlier steps through ArreterServeurAutomation. Start
 * and stop share the file-level `objet`, so at most one object is registered at a time.
 */
#include "platform/automation/ServeurAutomation.h"

#include "platform/automation/AppelsDBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

#include <memory>

#include <dbus/dbus.h>

#include "platform/rtl/RuntimeTexts.h"

namespace {

// Only the interface element: introspect and IntrospectionAutomation both return it unchanged.
const char* kIntrospection =
    "  <interface name=\"com.brenmar.Kalder.IKalderServer\">\n"
    "    <method name=\"Commande\">\n"
    "      <arg name=\"Value\" type=\"s\" direction=\"in\"/>\n"
    "    </method>\n"
    "    <method name=\"Resultat\">\n"
    "      <arg name=\"Value\" type=\"s\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <signal name=\"Notification\"/>\n"
    "  </interface>\n";

class TObjetAutomation : public QDBusVirtualObject {
public:
  explicit TObjetAutomation(TRappelsAutomation rappels) : rappels_(std::move(rappels)) {}

  QString introspect(const QString&) const override { return QString::fromUtf8(kIntrospection); }

  // Returning false leaves the message to Qt's own handling; returning true means a reply was sent
  // here. A call with no interface is matched on its member name alone, so Commande without an
  // interface is still served.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connexion) override {
    const bool notre = message.interface() == QLatin1String(AUTOMATION_INTERFACE);
    if (!notre && !message.interface().isEmpty()) return false;
    const QList<QVariant> args = message.arguments();
    QDBusMessage reponse;
    try {
      if (message.member() == QLatin1String("Commande")) {
        // A call with a non-string argument, such as an integer, gets InvalidArgs before the
        // callback can run.
        if (args.size() != 1 || args[0].userType() != QMetaType::QString) {
          reponse = message.createErrorReply(
              QDBusError::InvalidArgs,
              VersQString(RuntimeText({"Commande attend une chaîne", "Commande takes one string"})));
        } else {
          // With no Commande callback the line is dropped, but the caller still gets an empty
          // reply.
          if (rappels_.Commande) rappels_.Commande(args[0].toString().toStdString());
          reponse = message.createReply();
        }
      } else if (message.member() == QLatin1String("Resultat")) {
        // A call that does not match is refused before it empties the replies.
        if (!args.isEmpty()) {
          reponse = message.createErrorReply(
              QDBusError::InvalidArgs,
              VersQString(RuntimeText({"Resultat n'attend aucun argument", "Resultat takes no argument"})));
        } else {
          // With no Resultat callback the reply is an empty string.
          std::string texte = rappels_.Resultat ? rappels_.Resultat() : std::string();
          reponse = message.createReply(VersQString(texte));
        }
      } else if (notre) {
        // The interface is there: it is the method that is not.
        QString texte = VersQString(RuntimeText({"Pas de méthode %s dans %s", "No method %s in %s"},
                                                {message.member().toStdString(), message.interface().toStdString()}));
        // Only reached when the interface is ours, so the error names both the missing member and
        // the interface.
        reponse = message.createErrorReply(QDBusError::UnknownMethod, texte);
      } else {
        // Unknown member with no interface: Qt's default handling answers it.
        return false;
      }
    } catch (const std::exception& e) {
      // The call fails; the program goes on serving.
      reponse = message.createErrorReply(QDBusError::Failed, QString::fromUtf8(e.what()));
    }
    // Every path that gets here has built one reply, error replies included, so a caller never
    // waits for its own time-out.
    connexion.send(reponse);
    return true;
  }

private:
  TRappelsAutomation rappels_;
};

// Reset only after the object is unregistered, so the bus never keeps a pointer to a freed object.
std::unique_ptr<TObjetAutomation> objet;

}  // namespace

bool DemarrerServeurAutomation(TRappelsAutomation rappels, std::string* erreur) {
  // Stores the reason, then stops everything, so a failure after registration also unregisters the
  // object; returns false so each step can end with return echec(...).
  auto echec = [&](const std::string& texte) {
    if (erreur) *erreur = texte;
    ArreterServeurAutomation();
    return false;
  };
  // A second start replaces the first instead of failing because the object is already registered.
  ArreterServeurAutomation();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return echec(bus.lastError().message().toStdString());
  // By default the connection stops reading while more than 63 MiB of
  // messages are held, so one larger command would stall it for good (no
  // call nor ping answered, the name kept). Every message the protocol
  // allows is let in; the program refuses a line too long by itself.
  if (auto* connexion = static_cast<DBusConnection*>(bus.internalPointer())) {
    dbus_connection_set_max_message_size(connexion, DBUS_MAXIMUM_MESSAGE_LENGTH);
    // The received-size limit leaves room for two messages of the largest allowed size at once.
    dbus_connection_set_max_received_size(connexion, 2 * DBUS_MAXIMUM_MESSAGE_LENGTH);
  }
  objet = std::make_unique<TObjetAutomation>(std::move(rappels));
  // SingleNode serves only the exact path, not paths below it.
  if (!bus.registerVirtualObject(AUTOMATION_OBJET, objet.get(), QDBusConnection::SingleNode))
    return echec(RuntimeText({"l'objet /KalderServer est déjà enregistré sur le bus de session",
                              "object /KalderServer already registered"}));
  // Owning the name is what keeps a single instance serving every client.
  auto rep = bus.interface()->registerService(AUTOMATION_SERVICE, QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
  // An invalid reply (a bus error) or any result other than ServiceRegistered, such as queued,
  // counts as the name being taken.
  if (!rep.isValid() || rep.value() != QDBusConnectionInterface::ServiceRegistered)
    return echec(RuntimeText({"le nom com.brenmar.Kalder est déjà pris sur le bus de session",
                              "name com.brenmar.Kalder already owned"}));
  return true;
}

void ArreterServeurAutomation() {
  // Never started or already stopped: nothing to release, so repeated stops do nothing.
  if (!objet) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Without a bus, the object and name cannot be released there, but the object is still freed.
  if (bus.isConnected()) {
    bus.unregisterObject(AUTOMATION_OBJET);
    bus.interface()->unregisterService(AUTOMATION_SERVICE);
  }
  objet.reset();
}

std::string IntrospectionAutomation() { return kIntrospection; }

std::string TexteUtf8(const std::string& texte) { return VersQString(texte).toStdString(); }

std::string FichierServiceAutomation() {
  QString donnees = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return (donnees + QStringLiteral("/dbus-1/services/") + QLatin1String(AUTOMATION_SERVICE) +
          QStringLiteral(".service"))
      .toStdString();
}

bool InstallerServiceAutomation(const std::string& programme, std::string* erreur) {
  QString chemin = QString::fromStdString(FichierServiceAutomation());
  QDir().mkpath(QFileInfo(chemin).absolutePath());
  // For example, a program at /opt/k d/kalder ends as Exec="/opt/k d/kalder" -Embedding.
  QString exec = QString::fromStdString(programme);
  // The bus splits Exec like a shell: a path with blanks is quoted.
  if (exec.contains(QLatin1Char(' '))) exec = QLatin1Char('"') + exec + QLatin1Char('"');
  // QSaveFile writes beside the target and replaces it only on commit, so a failed write leaves
  // any earlier file as it was.
  QSaveFile fichier(chemin);
  if (fichier.open(QIODevice::WriteOnly)) {
    QString texte = QStringLiteral("[D-BUS Service]\nName=") + QLatin1String(AUTOMATION_SERVICE) +
                    QStringLiteral("\nExec=") + exec + QStringLiteral(" -Embedding\n");
    fichier.write(texte.toUtf8());
    if (fichier.commit()) return true;
  }
  // The result of mkpath is not checked: a missing folder shows up as a failed open, reported here
  // with its reason.
  if (erreur)
    *erreur = RuntimeText(rtFileUnwritable, {chemin.toStdString(), fichier.errorString().toStdString()});
  return false;
}

bool RetirerServiceAutomation(std::string* erreur) {
  QFile fichier(QString::fromStdString(FichierServiceAutomation()));
  // A missing file counts as removed.
  if (!fichier.exists() || fichier.remove()) return true;
  if (erreur)
    *erreur = RuntimeText({"Impossible de supprimer le fichier \"%s\" : %s", "Cannot delete file \"%s\": %s"},
                          {fichier.fileName().toStdString(), fichier.errorString().toStdString()});
  return false;
}
