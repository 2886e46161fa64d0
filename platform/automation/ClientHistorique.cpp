#include "platform/automation/ClientHistorique.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "platform/automation/AppelsDBus.h"
#include "platform/rtl/Text.h"
#include "platform/win/Messages.h"

namespace {

const TAdressePair kHistorique{HISTORIQUE_SERVICE, HISTORIQUE_OBJET, HISTORIQUE_INTERFACE};
const TAdressePair kPing{HISTORIQUE_SERVICE, HISTORIQUE_OBJET, "org.freedesktop.DBus.Peer"};
// A ping is answered by the peer's bus library as soon as its loop runs:
// waiting longer says nothing more.
constexpr int kDelaiPingMs = 1000;
// How much of what the history program said a detail line keeps.
constexpr qsizetype kDetailMax = 200;

std::string Phrase(TEchecHistorique nature) {
  switch (nature) {
    case TEchecHistorique::SansReponse: return "Le programme d'historique ne répond pas";
    case TEchecHistorique::Erreur: return "Le programme d'historique a signalé une erreur";
    case TEchecHistorique::ReponseInattendue: return "Le programme d'historique a donné une réponse inattendue";
    case TEchecHistorique::Injoignable: return "Le programme d'historique est injoignable";
  }
  return {};
}

// The last line that says something: a peer's stack trace ends with what
// went wrong.
std::string DerniereLigne(const QString& texte) {
  const QStringList lignes = texte.trimmed().split(QLatin1Char('\n'));
  QString derniere = lignes.isEmpty() ? QString() : lignes.last().trimmed();
  if (derniere.size() > kDetailMax) derniere = derniere.left(kDetailMax) + QStringLiteral(" ...");
  return LigneLisible(derniere.toStdString());
}

std::optional<EHistorique> Echec(const QDBusMessage& reponse, const char* methode, const char* signature,
                                 int delaiMs) {
  if (reponse.type() != QDBusMessage::ErrorMessage) {
    if (reponse.signature() == QLatin1String(signature)) return std::nullopt;
    return EHistorique(TEchecHistorique::ReponseInattendue, methode,
                       "réponse (" + reponse.signature().toStdString() + ") au lieu de (" + signature + ")");
  }
  const QString nom = reponse.errorName();
  auto est = [&](const char* suffixe) { return nom == QStringLiteral("org.freedesktop.DBus.Error.") + QLatin1String(suffixe); };
  if (est("NoReply") || est("Timeout") || est("TimedOut"))
    return EHistorique(TEchecHistorique::SansReponse, methode, "aucune réponse en " + std::to_string(delaiMs) + " ms");
  if (est("ServiceUnknown") || est("NameHasNoOwner") || est("Disconnected") || est("NoServer"))
    return EHistorique(TEchecHistorique::Injoignable, methode,
                       std::string("personne ne tient le nom ") + HISTORIQUE_SERVICE + " sur le bus de session");
  return EHistorique(TEchecHistorique::Erreur, methode,
                     DerniereLigne(reponse.errorMessage().isEmpty() ? nom : reponse.errorMessage()));
}

using TFinBrute = std::function<void(const EHistorique* echec, const QList<QVariant>& valeurs)>;

struct TAppel {
  const char* Methode;
  QList<QVariant> Arguments;
  const char* Signature;  // of the reply
  TFinBrute Fin;
};

}  // namespace

EHistorique::EHistorique(TEchecHistorique nature, std::string methode, std::string detail)
    : Exception(Phrase(nature) + " (" + methode + ")"),
      Nature(nature),
      Methode(std::move(methode)),
      Detail(std::move(detail)) {}

struct TServeurHistorique::TEtat {
  explicit TEtat(TServeurHistorique& client) : Client(client) {}

  TServeurHistorique& Client;
  // Owns the calls out: they go, unanswered, with it.
  QObject Contexte;
  std::deque<TAppel> File;
  bool EnCours = false;
  bool Muet = false;

  void Ajouter(TAppel appel) {
    File.push_back(std::move(appel));
    Lancer();
  }

  void Lancer() {
    if (EnCours || File.empty()) return;
    EnCours = true;
    if (!Muet) {
      Envoyer();
      return;
    }
    AppelerPairPlusTard(QDBusConnection::sessionBus(), kPing, "Ping", {}, std::min(Client.Delai, kDelaiPingMs),
                        &Contexte, [this](const QDBusMessage& reponse) {
                          if (reponse.type() == QDBusMessage::ReplyMessage) {
                            Muet = false;
                            Envoyer();
                            return;
                          }
                          // Gone from the bus is said as such; else it is still mute.
                          std::optional<EHistorique> echec = Echec(reponse, File.front().Methode, "", kDelaiPingMs);
                          if (!echec || echec->Nature != TEchecHistorique::Injoignable)
                            echec = EHistorique(TEchecHistorique::SansReponse, File.front().Methode,
                                                "toujours sans réponse depuis un appel resté sans réponse");
                          Finir(std::move(echec), {});
                        });
  }

  void Envoyer() {
    const TAppel& appel = File.front();
    const int delai = Client.Delai;
    AppelerPairPlusTard(QDBusConnection::sessionBus(), kHistorique, appel.Methode, appel.Arguments, delai, &Contexte,
                        [this, delai](const QDBusMessage& reponse) {
                          const TAppel& a = File.front();
                          Finir(Echec(reponse, a.Methode, a.Signature, delai), reponse.arguments());
                        });
  }

  void Finir(std::optional<EHistorique> echec, const QList<QVariant>& valeurs) {
    TAppel appel = std::move(File.front());
    File.pop_front();
    EnCours = false;
    if (!echec || echec->Nature == TEchecHistorique::Erreur || echec->Nature == TEchecHistorique::ReponseInattendue)
      Muet = false;
    else if (echec->Nature == TEchecHistorique::SansReponse)
      Muet = true;
    // The next call goes out before this one's end is handled: a message box
    // that end opens holds nothing up.
    Lancer();
    if (!appel.Fin) return;
    try {
      appel.Fin(echec ? &*echec : nullptr, valeurs);
    } catch (...) {
      // Never through the bus library's dispatch.
      ReportCurrentException();
    }
  }
};

TServeurHistorique::TServeurHistorique() : etat_(std::make_unique<TEtat>(*this)) {}

TServeurHistorique::~TServeurHistorique() = default;

std::unique_ptr<TServeurHistorique> TServeurHistorique::Creer() {
  if (!PairJoignable(QDBusConnection::sessionBus(), HISTORIQUE_SERVICE)) return nullptr;
  return std::unique_ptr<TServeurHistorique>(new TServeurHistorique);
}

bool TServeurHistorique::Muet() const { return etat_->Muet; }

bool TServeurHistorique::Occupe() const { return !etat_->File.empty(); }

void TServeurHistorique::EnvoyerParametres(const std::string& adresse, const std::string& texte, int mode, TFin fin) {
  etat_->Ajouter({"EnvoyerParametres", {VersQString(adresse), VersQString(texte), mode}, "",
                  [fin = std::move(fin)](const EHistorique* echec, const QList<QVariant>&) {
                    if (fin) fin(echec);
                  }});
}

void TServeurHistorique::RecupererParametres(const std::string& adresse, int mode, TFinTexte fin) {
  etat_->Ajouter({"RecupererParametres", {VersQString(adresse), mode}, "s",
                  [fin = std::move(fin)](const EHistorique* echec, const QList<QVariant>& v) {
                    fin(echec, echec ? std::string() : v[0].toString().toStdString());
                  }});
}

void TServeurHistorique::DemandeConnexion(TFinDemande fin) {
  etat_->Ajouter({"DemandeConnexion", {}, "si", [fin = std::move(fin)](const EHistorique* echec, const QList<QVariant>& v) {
                    fin(echec, echec ? std::string() : v[0].toString().toStdString(), echec ? 0 : v[1].toInt());
                  }});
}

void TServeurHistorique::OuvrirHistorique(const std::string& adresse, int reserve, TFin fin) {
  etat_->Ajouter({"OuvrirHistorique", {VersQString(adresse), reserve}, "",
                  [fin = std::move(fin)](const EHistorique* echec, const QList<QVariant>&) {
                    if (fin) fin(echec);
                  }});
}

void TServeurHistorique::NombreEnAttente(const std::string& adresse, int reserve, TFinNombre fin) {
  etat_->Ajouter({"NombreEnAttente", {VersQString(adresse), reserve}, "i",
                  [fin = std::move(fin)](const EHistorique* echec, const QList<QVariant>& v) {
                    fin(echec, echec ? 0 : v[0].toInt());
                  }});
}
