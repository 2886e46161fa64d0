#include "supervision/SuperviseurCans.h"

#include <algorithm>

#include "core/Lorim.h"
#include "platform/win/Timers.h"

// -------------------------------------------------------------- TAscenseurCan

TAscenseurCan::TAscenseurCan(TSuperviseurCan* superviseur, int numero, bool unSeul)
    : TAscenseurSerie(superviseur, nullptr, numero), SuperviseurCan(superviseur), UnSeul(unSeul) {}

void TAscenseurCan::SetOptions(uint32_t bits) { OptionsAsc = bits & ~oaEtat; }

bool TAscenseurCan::Configurer(const TTrameSupervision& trame) {
  TTypeCan type = TypeConfigurationCan(trame, UnSeul);
  if (type == tcFeux0 || type == tcFeux32) {
    Feux(trame);
    return false;
  }
  if (type != tcServi && type != tcMontee && type != tcDescente) return false;
  TramesConfig[size_t(type - tcServi)] = trame.Donnees;
  if (std::any_of(TramesConfig.begin(), TramesConfig.end(), [](const std::string& t) { return t.empty(); }))
    return false;
  Configure = true;
  AppliquerConfiguration(ConfigurationCan(TramesConfig[0], TramesConfig[1], TramesConfig[2], UnSeul, AdresseCan));
  return true;
}

void TAscenseurCan::Feux(const TTrameSupervision& trame) {
  if (!(OptionsAsc & oaFeux)) return;
  TEtatAscenseur etat = Etat;
  size_t debut = TypeConfigurationCan(trame, UnSeul) == tcFeux32 ? 4 : 0;
  etat.Feux.Octets.resize(std::max(etat.Feux.Octets.size(), debut + 4), '\0');
  for (size_t i = 0; i < 4; ++i) etat.Feux.Octets[debut + i] = trame.Donnees[i];
  UnEtageEnFeu = UnEtageParmi(etat.Feux, NbEtages);
  FeuxLus = true;
  Dessiner(etat);
}

bool TAscenseurCan::PalierGroupe(const TTrameSupervision& trame, TTypeCan type) {
  bool montee = type == tcGroupeMonteeOu || type == tcGroupeMonteeEt;
  bool ou = type == tcGroupeMonteeOu || type == tcGroupeDescenteOu;
  TEnsembleEtages a, b;
  if (DeuxFaces) SeparerCan(trame.Donnees, a, b);
  else a = EnsembleCan(trame.Donnees);
  TEtatAscenseur etat = Etat;
  TEnsembleEtages& cibleA = montee ? etat.PalierMonteeA : etat.PalierDescenteA;
  TEnsembleEtages& cibleB = montee ? etat.PalierMonteeB : etat.PalierDescenteB;
  cibleA = ou ? Ou(cibleA, a) : Et(cibleA, a);
  cibleB = ou ? Ou(cibleB, b) : Et(cibleB, b);
  if (etat == Etat) return false;
  Dessiner(etat);
  return true;
}

void TAscenseurCan::DecoderTrame(const TTrameSupervision& trame) {
  if (!Superviseur->Affiche()) return;
  if (SuperviseurCan->OnTrameDecodee) SuperviseurCan->OnTrameDecodee(this);
  TTypeCan type = TypeTrameCan(trame, UnSeul);
  const std::string& d = trame.Donnees;
  TEtatAscenseur etat = Etat;
  bool paliers = false;
  switch (type) {
    case tcFeux0:
    case tcFeux32:
      Feux(trame);
      return;
    case tcEtat: {
      uint32_t avant = etat.Defaut;
      DecoderEtatCan(d, UnSeul, (OptionsAsc & oaFeux) && !FeuxLus, UnEtageEnFeu, etat);
      NoterDefaut(avant, etat.Defaut);
      break;
    }
    case tcCabine:
      if (DeuxFaces) SeparerCan(d, etat.AppelsCabineA, etat.AppelsCabineB);
      else etat.AppelsCabineA = EnsembleCan(d);
      AppelsA = AppelsB = {};
      break;
    case tcPalierMontee:
    case tcPalierDescente: {
      bool montee = type == tcPalierMontee;
      TEnsembleEtages& a = montee ? etat.PalierMonteeA : etat.PalierDescenteA;
      TEnsembleEtages& b = montee ? etat.PalierMonteeB : etat.PalierDescenteB;
      if (DeuxFaces) SeparerCan(d, a, b);
      else a = EnsembleCan(d);
      paliers = !(etat == Etat);
      break;
    }
    case tcGroupeMonteeOu:
    case tcGroupeDescenteOu:
    case tcGroupeMonteeEt:
    case tcGroupeDescenteEt: {
      bool change = false;
      if (!Groupe) return;
      for (TAscenseur* a : Groupe->Ascenseurs)
        if (auto* c = dynamic_cast<TAscenseurCan*>(a)) change = c->PalierGroupe(trame, type) || change;
      if (change) Groupe->AfficherPaliers();
      return;
    }
    case tcMasque4:
    case tcMasque5: {
      TEnsembleEtages& a = type == tcMasque4 ? etat.Masque4A : etat.Masque5A;
      TEnsembleEtages& b = type == tcMasque4 ? etat.Masque4B : etat.Masque5B;
      if (DeuxFaces) SeparerCan(d, a, b);
      else a = EnsembleCan(d);
      break;
    }
    default:
      return;
  }
  Dessiner(etat);
  if (paliers && Groupe) Groupe->AfficherPaliers();
}

void TAscenseurCan::EnvoyerAppel(bool coteA, int etage) {
  if (Etat.Mode == maPompier) return;
  SuperviseurCan->Envoyer(TexteAppelCabineCan(AdresseCan, UnSeul, coteA, etage));
}

std::string TAscenseurCan::PalierAvec(bool montee, bool coteA, int etage) const {
  TEnsembleEtages a = montee ? Etat.PalierMonteeA : Etat.PalierDescenteA;
  TEnsembleEtages b = montee ? Etat.PalierMonteeB : Etat.PalierDescenteB;
  if (coteA) MettreEtage(a, etage, true);
  else if (DeuxFaces) MettreEtage(b, etage, true);
  if (DeuxFaces) return FusionnerCan(a, b);
  std::string octets = a.Octets;
  octets.resize(8, '\0');
  return octets;
}

// ------------------------------------------------------------ TSuperviseurCan

TSuperviseurCan::TSuperviseurCan(TComponent* owner) : TSuperviseurSerie(owner) {
  Timer = new TTimer(this);
  Timer->SetEnabled(false);
  Timer->SetInterval(1000);
  Timer->SetOnTimer([this](TComponent*) { SurTimer(); });
}

TSuperviseurCan::~TSuperviseurCan() { Detacher(); }

void TSuperviseurCan::Detacher() {
  if (Lorim) Lorim->Abonner(0, this, nullptr);
  Lorim = nullptr;
  Lien = nullptr;
}

void TSuperviseurCan::Attacher(TCustomNoeud* lien) {
  Lien = lien;
  Lorim = dynamic_cast<TLorim*>(lien);
  if (Lorim) {
    LireDefauts(lien);
    Lorim->Abonner(Evenements({evTrameCan}), this,
                   [this](TCustomNoeud* source, TEvenementNoeud evenement, const std::string& texte) {
                     RecevoirTrame(source, evenement, texte);
                   });
    Lorim->SetFluxCan(true);
    UnSeul = Lorim->Trame010;
    Timer->SetEnabled(true);
  }
  AutoCreation = true;
  Maintien = 5;
}

void TSuperviseurCan::RecevoirTrame(TCustomNoeud*, TEvenementNoeud evenement, const std::string& texte) {
  Maintien = 5;
  if (evenement != evTrameCan || texte.size() != LONGUEUR_TEXTE_CAN) return;
  TTrameSupervision trame;
  if (!LireTexteCan(texte, trame)) {
    ++TramesRejetees;
    return;
  }
  int slot = SlotCan(trame, UnSeul);
  TAscenseurCan*& ascenseur = Emplacements[size_t(slot)];
  if (!ascenseur) {
    if (!AutoCreation) return;
    ascenseur = new TAscenseurCan(this, slot, UnSeul);
    ascenseur->SetOptions(Options() & opFeux ? oaFeux : 0);
    // The frame that makes the lift is one of its frames too.
  }
  ascenseur->Chien = 5;
  if (ascenseur->Configure) {
    ascenseur->DecoderTrame(trame);
  } else if (ascenseur->Configurer(trame)) {
    ConfigurationLue(ascenseur);
  }
}

void TSuperviseurCan::ConfigurationLue(TAscenseurSerie* ascenseur) {
  for (TAscenseurCan* a : Emplacements)
    if (a && !a->Configure) return;
  for (TAscenseurCan* a : Emplacements)
    if (a && a->Configure && std::find(Ascenseurs.begin(), Ascenseurs.end(), a) == Ascenseurs.end())
      AjouterAscenseur(a);
  if (OnParametresLus) OnParametresLus(ascenseur);
  Arranger();
}

void TSuperviseurCan::Arranger() {
  AutoCreation = false;
  TSuperviseurSerie::Arranger();
}

void TSuperviseurCan::Envoyer(const std::string& texte) {
  if (Lorim) Lorim->EnvoyerBrut(texte);
}

void TSuperviseurCan::AppelCabine(TAscenseur*& ascenseur, bool coteA, int etage) {
  TSuperviseurSerie::AppelCabine(ascenseur, coteA, etage);
  // Each car call goes out twice, as the controllers expect.
  if (auto* c = dynamic_cast<TAscenseurCan*>(ascenseur)) c->EnvoyerAppel(coteA, etage);
}

void TSuperviseurCan::AppelPalier(TMultiplex*& groupe, bool coteA, int etage, bool montee) {
  TSuperviseurSerie::AppelPalier(groupe, coteA, etage, montee);
  if (!groupe) return;
  std::vector<TAscenseur*> ascenseurs = groupe->Ascenseurs;
  for (TAscenseur* a : ascenseurs) {
    auto* c = dynamic_cast<TAscenseurCan*>(a);
    if (!c || (!coteA && !c->DeuxFaces)) continue;
    std::string texte = TexteAppelPalierCan(c->AdresseCan, c->UnSeul, montee, c->PalierAvec(montee, coteA, etage));
    Envoyer(texte);
    // The lift reads its own frame: the call shows at once where the bus
    // would echo it (group frames).
    TTrameSupervision trame;
    if (LirePayloadCan(texte.substr(1, texte.size() - 2), trame)) c->DecoderTrame(trame);
  }
}

void TSuperviseurCan::SurTimer() {
  if (!Lorim) return;
  for (TAscenseur* a : Ascenseurs) {
    auto* c = dynamic_cast<TAscenseurCan*>(a);
    if (c && c->Chien > 0 && --c->Chien == 0) c->AfficherDeconnecte();
  }
  if (Maintien > 0) --Maintien;
  if (Maintien == 0) Lorim->SetFluxCan(true);
}

void TSuperviseurCan::RemettreAZero() {
  for (TAscenseur* a : Ascenseurs) {
    TEtatAscenseur zero;
    zero.Etage = 0;
    zero.Demarrages = 0;
    if (auto* c = dynamic_cast<TAscenseurCan*>(a)) {
      c->FeuxLus = c->UnEtageEnFeu = false;
      c->NoterDefaut(c->Etat.Defaut, zero.Defaut);
    }
    a->Afficher(zero);
  }
  for (TMultiplex* g : Groupes) g->AfficherPaliers();
}

namespace {

// What a lift keeps beside its record.
constexpr uint8_t kFeuxLus = 1, kUnEtageEnFeu = 2;

}  // namespace

std::string TSuperviseurCan::Instantane() const {
  if (!Affiche()) return {};
  std::string octets;
  for (size_t slot = 0; slot < Emplacements.size(); ++slot) {
    const TAscenseurCan* a = Emplacements[slot];
    if (!a || !a->Configure) continue;
    octets += char(slot);
    octets += char((a->FeuxLus ? kFeuxLus : 0) | (a->UnEtageEnFeu ? kUnEtageEnFeu : 0));
    CompacterEtat(a->Etat, octets);
  }
  return octets;
}

bool TSuperviseurCan::Restaurer(const std::string& instantane) {
  struct Lu {
    TAscenseurCan* Ascenseur;
    uint8_t Drapeaux;
    TEtatAscenseur Etat;
  };
  std::vector<Lu> lus;
  std::string_view reste = instantane;
  uint32_t lues = 0;  // bit per slot
  while (reste.size() >= 2) {
    size_t slot = uint8_t(reste[0]);
    Lu lu{slot < Emplacements.size() ? Emplacements[slot] : nullptr, uint8_t(reste[1]), {}};
    reste.remove_prefix(2);
    if (!lu.Ascenseur || !lu.Ascenseur->Configure || (lues >> slot & 1) || !LireEtatCompact(reste, lu.Etat))
      return false;
    lues |= 1u << slot;
    lus.push_back(std::move(lu));
  }
  size_t configures = size_t(std::count_if(Emplacements.begin(), Emplacements.end(),
                                           [](const TAscenseurCan* a) { return a && a->Configure; }));
  if (!reste.empty() || lus.size() != configures) return false;
  for (const Lu& lu : lus) {
    TAscenseurCan* a = lu.Ascenseur;
    a->FeuxLus = lu.Drapeaux & kFeuxLus;
    a->UnEtageEnFeu = lu.Drapeaux & kUnEtageEnFeu;
    a->NoterDefaut(a->Etat.Defaut, lu.Etat.Defaut);
    a->Dessiner(lu.Etat);
  }
  for (TMultiplex* g : Groupes) {
    g->AfficherPaliers();
    g->AfficherFeux();
  }
  return true;
}
