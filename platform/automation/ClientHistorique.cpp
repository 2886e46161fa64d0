#include "platform/automation/ClientHistorique.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>

#include "platform/automation/AppelsDBus.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "platform/win/Messages.h"

namespace {

const TAdressePair kHistorique{HISTORIQUE_SERVICE, HISTORIQUE_OBJET, HISTORIQUE_INTERFACE};
// How long a call that went unanswered is still waited for, unseen: its late
// answer shows the program runs again, and a poll's still brings its request.
constexpr int kVeilleMs = 60000;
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
  // The bus's own answer for a program that left it with the call still
  // unanswered: the call was most likely never handled, and a send is kept
  // as one that found nobody. (Our own time-outs are our timers; the bus
  // library's words for one of its own are other.)
  if (est("NoReply") && reponse.errorMessage().contains(QLatin1String("disconnected from message bus")))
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
  std::optional<TEnvoiHistorique> Envoi = std::nullopt;  // what a send hands over: kept when it cannot go
  bool Conserve = false;                  // the first kept send, going out
  unsigned Numero = 0;                    // tells its answer apart once out
};

const char* const kEnvoyer = "EnvoyerParametres";
const char* const kDemande = "DemandeConnexion";

QList<QVariant> Arguments(const TEnvoiHistorique& envoi) {
  return {VersQString(envoi.Adresse), VersQString(envoi.Texte), envoi.Mode};
}

TAppel AppelEnvoi(const TEnvoiHistorique& envoi, TFinBrute fin) {
  return {kEnvoyer, Arguments(envoi), "", std::move(fin), envoi};
}

// "mode "address" "text"" on one line.
std::optional<TEnvoiHistorique> LireEnvoi(std::string_view ligne) {
  const size_t blanc = ligne.find(' ');
  if (blanc == 0 || blanc > 9 || blanc == std::string_view::npos) return std::nullopt;
  const std::string_view mode = ligne.substr(0, blanc);
  if (!std::all_of(mode.begin(), mode.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  ligne.remove_prefix(blanc + 1);
  auto adresse = ReadQuotedText(ligne);
  if (!adresse || ligne.substr(adresse->second, 1) != " ") return std::nullopt;
  ligne.remove_prefix(adresse->second + 1);
  auto texte = ReadQuotedText(ligne);
  if (!texte || texte->second != ligne.size()) return std::nullopt;
  return TEnvoiHistorique{std::move(adresse->first), std::move(texte->first), std::stoi(std::string(mode))};
}

std::string EnvoisTexte(size_t n) { return std::to_string(n) + (n > 1 ? " envois" : " envoi"); }
std::string Accord(size_t n, const char* mot) { return std::string(mot) + (n > 1 ? "s" : ""); }

}  // namespace

EHistorique::EHistorique(TEchecHistorique nature, std::string methode, std::string detail)
    : Exception(Phrase(nature) + " (" + methode + ")"),
      Nature(nature),
      Methode(std::move(methode)),
      Detail(std::move(detail)) {}

std::string TexteEnvoisConserves(const std::vector<TEnvoiHistorique>& envois) {
  std::string texte;
  for (const TEnvoiHistorique& e : envois)
    texte += std::to_string(e.Mode) + " " + QuoteText(e.Adresse) + " " + QuoteText(e.Texte) + "\n";
  return texte;
}

std::optional<std::vector<TEnvoiHistorique>> LireEnvoisConserves(std::string_view texte) {
  std::vector<TEnvoiHistorique> envois;
  while (!texte.empty()) {
    const size_t fin = texte.find('\n');
    if (fin == std::string_view::npos) return std::nullopt;  // cut short
    std::optional<TEnvoiHistorique> envoi = LireEnvoi(texte.substr(0, fin));
    if (!envoi) return std::nullopt;
    envois.push_back(std::move(*envoi));
    texte.remove_prefix(fin + 1);
  }
  return envois;
}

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
  std::deque<TEnvoiHistorique> Conserves;  // oldest first
  std::string Fichier;
  TAvis Avis;
  size_t Remis = 0;  // kept sends handed over since they last began to go

  bool Retenir() const { return Muet || Absent; }

  // A call that cannot go now: a send while the program hangs or is gone; a
  // question while it hangs, but for a poll when no call to it is pending.
  bool Retenu(const TAppel& appel) const {
    if (appel.Envoi) return Retenir();
    return Muet && (EnCours || Veille || !File.empty() || std::string_view(appel.Methode) != kDemande);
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
    if (!Retenir() && !Conserves.empty()) {
      EnvoyerConserve();
      return;
    }
    size_t gardes = 0;
    std::deque<TAppel> file = std::move(File);
    File.clear();
    for (TAppel& appel : file) {
      if (Retenu(appel))
        gardes += Ecarter(std::move(appel));
      else
        File.push_back(std::move(appel));
    }
    if (gardes) Consigner(gardes);
    if (File.empty()) return;
    EnCours = true;
    Envoyer();
  }

  // Keeps a send (true) or fails a question at once; either end comes later.
  bool Ecarter(TAppel appel) {
    std::optional<EHistorique> echec;
    if (appel.Envoi)
      Conserves.push_back(*appel.Envoi);
    else
      echec = EHistorique(TEchecHistorique::SansReponse, appel.Methode,
                          "toujours sans réponse depuis un appel resté sans réponse");
    QMetaObject::invokeMethod(
        &Contexte, [this, fin = std::move(appel.Fin), echec] { Rappeler(fin, echec, {}); }, Qt::QueuedConnection);
    return appel.Envoi.has_value();
  }

  void EnvoyerConserve() {
    File.push_front(AppelEnvoi(Conserves.front(), nullptr));
    File.front().Conserve = true;
    EnCours = true;
    Envoyer();
  }

  void Envoyer() {
    TAppel& appel = File.front();
    appel.Numero = ++Compteur;
    const unsigned numero = appel.Numero;
    const int delai = Client.Delai;
    AppelerPairPlusTard(QDBusConnection::sessionBus(), kHistorique, appel.Methode, appel.Arguments,
                        std::max(delai, kVeilleMs), &Contexte,
                        [this, numero, delai](const QDBusMessage& reponse) { Reponse(numero, reponse, delai); });
    QTimer::singleShot(delai, &Contexte, [this, numero, delai] { TempsEcoule(numero, delai); });
  }

  bool Sorti(unsigned numero) const { return EnCours && File.front().Numero == numero; }

  void Reponse(unsigned numero, const QDBusMessage& reponse, int delai) {
    if (Sorti(numero)) {
      const TAppel& a = File.front();
      Finir(Echec(reponse, a.Methode, a.Signature, delai), reponse.arguments());
    } else if (Veille && Veille->Numero == numero) {
      Reveil(reponse);
    }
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
    std::optional<EHistorique> echec = Echec(reponse, appel.Methode, appel.Signature, kVeilleMs);
    Noter(echec);
    // A send the program left the bus without handling was not handed over:
    // kept, before those kept since.
    if (appel.Envoi && Absent) {
      Conserves.push_front(*appel.Envoi);
      Consigner(1);
    }
    Lancer();
    // A request the program handed over late is not lost.
    if (!echec && std::string_view(appel.Methode) == kDemande) Rappeler(appel.Fin, echec, reponse.arguments());
  }

  void Finir(std::optional<EHistorique> echec, const QList<QVariant>& valeurs) {
    TAppel appel = std::move(File.front());
    File.pop_front();
    EnCours = false;
    Noter(echec);
    if (appel.Conserve) {
      FinConserve(echec);
      Lancer();
      return;
    }
    // A send that found nobody never reached the program: kept.
    if (appel.Envoi && Absent) {
      Conserves.push_back(*appel.Envoi);
      Consigner(1);
      echec.reset();
    }
    // The next call goes out before this one's end is handled: a message box
    // that end opens holds nothing up.
    Lancer();
    Rappeler(appel.Fin, echec, valeurs);
  }

  // Whether the program answers, from a call's end: any answer, an error
  // included, proves it runs.
  void Noter(const std::optional<EHistorique>& echec) {
    Muet = echec && echec->Nature == TEchecHistorique::SansReponse;
    Absent = echec && echec->Nature == TEchecHistorique::Injoignable;
  }

  void FinConserve(const std::optional<EHistorique>& echec) {
    if (echec && echec->Nature == TEchecHistorique::Injoignable) {
      DireRemis();  // it stays first
      return;
    }
    if (echec && echec->Nature != TEchecHistorique::SansReponse)
      DireRefus(*echec);
    else
      ++Remis;
    Conserves.pop_front();
    Ecrire();
    if (Conserves.empty() || Retenir()) DireRemis();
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

  std::string Lieu() const { return Fichier.empty() ? " en mémoire seulement" : " dans \"" + Fichier + "\""; }

  void Consigner(size_t gardes) {
    Ecrire();
    Dire(EnvoisTexte(gardes) + " " + Accord(gardes, "conservé") + " pour le programme d'historique (" +
         std::to_string(Conserves.size()) + " en attente" + Lieu() + ")");
  }

  void DireRemis() {
    if (!Remis) return;
    std::string ligne = EnvoisTexte(Remis) + " " + Accord(Remis, "conservé") + " remis au programme d'historique";
    if (!Conserves.empty()) ligne += ", " + std::to_string(Conserves.size()) + " encore en attente";
    Remis = 0;
    Dire(ligne);
  }

  // The file holds what is kept now, whole.
  void Ecrire() {
    if (Fichier.empty() || (Conserves.empty() && !FileExists(Fichier))) return;
    try {
      ForceDirectories(ExtractFilePath(Fichier));
      WriteFileAtomic(Fichier, TexteEnvoisConserves({Conserves.begin(), Conserves.end()}));
    } catch (const EFileError& e) {
      Dire("Les envois conservés pour le programme d'historique n'ont pu être écrits dans \"" + Fichier +
           "\" : " + e.Reason());
      return;
    }
    // Nothing kept: no file left behind (an empty one that stays says the same).
    std::error_code sansSuite;
    if (Conserves.empty()) std::filesystem::remove(Fichier, sansSuite);
  }

  void Reprendre(const std::string& fichier) {
    Fichier = fichier;
    if (!FileExists(fichier)) return;
    std::string raison = "contenu illisible";
    std::optional<std::string> octets = ReadFileBytes(fichier, &raison);
    std::optional<std::vector<TEnvoiHistorique>> envois = octets ? LireEnvoisConserves(*octets) : std::nullopt;
    if (!envois) {
      MettreDeCote(raison);
      return;
    }
    Conserves.insert(Conserves.begin(), envois->begin(), envois->end());
    if (!envois->empty())
      Dire(EnvoisTexte(envois->size()) + " " + Accord(envois->size(), "conservé") +
           " pour le programme d'historique partent en premier");
  }

  // A file that is not a list of sends is left whole, under a name no other
  // file has (one set aside before stays); when it cannot be moved, what is
  // kept stays in memory.
  void MettreDeCote(const std::string& raison) {
    std::string aCote = Fichier + ".illisible";
    for (int n = 2; FileExists(aCote); ++n) aCote = Fichier + ".illisible." + std::to_string(n);
    std::error_code e;
    std::filesystem::rename(Fichier, aCote, e);
    Dire("Le fichier des envois conservés pour le programme d'historique \"" + Fichier + "\" est illisible (" +
         raison + ") : " + (e ? "il est laissé tel quel" : "il est mis de côté sous \"" + aCote + "\""));
    if (e) Fichier.clear();
  }

  void Terminer() {
    // Nothing more comes back: the calls out are dropped with their ends.
    qDeleteAll(Contexte.findChildren<QDBusPendingCallWatcher*>(Qt::FindDirectChildrenOnly));
    QCoreApplication::removePostedEvents(&Contexte);
    // A send out has reached the bus: handed over.
    std::vector<TEnvoiHistorique> envois;
    const bool conserveSorti = EnCours && File.front().Conserve;
    envois.assign(Conserves.begin() + (conserveSorti ? 1 : 0), Conserves.end());
    for (size_t i = EnCours ? 1 : 0; i < File.size(); ++i)
      if (File[i].Envoi) envois.push_back(*File[i].Envoi);
    File.clear();
    EnCours = false;
    Veille.reset();
    const size_t partis = Muet ? 0 : RemettreAvantDeQuitter(envois);
    Conserves.assign(envois.begin() + std::ptrdiff_t(partis), envois.end());
    Ecrire();
    if (!Conserves.empty())
      Dire(EnvoisTexte(Conserves.size()) + " " + Accord(Conserves.size(), "conservé") +
           " pour le programme d'historique" + Lieu() + " : " +
           (Conserves.size() > 1 ? "ils partiront" : "il partira") + " au prochain démarrage");
  }

  // Sends them in turn until one finds nobody, one goes unanswered or the
  // time-out of one call has passed; returns how many went.
  size_t RemettreAvantDeQuitter(const std::vector<TEnvoiHistorique>& envois) {
    if (envois.empty()) return 0;
    Dire("Envoi de " + EnvoisTexte(envois.size()) + " en attente au programme d'historique avant de quitter (au plus " +
         std::to_string(Client.Delai) + " ms)");
    QDeadlineTimer echeance(Client.Delai);
    size_t partis = 0;
    while (partis < envois.size() && !echeance.hasExpired()) {
      const int reste = int(std::max<qint64>(1, echeance.remainingTime()));
      QDBusMessage reponse =
          AppelerPairAttendre(QDBusConnection::sessionBus(), kHistorique, kEnvoyer, Arguments(envois[partis]), reste);
      std::optional<EHistorique> echec = Echec(reponse, kEnvoyer, "", reste);
      if (echec && echec->Nature == TEchecHistorique::Injoignable) break;
      ++partis;
      if (echec && echec->Nature == TEchecHistorique::SansReponse) break;
      if (echec) DireRefus(*echec);
    }
    if (partis) Dire(EnvoisTexte(partis) + " remis au programme d'historique");
    return partis;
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
  etat_->Ajouter(AppelEnvoi({adresse, texte, mode},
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
