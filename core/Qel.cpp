#include "Qel.h"

#include <algorithm>
#include <cstdio>

#include "core/Kalder.h"
#include "core/Modules.h"
#include "platform/rtl/Numbers.h"

const std::string TRAME_CODE_QEL = "#3847*";

namespace {

// The unit answers slowly, one tone at a time.
constexpr int32_t TIMEOUT1_QEL = 2000;
constexpr int32_t TIMEOUT2_QEL = 100;
// A wrong unit is being hung up: no keep-alive until then.
constexpr int32_t SILENCE_RACCROCHAGE = 1000000;

std::string Chiffres3(int valeur) {
  char texte[16];
  std::snprintf(texte, sizeof texte, "%.3d", valeur);
  return texte;
}

// Decimal digits only (tones other than digits are no number), or -1.
int Decimal(const std::string& texte) {
  if (texte.empty() || texte.size() > 6) return -1;
  int valeur = 0;
  for (char c : texte) {
    if (c < '0' || c > '9') return -1;
    valeur = valeur * 10 + (c - '0');
  }
  return valeur;
}

// A batch of tones that ends the unit's answer.
bool FinReponse(const std::string& donnees) { return !donnees.empty() && donnees.back() == '*'; }

}  // namespace

// ---------------------------------------------------------------------- TQel

TQel::TQel(TComponent* owner, TCustomNoeud* parent, const std::string& identification, int32_t adresse)
    : TNoeud(owner, parent, NomQel(identification), adresse), IdentiteUnite(identification.substr(0, 8)) {
  ClasseLecture = [](TComponent* o, TCustomNoeud* n, int32_t premier, int32_t dernier, TRequeteTerminee fin) {
    return new TRequeteLectureQel(o, n, premier, dernier, std::move(fin));
  };
  ClasseEcriture = [](TComponent* o, TCustomNoeud* n, int32_t premier, int32_t dernier, bool modifies,
                      TRequeteTerminee fin) {
    return new TRequeteEcritureQel(o, n, premier, dernier, modifies, std::move(fin));
  };
  // The modem node's own probe time-outs must not stretch the unit's.
  if (parent) parent->TimeOut1 = parent->TimeOut2 = 0;
  TimeOut1 = TIMEOUT1_QEL;
  TimeOut2 = TIMEOUT2_QEL;
}

TQel::~TQel() { delete Maintien; }

std::string TQel::NomQel(const std::string& identification) {
  std::string identite = identification.substr(0, 8);
  std::string version = identification.size() > 10 ? identification.substr(10, 4) : std::string();
  if (version.size() > 2) version.insert(2, ".");
  return "QEL " + version + " - " + identite;
}

int TQel::Registre(int32_t bit) { return bit == BIT_REGISTRE_255 ? 255 : bit / 8; }

void TQel::Initialiser() {
  TNoeud::Initialiser();
  TKalder* racine = Racine();
  if (racine && !racine->IdentiteAttendue.empty() && racine->IdentiteAttendue != IdentiteUnite) {
    // Another unit answered the number. It is dialled again once; a unit
    // met before in this series means the number leads nowhere else.
    auto& vues = racine->IdentitesVues;
    racine->Rappel = std::find(vues.begin(), vues.end(), IdentiteUnite) == vues.end();
    if (racine->Rappel) vues.push_back(IdentiteUnite);
    // The call is to be dropped, not used: the connection must never be
    // announced, and the unit gets neither the code nor a keep-alive.
    racine->Raccrocher();
    racine->SetDetectionsEnCours(999);
    Silence = SILENCE_RACCROCHAGE;
    return;
  }
  if (racine) racine->IdentiteAttendue.clear();
  AjouterRequete(new TRDQel(this));
  // Queued by the tick once the call has been quiet for a while.
  Maintien = new TRequeteLectureQel(this, this, 0, 0, nullptr);
}

bool TQel::Emettre(TCustomNoeud* source, const std::string& trame) {
  bool envoye = TNoeud::Emettre(source, trame);
  if (envoye) Silence = SILENCE_MS;
  return envoye;
}

void TQel::Tick(int ms) {
  TNoeud::Tick(ms);
  Silence = std::max(Silence - ms, -1);
  if (Silence < 0) RelancerMaintien(this, Maintien);
}

// -------------------------------------------------------- TRequeteLectureQel

void TRequeteLectureQel::FaireCommande() {
  NbOctetsAttendus = 1;
  Reponse.clear();
  SetCommande("#" + Chiffres3(TQel::Registre(BitCourant)) + "*");
}

bool TRequeteLectureQel::Recevoir(TCustomNoeud*, const std::string& donnees, int erreur) {
  if (erreur != 0) {
    Statut = TResultatRequete(erreur);
    Reponse.clear();
    return true;
  }
  RelancerDecompte();
  Reponse += donnees;
  if (!FinReponse(donnees)) return false;
  // "#", four digits, "*": the value is in the last three digits. Any other
  // count of digits is a tone lost or repeated on the way, never the value.
  std::string texte = Reponse;
  if (!texte.empty() && texte[0] == '#') texte.erase(0, 1);
  int valeur = texte.size() != 5 ? -1 : Decimal(texte.substr(1, 3));
  if (valeur < 0 || valeur > 255)
    Statut = reFormat;
  else
    ReponseDecodee = std::string(1, char(valeur));
  Reponse.clear();
  return true;
}

// ------------------------------------------------------- TRequeteEcritureQel

void TRequeteEcritureQel::FaireCommande() {
  NbOctetsAttendus = 0;
  Reponse.clear();
  int registre = TQel::Registre(BitCourant) % 256;
  SetCommande("#" + Chiffres3(registre) + "#" + Chiffres3(Valeur) + "*");
}

bool TRequeteEcritureQel::Recevoir(TCustomNoeud*, const std::string& donnees, int erreur) {
  if (erreur != 0) {
    Statut = TResultatRequete(erreur);
    return true;
  }
  // The unit repeats the value before its "*": only the end matters.
  RelancerDecompte();
  return FinReponse(donnees);
}

// -------------------------------------------------------------------- TRDQel

TRDQel::TRDQel(TQel* unite) : TRDetection(unite, TRAME_CODE_QEL, nullptr) { TimeOut1 = ATTENTE_MS; }

bool TRDQel::Recevoir(TCustomNoeud*, const std::string& donnees, int erreur) {
  if (erreur != 0) {
    Statut = TResultatRequete(erreur);
    Reponse.clear();  // a repeated code is answered in full again
    return true;
  }
  RelancerDecompte();
  Reponse += donnees;
  return Reponse.size() >= LONGUEUR_REPONSE;
}

bool TRDQel::Traiter(TCustomNoeud*) {
  // Whatever the unit said, the exchange is over: the unit either took the
  // code or will refuse the commands that follow.
  Etat = ETAT_TERMINE;
  delete this;
  return true;
}
