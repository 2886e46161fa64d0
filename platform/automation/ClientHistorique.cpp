#include "platform/automation/ClientHistorique.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>

#include "platform/automation/AppelsDBus.h"
#include "platform/rtl/Text.h"
#include "platform/win/Messages.h"

namespace {

const TAdressePair kHistorique{HISTORIQUE_SERVICE, HISTORIQUE_OBJET, HISTORIQUE_INTERFACE};
// How long a question that went unanswered is still waited for, unseen: its
// late answer shows the program runs again, and a poll's still brings its
// request. A send's answer is waited for as long as the client lives: only
// that answer takes it out of the file of kept sends.
constexpr int kVeilleMs = 60000;
constexpr int kSansFin = std::numeric_limits<int>::max();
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

// `avantDelai`: the answer came before the time-out the bus library was
// given, so an error it brings was sent by the bus, not made up by the
// library when that time-out passed.
std::optional<EHistorique> Echec(const QDBusMessage& reponse, const char* methode, const char* signature,
                                 int delaiMs, bool avantDelai) {
  if (reponse.type() != QDBusMessage::ErrorMessage) {
    if (reponse.signature() == QLatin1String(signature)) return std::nullopt;
    return EHistorique(TEchecHistorique::ReponseInattendue, methode,
                       "réponse (" + reponse.signature().toStdString() + ") au lieu de (" + signature + ")");
  }
  const QString nom = reponse.errorName();
  auto est = [&](const char* suffixe) { return nom == QStringLiteral("org.freedesktop.DBus.Error.") + QLatin1String(suffixe); };
  // The bus's own answer for a program that left it with the call still
  // unanswered (each bus daemon words it its own way): the call was most
  // likely never handled, and a send goes again once the program is back.
  if (est("NoReply") && avantDelai)
    return EHistorique(TEchecHistorique::Injoignable, methode,
                       std::string("le programme d'historique a quitté le bus sans répondre"));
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
  unsigned Envoi = 0;     // a send: its number among the kept ones (0: a question)
  bool Conserve = false;  // a send kept waiting before it went
  unsigned Numero = 0;    // tells its answer apart once out
  // Once out: the call, and how long the bus library waits for it.
  QDBusPendingCall Attente = QDBusPendingCall::fromError(QDBusError());
  QElapsedTimer Depuis = {};
  int DelaiBus = 0;
  // The bus library's own time-out may come a little early (a coarse timer).
  bool AvantDelai(qint64 ecoule) const { return ecoule < qint64(DelaiBus) * 9 / 10; }
};

// A send not yet answered: on disk, waiting or out.
struct TConserve {
  unsigned Numero;
  TEnvoiHistorique Envoi;
  bool EnFile = false;  // queued or out; else waiting for the program
};

const char* const kEnvoyer = "EnvoyerParametres";
const char* const kDemande = "DemandeConnexion";

QList<QVariant> Arguments(const TEnvoiHistorique& envoi) {
  return {VersQString(envoi.Adresse), VersQString(envoi.Texte), envoi.Mode};
}

TAppel AppelEnvoi(const TConserve& envoi, TFinBrute fin) {
  return {kEnvoyer, Arguments(envoi.Envoi), "", std::move(fin), envoi.Numero};
}

// What the end of a send means for it.
enum class TSuite { Repondu, Parti, Attendu };
TSuite Suite(const std::optional<EHistorique>& echec) {
  if (!echec || echec->Nature == TEchecHistorique::Erreur || echec->Nature == TEchecHistorique::ReponseInattendue)
    return TSuite::Repondu;  // an error is an answer: the program had it
  return echec->Nature == TEchecHistorique::Injoignable ? TSuite::Parti : TSuite::Attendu;
}

std::string EnvoisTexte(size_t n) { return std::to_string(n) + (n > 1 ? " envois" : " envoi"); }
std::string Accord(size_t n, const char* mot) { return std::string(mot) + (n > 1 ? "s" : ""); }

}  // namespace

EHistorique::EHistorique(TEchecHistorique nature, std::string methode, std::string detail)
    : Exception(Phrase(nature) + " (" + methode + ")"),
      Nature(nature),
      Methode(std::move(methode)),
      Detail(std::move(detail)) {}

struct TServeurHistorique::TEtat {
  explicit TEtat(TServeurHistorique& client) : Client(client) {}

  TServeurHistorique& Client;
  // Owns the calls out and the ends still to call back: they go, unanswered,
  // with it.
  QObject Contexte;
  std::deque<TAppel> File;  // the first one is out when EnCours
  bool EnCours = false;
  std::optional<TAppel> Veille;  // the call that went unanswered, still waited for
  unsigned Compteur = 0;
  bool Muet = false;    // a call went unanswered; no call answered since
  bool Absent = false;  // a call found nobody on the bus; no call answered since
  std::deque<TConserve> Conserves;  // oldest first
  unsigned Envois = 0;
  std::unique_ptr<TEnvoisConserves> Disque;
  TAvis Avis;
  size_t Remis = 0;  // kept sends handed over since they last began to go

  bool Retenir() const { return Muet || Absent; }

  // A call that cannot go now: a send while the program hangs or is gone; a
  // question while it hangs, but for a poll when no call to it is pending.
  bool Retenu(const TAppel& appel) const {
    if (appel.Envoi) return Retenir();
    return Muet && (EnCours || Veille || !File.empty() || std::string_view(appel.Methode) != kDemande);
  }

  // On disk before it goes.
  const TConserve& Garder(TEnvoiHistorique envoi) {
    Conserves.push_back({++Envois, std::move(envoi), true});
    Ecrire();
    return Conserves.back();
  }

  TConserve* Entree(unsigned numero) {
    auto i = std::find_if(Conserves.begin(), Conserves.end(), [&](const TConserve& c) { return c.Numero == numero; });
    return i == Conserves.end() ? nullptr : &*i;
  }

  // Answered: it leaves the file.
  void Oublier(unsigned numero) {
    std::erase_if(Conserves, [&](const TConserve& c) { return c.Numero == numero; });
    Ecrire();
  }

  // It goes again once the program answers.
  void Attendre(unsigned numero) {
    if (TConserve* c = Entree(numero)) c->EnFile = false;
  }

  size_t EnAttente() const {
    return size_t(std::count_if(Conserves.begin(), Conserves.end(), [](const TConserve& c) { return !c.EnFile; }));
  }

  void Ajouter(TAppel appel) {
    if (Retenu(appel)) {
      if (Ecarter(std::move(appel))) Consigner(1);
      return;
    }
    File.push_back(std::move(appel));
    Lancer();
  }

  void Lancer() {
    if (EnCours) return;
    // The sends that waited go first, in order.
    if (!Retenir()) {
      std::deque<TAppel> attendus;
      for (TConserve& c : Conserves)
        if (!c.EnFile) {
          c.EnFile = true;
          attendus.push_back(AppelEnvoi(c, nullptr));
          attendus.back().Conserve = true;
        }
      File.insert(File.begin(), std::make_move_iterator(attendus.begin()), std::make_move_iterator(attendus.end()));
    }
    size_t gardes = 0;
    std::deque<TAppel> file = std::move(File);
    File.clear();
    for (TAppel& appel : file) {
      if (!Retenu(appel))
        File.push_back(std::move(appel));
      else if (const bool conserve = appel.Conserve; Ecarter(std::move(appel)) && !conserve)
        ++gardes;
    }
    if (gardes) Consigner(gardes);
    if (File.empty()) return;
    EnCours = true;
    Envoyer();
  }

  // Keeps a send waiting (true) or fails a question at once; either end
  // comes later.
  bool Ecarter(TAppel appel) {
    std::optional<EHistorique> echec;
    if (appel.Envoi)
      Attendre(appel.Envoi);
    else
      echec = EHistorique(TEchecHistorique::SansReponse, appel.Methode,
                          "toujours sans réponse depuis un appel resté sans réponse");
    QMetaObject::invokeMethod(
        &Contexte, [this, fin = std::move(appel.Fin), echec] { Rappeler(fin, echec, {}); }, Qt::QueuedConnection);
    return appel.Envoi != 0;
  }

  void Envoyer() {
    TAppel& appel = File.front();
    appel.Numero = ++Compteur;
    const unsigned numero = appel.Numero;
    const int delai = Client.Delai;
    appel.DelaiBus = appel.Envoi ? kSansFin : std::max(delai, kVeilleMs);
    appel.Depuis.start();
    appel.Attente = AppelerPairPlusTard(QDBusConnection::sessionBus(), kHistorique, appel.Methode, appel.Arguments,
                                        appel.DelaiBus, &Contexte,
                                        [this, numero, delai](const QDBusMessage& r) { Reponse(numero, r, delai); });
    QTimer::singleShot(delai, &Contexte, [this, numero, delai] { TempsEcoule(numero, delai); });
  }

  bool Sorti(unsigned numero) const { return EnCours && File.front().Numero == numero; }

  static std::optional<EHistorique> EchecDe(const TAppel& appel, const QDBusMessage& reponse, int delai) {
    return Echec(reponse, appel.Methode, appel.Signature, delai, appel.AvantDelai(appel.Depuis.elapsed()));
  }

  void Reponse(unsigned numero, const QDBusMessage& reponse, int delai) {
    if (Sorti(numero))
      Finir(EchecDe(File.front(), reponse, delai), reponse.arguments());
    else if (Veille && Veille->Numero == numero)
      Reveil(reponse);
  }

  // Its caller waits no longer; the program counts as hung, and the call
  // is still waited for, unseen.
  void TempsEcoule(unsigned numero, int delai) {
    if (!Sorti(numero)) return;
    Veille = File.front();
    Finir(EHistorique(TEchecHistorique::SansReponse, Veille->Methode,
                      "aucune réponse en " + std::to_string(delai) + " ms"),
          {});
  }

  // The late end of the call that went unanswered.
  void Reveil(const QDBusMessage& reponse) {
    TAppel appel = std::move(*Veille);
    Veille.reset();
    std::optional<EHistorique> echec = EchecDe(appel, reponse, kVeilleMs);
    Noter(echec);
    if (appel.Envoi) FinEnvoi(appel, echec);
    Lancer();
    // A request the program handed over late is not lost.
    if (!echec && std::string_view(appel.Methode) == kDemande) Rappeler(appel.Fin, echec, reponse.arguments());
  }

  void Finir(std::optional<EHistorique> echec, const QList<QVariant>& valeurs) {
    TAppel appel = std::move(File.front());
    File.pop_front();
    EnCours = false;
    Noter(echec);
    // A send that found nobody never reached the program: kept, not failed.
    if (appel.Envoi && FinEnvoi(appel, echec) == TSuite::Parti) echec.reset();
    // The next call goes out before this one's end is handled: a message box
    // that end opens holds nothing up.
    Lancer();
    if (!appel.Conserve) Rappeler(appel.Fin, echec, valeurs);
  }

  // Answered, it leaves the file; gone with the program, it waits to go
  // again; unanswered, it stays out, awaited.
  TSuite FinEnvoi(const TAppel& appel, const std::optional<EHistorique>& echec) {
    const TSuite suite = Suite(echec);
    if (suite == TSuite::Repondu) {
      Oublier(appel.Envoi);
      if (appel.Conserve && echec) DireRefus(*echec);
      if (appel.Conserve && !echec) ++Remis;
      if (appel.Conserve && (Retenir() || std::none_of(File.begin(), File.end(), [](const TAppel& a) {
                               return a.Conserve;
                             })))
        DireRemis();
    } else if (suite == TSuite::Parti) {
      Attendre(appel.Envoi);
      if (appel.Conserve)
        DireRemis();
      else
        Consigner(1);
    }
    return suite;
  }

  // Whether the program answers, from a call's end: any answer, an error
  // included, proves it runs.
  void Noter(const std::optional<EHistorique>& echec) {
    Muet = echec && echec->Nature == TEchecHistorique::SansReponse;
    Absent = echec && echec->Nature == TEchecHistorique::Injoignable;
  }

  void Rappeler(const TFinBrute& fin, const std::optional<EHistorique>& echec, const QList<QVariant>& valeurs) {
    if (!fin) return;
    try {
      fin(echec ? &*echec : nullptr, valeurs);
    } catch (...) {
      // Never through the bus library's dispatch.
      ReportCurrentException();
    }
  }

  void Dire(const std::string& ligne) {
    if (Avis) Avis(ligne);
  }

  // A send the program answered with an error: told, not kept.
  void DireRefus(const EHistorique& echec) { Dire(echec.Message() + " : " + echec.Detail); }

  std::string Lieu() const {
    return !Disque || Disque->Fichier().empty() ? " en mémoire seulement" : " dans \"" + Disque->Fichier() + "\"";
  }

  void Consigner(size_t gardes) {
    Dire(EnvoisTexte(gardes) + " " + Accord(gardes, "conservé") + " pour le programme d'historique (" +
         std::to_string(EnAttente()) + " en attente" + Lieu() + ")");
  }

  void DireRemis() {
    if (!Remis) return;
    std::string ligne = EnvoisTexte(Remis) + " " + Accord(Remis, "conservé") + " remis au programme d'historique";
    if (EnAttente()) ligne += ", " + std::to_string(EnAttente()) + " encore en attente";
    Remis = 0;
    Dire(ligne);
  }

  // The file holds what is not yet answered, whole.
  void Ecrire() {
    if (!Disque) return;
    std::vector<TEnvoiHistorique> envois;
    for (const TConserve& c : Conserves) envois.push_back(c.Envoi);
    Disque->Ecrire(envois);
  }

  void Reprendre(const std::string& fichier) {
    Disque = std::make_unique<TEnvoisConserves>(fichier, [this](const std::string& l) { Dire(l); });
    std::vector<TEnvoiHistorique> envois = Disque->Lire();
    std::deque<TConserve> repris;
    for (TEnvoiHistorique& e : envois) repris.push_back({++Envois, std::move(e), false});
    Conserves.insert(Conserves.begin(), repris.begin(), repris.end());
    Ecrire();
    if (!envois.empty())
      Dire(EnvoisTexte(envois.size()) + " " + Accord(envois.size(), "conservé") + " pour le programme d'historique " +
           (envois.size() > 1 ? "partent" : "part") + " en premier");
  }

  void Terminer() {
    // With sends to hand over, the call out (or still awaited) may yet be
    // answered; nothing goes into a program that has not answered it in time.
    QDeadlineTimer echeance(Muet ? 0 : Client.Delai);
    TAppel* sorti = EnCours ? &File.front() : Veille ? &*Veille : nullptr;
    const bool libre = !sorti || Conserves.empty() || AttendreReponse(*sorti, echeance);
    // Nothing more comes back: the calls out are dropped with their ends.
    qDeleteAll(Contexte.findChildren<QDBusPendingCallWatcher*>(Qt::FindDirectChildrenOnly));
    QCoreApplication::removePostedEvents(&Contexte);
    std::vector<unsigned> envois;
    for (const TConserve& c : Conserves)
      if (!sorti || c.Numero != sorti->Envoi) envois.push_back(c.Numero);
    File.clear();
    EnCours = false;
    Veille.reset();
    if (libre && !Muet) RemettreAvantDeQuitter(envois, echeance);
    if (!Conserves.empty())
      Dire(EnvoisTexte(Conserves.size()) + " " + Accord(Conserves.size(), "conservé") +
           " pour le programme d'historique" + Lieu() + " : " +
           (Conserves.size() > 1 ? "ils partiront" : "il partira") + " au prochain démarrage");
  }

  // Waits for the answer to a call out until the deadline, without running
  // the event loop (the bus library's thread takes the answer in); a send
  // answered leaves the file. False when the program has not answered.
  bool AttendreReponse(TAppel& appel, const QDeadlineTimer& echeance) {
    while (!appel.Attente.isFinished() && !echeance.hasExpired()) QThread::msleep(2);
    if (!appel.Attente.isFinished()) return false;
    const std::optional<EHistorique> echec = EchecDe(appel, appel.Attente.reply(), Client.Delai);
    if (appel.Envoi && Suite(echec) == TSuite::Repondu) {
      if (echec) DireRefus(*echec);
      Oublier(appel.Envoi);
    }
    return Suite(echec) != TSuite::Attendu;
  }

  // Sends them in turn until one finds nobody, one goes unanswered or the
  // deadline has passed; each one answered leaves the file.
  void RemettreAvantDeQuitter(const std::vector<unsigned>& envois, const QDeadlineTimer& echeance) {
    if (envois.empty()) return;
    Dire("Envoi de " + EnvoisTexte(envois.size()) + " en attente au programme d'historique avant de quitter (au plus " +
         std::to_string(Client.Delai) + " ms)");
    size_t partis = 0;
    for (unsigned numero : envois) {
      if (echeance.hasExpired()) break;
      const TConserve* c = Entree(numero);
      const int reste = int(std::max<qint64>(1, echeance.remainingTime()));
      QElapsedTimer depuis;
      depuis.start();
      QDBusMessage reponse =
          AppelerPairAttendre(QDBusConnection::sessionBus(), kHistorique, kEnvoyer, Arguments(c->Envoi), reste);
      std::optional<EHistorique> echec = Echec(reponse, kEnvoyer, "", reste, depuis.elapsed() < qint64(reste) * 9 / 10);
      if (Suite(echec) != TSuite::Repondu) break;
      if (echec) DireRefus(*echec);
      Oublier(numero);
      ++partis;
    }
    if (partis) Dire(EnvoisTexte(partis) + " remis au programme d'historique");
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

int TServeurHistorique::Conserves() const { return int(etat_->Conserves.size()); }

void TServeurHistorique::Conserver(const std::string& fichier, TAvis avis) {
  etat_->Avis = std::move(avis);
  etat_->Reprendre(fichier);
  etat_->Lancer();
}

void TServeurHistorique::Terminer() { etat_->Terminer(); }

void TServeurHistorique::EnvoyerParametres(const std::string& adresse, const std::string& texte, int mode, TFin fin) {
  etat_->Ajouter(AppelEnvoi(etat_->Garder({adresse, texte, mode}),
                            [fin = std::move(fin)](const EHistorique* echec, const QList<QVariant>&) {
                              if (fin) fin(echec);
                            }));
}

void TServeurHistorique::RecupererParametres(const std::string& adresse, int mode, TFinTexte fin) {
  etat_->Ajouter({"RecupererParametres", {VersQString(adresse), mode}, "s",
                  [fin = std::move(fin)](const EHistorique* echec, const QList<QVariant>& v) {
                    fin(echec, echec ? std::string() : v[0].toString().toStdString());
                  }});
}

void TServeurHistorique::DemandeConnexion(TFinDemande fin) {
  etat_->Ajouter({kDemande, {}, "si", [fin = std::move(fin)](const EHistorique* echec, const QList<QVariant>& v) {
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
