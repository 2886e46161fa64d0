/*
 * Runs the CAN panel. TSuperviseurCan hears CAN frame events from the link and creates a
 * TAscenseurCan per slot while AutoCreation holds. Each frame goes to Configurer until its lift
 * has all three configuration frames, then to DecoderTrame. When every created lift is configured,
 * ConfigurationLue adds them and Arranger lays them out, which ends auto-creation. A one-second
 * timer counts down each lift's Chien and the panel's Maintien. Restaurer checks a whole instant
 * before drawing any of it.
 */
#include "supervision/SuperviseurCans.h"

#include <algorithm>

#include "core/Lorim.h"
#include "platform/win/Timers.h"

// -------------------------------------------------------------- TAscenseurCan

TAscenseurCan::TAscenseurCan(TSuperviseurCan* superviseur, int numero, bool unSeul)
    : TAscenseurSerie(superviseur, nullptr, numero), SuperviseurCan(superviseur), UnSeul(unSeul) {}

// oaEtat is cleared from whatever bits are given.
void TAscenseurCan::SetOptions(uint32_t bits) { OptionsAsc = bits & ~oaEtat; }

TLectureCan TAscenseurCan::Lecture() const {
  return {UnSeul, DeuxFaces, bool(OptionsAsc & oaFeux), NbEtages, FeuxLus, UnEtageEnFeu};
}

void TAscenseurCan::Prendre(TEffetCan effet, const TLectureCan& lecture, const TEtatAscenseur& etat) {
  FeuxLus = lecture.FeuxLus;
  UnEtageEnFeu = lecture.UnEtageEnFeu;
  // efAucun and efGroupe keep only the fire flags; DecoderTrame draws group landing frames for
  // every lift of the group.
  if (effet == efAucun || effet == efGroupe) return;
  if (effet == efCabine) AppelsA = AppelsB = {};
  NoterDefaut(Etat.Defaut, etat.Defaut);
  Dessiner(etat);
  if (effet == efPaliers && Groupe) Groupe->AfficherPaliers();
}

bool TAscenseurCan::Configurer(const TTrameSupervision& trame) {
  TTypeCan type = TypeConfigurationCan(trame, UnSeul);
  if (type == tcFeux0 || type == tcFeux32) {
    TLectureCan lecture = Lecture();
    TEtatAscenseur etat = Etat;
    // Fire frames are decoded even before the configuration is complete and never count towards
    // it.
    Prendre(FeuxCan(trame, lecture, etat) ? efDessin : efAucun, lecture, etat);
    return false;
  }
  if (type != tcServi && type != tcMontee && type != tcDescente) return false;
  // tcServi, tcMontee and tcDescente fill slots 0, 1 and 2; a repeated frame replaces the earlier
  // one.
  TramesConfig[size_t(type - tcServi)] = trame.Donnees;
  if (std::any_of(TramesConfig.begin(), TramesConfig.end(), [](const std::string& t) { return t.empty(); }))
    return false;
  Configure = true;
  AppliquerConfiguration(ConfigurationCan(TramesConfig[0], TramesConfig[1], TramesConfig[2], UnSeul, AdresseCan));
  return true;
}

void TAscenseurCan::DecoderTrame(const TTrameSupervision& trame) {
  // Nothing is decoded before the lifts are laid out.
  if (!Superviseur->Affiche()) return;
  if (SuperviseurCan->OnTrameDecodee) SuperviseurCan->OnTrameDecodee(this);
  TLectureCan lecture = Lecture();
  TEtatAscenseur etat = Etat;
  TEffetCan effet = DecoderTrameCan(trame, lecture, etat);
  Prendre(effet, lecture, etat);
  if (effet != efGroupe || !Groupe) return;
  TTypeCan type = TypeTrameCan(trame, UnSeul);
  bool change = false;
  for (TAscenseur* a : Groupe->Ascenseurs) {
    auto* c = dynamic_cast<TAscenseurCan*>(a);
    if (!c) continue;
    TEtatAscenseur e = c->Etat;
    // Each lift works on a copy of its record. Only the lifts the frame changes are redrawn, and
    // the landings are redisplayed once if any changed.
    if (!PalierGroupeCan(trame, type, c->DeuxFaces, e)) continue;
    c->Dessiner(e);
    change = true;
  }
  if (change) Groupe->AfficherPaliers();
}

void TAscenseurCan::EnvoyerAppel(bool coteA, int etage) {
  // No car call goes out while the lift is in mode maPompier.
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
  // A one-sided lift sends only side A, padded or cut to 8 bytes; a two-sided lift sends both
  // sides merged.
  octets.resize(8, '\0');
  return octets;
}

// ------------------------------------------------------------ TSuperviseurCan

TSuperviseurCan::TSuperviseurCan(TComponent* owner) : TSuperviseurSerie(owner) {
  Timer = new TTimer(this);
  Timer->SetEnabled(false);
  // 1000 ms, so Chien and Maintien count seconds.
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
  // AutoCreation is set even without a Lorim, so a replay also creates its lifts from the frames
  // it hears, until Arranger.
  AutoCreation = true;
  Maintien = 5;
}

void TSuperviseurCan::RecevoirTrame(TCustomNoeud*, TEvenementNoeud evenement, const std::string& texte) {
  Maintien = 5;
  // Any event resets Maintien, even one that is no frame. Texts of the wrong length are dropped
  // without being counted in TramesRejetees.
  if (evenement != evTrameCan || texte.size() != LONGUEUR_TEXTE_CAN) return;
  TTrameSupervision trame;
  if (!LireTexteCan(texte, trame)) {
    ++TramesRejetees;
    return;
  }
  int slot = SlotCan(trame, UnSeul);
  TAscenseurCan*& ascenseur = Emplacements[size_t(slot)];
  if (!ascenseur) {
    // After Arranger, frames from a slot with no lift are ignored.
    if (!AutoCreation) return;
    ascenseur = new TAscenseurCan(this, slot, UnSeul);
    ascenseur->SetOptions(Options() & opFeux ? oaFeux : 0);
    // The frame that makes the lift is one of its frames too.
  }
  // Any frame of the lift, configured or not, gives it another 5 seconds.
  ascenseur->Chien = 5;
  if (ascenseur->Configure) {
    ascenseur->DecoderTrame(trame);
  } else if (ascenseur->Configurer(trame)) {
    ConfigurationLue(ascenseur);
  }
}

void TSuperviseurCan::ConfigurationLue(TAscenseurSerie* ascenseur) {
  // The last created lift to complete its configuration is the one that triggers the layout.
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
    // Side B calls go only to two-sided lifts; side A calls go to every CAN lift of the group.
    if (!c || (!coteA && !c->DeuxFaces)) continue;
    std::string texte = TexteAppelPalierCan(c->AdresseCan, c->UnSeul, montee, c->PalierAvec(montee, coteA, etage));
    Envoyer(texte);
    // The lift reads its own frame: the call shows at once where the bus
    // would echo it (group frames).
    TTrameSupervision trame;
    // The first and last characters of the text are stripped before it is read as a payload.
    if (LirePayloadCan(texte.substr(1, texte.size() - 2), trame)) c->DecoderTrame(trame);
  }
}

void TSuperviseurCan::SurTimer() {
  if (!Lorim) return;
  for (TAscenseur* a : Ascenseurs) {
    auto* c = dynamic_cast<TAscenseurCan*>(a);
    // Reaching 0 shows the lift disconnected once; it stays at 0 until its next frame.
    if (c && c->Chien > 0 && --c->Chien == 0) c->AfficherDeconnecte();
  }
  if (Maintien > 0) --Maintien;
  // After 5 silent seconds the CAN stream is re-enabled every second until something arrives.
  if (Maintien == 0) Lorim->SetFluxCan(true);
}

void TSuperviseurCan::RemettreAZero() {
  for (TAscenseur* a : Ascenseurs) {
    TEtatAscenseur depart = EtatDeDepart();
    if (auto* c = dynamic_cast<TAscenseurCan*>(a)) {
      c->FeuxLus = c->UnEtageEnFeu = false;
      c->NoterDefaut(c->Etat.Defaut, depart.Defaut);
    }
    a->Afficher(depart);
  }
  for (TMultiplex* g : Groupes) g->AfficherPaliers();
}

std::string TSuperviseurCan::Instantane() const {
  // Empty until the lifts are laid out, so an instant never describes a panel still gathering
  // configurations.
  if (!Affiche()) return {};
  std::string octets;
  for (size_t slot = 0; slot < Emplacements.size(); ++slot) {
    const TAscenseurCan* a = Emplacements[slot];
    if (a && a->Configure) CompacterAscenseurCan(slot, a->Lecture(), a->Etat, octets);
  }
  return octets;
}

std::optional<TModeleCan> TSuperviseurCan::Modele() const {
  if (!Affiche()) return std::nullopt;
  TModeleCan modele;
  modele.UnSeul = UnSeul;
  for (size_t slot = 0; slot < Emplacements.size(); ++slot) {
    const TAscenseurCan* a = Emplacements[slot];
    if (!a || !a->Configure) continue;
    // The group index is the group's position in Groupes; a lift outside every group gets -1.
    auto groupe = std::find(Groupes.begin(), Groupes.end(), a->Groupe);
    modele.Emplacements[slot] = TModeleCan::TAscenseurModele{
        a->Lecture(), a->Etat, groupe == Groupes.end() ? -1 : int(groupe - Groupes.begin())};
  }
  // The model starts from the record of departure, not from what is drawn now.
  modele.RemettreAZero();
  return modele;
}

bool TSuperviseurCan::Restaurer(const std::string& instantane) {
  struct Lu {
    TAscenseurCan* Ascenseur;
    TLectureCan Lecture;
    TEtatAscenseur Etat;
  };
  std::vector<Lu> lus;
  std::string_view reste = instantane;
  uint32_t lues = 0;  // bit per slot
  while (!reste.empty()) {
    size_t slot = 0;
    Lu lu{};
    // Refuses a truncated lift, a slot past the last one and a slot seen twice. lues holds one bit
    // per slot: slot 3 sets bit 3.
    if (!LireAscenseurCan(reste, slot, lu.Lecture, lu.Etat) || slot >= Emplacements.size() || (lues >> slot & 1))
      return false;
    lu.Ascenseur = Emplacements[slot];
    if (!lu.Ascenseur || !lu.Ascenseur->Configure) return false;
    lues |= 1u << slot;
    lus.push_back(std::move(lu));
  }
  size_t configures = size_t(std::count_if(Emplacements.begin(), Emplacements.end(),
                                           [](const TAscenseurCan* a) { return a && a->Configure; }));
  // The instant must cover exactly the configured lifts: with slots 0 and 2 configured, an instant
  // holding only slot 0 is refused. Nothing has been drawn yet, so a refusal changes nothing.
  if (lus.size() != configures) return false;
  for (const Lu& lu : lus) {
    TAscenseurCan* a = lu.Ascenseur;
    a->FeuxLus = lu.Lecture.FeuxLus;
    a->UnEtageEnFeu = lu.Lecture.UnEtageEnFeu;
    a->NoterDefaut(a->Etat.Defaut, lu.Etat.Defaut);
    a->Dessiner(lu.Etat);
  }
  // Landings and fire marks are redisplayed once per group, after every lift is drawn.
  for (TMultiplex* g : Groupes) {
    g->AfficherPaliers();
    g->AfficherFeux();
  }
  return true;
}
