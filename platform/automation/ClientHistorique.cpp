#include "platform/automation/ClientHistorique.h"

#include "platform/automation/AppelsDBus.h"

namespace {

const TAdressePair kHistorique{HISTORIQUE_SERVICE, HISTORIQUE_OBJET, HISTORIQUE_INTERFACE};

QString Texte(const std::string& s) { return VersQString(s); }

QList<QVariant> Appeler(int delai, const char* methode, const QList<QVariant>& arguments,
                        const char* signatureReponse) {
  std::string erreur;
  QList<QVariant> reponse = AppelerPair(QDBusConnection::sessionBus(), kHistorique, methode, arguments, delai, erreur);
  if (!erreur.empty()) throw EHistorique("Historique: " + erreur);
  // A server that answers with other types than the interface says is as
  // good as no answer: nothing of it is taken.
  const QString attendue = QLatin1String(signatureReponse);
  bool conforme = reponse.size() == attendue.size();
  for (int i = 0; conforme && i < reponse.size(); ++i)
    conforme = attendue[i] == QLatin1Char('s') ? reponse[i].userType() == QMetaType::QString
                                               : reponse[i].userType() == QMetaType::Int;
  if (!conforme) throw EHistorique(std::string("Historique: ") + methode + ": unexpected reply");
  return reponse;
}

}  // namespace

std::unique_ptr<TServeurHistorique> TServeurHistorique::Creer() {
  if (!PairJoignable(QDBusConnection::sessionBus(), HISTORIQUE_SERVICE)) return nullptr;
  return std::unique_ptr<TServeurHistorique>(new TServeurHistorique);
}

void TServeurHistorique::EnvoyerParametres(const std::string& adresse, const std::string& texte, int mode) {
  Appeler(Delai, "EnvoyerParametres", {Texte(adresse), Texte(texte), mode}, "");
}

std::string TServeurHistorique::RecupererParametres(const std::string& adresse, int mode) {
  return Appeler(Delai, "RecupererParametres", {Texte(adresse), mode}, "s")[0].toString().toStdString();
}

void TServeurHistorique::DemandeConnexion(std::string& numero, int& mode) {
  QList<QVariant> r = Appeler(Delai, "DemandeConnexion", {}, "si");
  numero = r[0].toString().toStdString();
  mode = r[1].toInt();
}

void TServeurHistorique::OuvrirHistorique(const std::string& adresse, int reserve) {
  Appeler(Delai, "OuvrirHistorique", {Texte(adresse), reserve}, "");
}

int TServeurHistorique::NombreEnAttente(const std::string& adresse, int reserve) {
  return Appeler(Delai, "NombreEnAttente", {Texte(adresse), reserve}, "i")[0].toInt();
}
