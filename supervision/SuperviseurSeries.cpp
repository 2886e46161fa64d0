/*
 * Supervises lift controllers reached through a node tree. TSuperviseurSerie::Attacher inspects
 * the link node and creates one TAscenseurSerie per controller it finds, or a bus or concentrator
 * subclass, and each lift at once queues a read of its configuration. A lift keeps at most one
 * outstanding request of each kind in its etat_, configuration_, feux_, demarrages_ and ecriture_
 * slots: Envoyer fills a slot and Finir empties it and frees the request when its completion
 * callback runs. Each status answer is decoded into a TEtatAscenseur that is drawn or only stored,
 * and while oaEtat is set each completion queues the next status poll. The diagnostics boxes read
 * the supervisor's frame counter once a second and reset it.
 */
#include "supervision/SuperviseurSeries.h"

#include <algorithm>

#include "core/Dexul.h"
#include "core/Kalder.h"
#include "core/Modules.h"
#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Quorvane.h"
#include "core/Variables.h"
#include "platform/rtl/Numbers.h"
#include "platform/win/Timers.h"

namespace {

// Colours of the relay and input labels, and of the Reset label while it is held down.
constexpr TColor kEteint = clGray, kAllume = clRed;

// A read of whole bytes, first to last.
TRequeteLecture* Lecture(TComponent* owner, TNoeud* noeud, TPlage plage, TRequeteTerminee fin) {
  // Requests are addressed in bits, so byte addresses are multiplied by 8; bytes 2 to 4 give bits
  // 16 and 32.
  int32_t premier = plage.Premier * 8, dernier = plage.Dernier * 8;
  // A node may supply its own read request through ClasseLecture; otherwise a plain
  // TRequeteLecture is built.
  if (noeud->ClasseLecture) return noeud->ClasseLecture(owner, noeud, premier, dernier, std::move(fin));
  return new TRequeteLecture(owner, noeud, premier, dernier, std::move(fin));
}

// Returns the text after the first '&', or the text unchanged when there is none: "a&b&c" gives
// "b&c".
std::string LibelleApresEt(const std::string& texte) {
  size_t et = texte.find('&');
  return et == std::string::npos ? texte : texte.substr(et + 1);
}

}  // namespace

// A node that is not a TNoeud is rejected. A node of any family other than famE counts at once; a
// famE node counts only if one of its pages starts at bit 0x70000, which is byte 0xE000 times 8.
bool EstControleurAscenseur(const TCustomNoeud* noeud) {
  auto* n = dynamic_cast<const TNoeud*>(noeud);
  if (!n) return false;
  if (FamilleDe(n->TypeNoeud, n->Nom) != famE) return true;
  for (const TPage* p : n->Pages)
    if (p->PremierBit == 0x70000) return true;
  return false;
}

// ------------------------------------------------------------ TAscenseurSerie

TAscenseurSerie::TAscenseurSerie(TSuperviseurSerie* superviseur, TNoeud* noeud, int numero)
    : TAscenseur(superviseur), SuperviseurSerie(superviseur), Noeud(noeud), File(noeud), Famille(famE) {
  // Set before the null check, so a lift with no node of its own still has its number.
  Numero = numero;
  if (!noeud) return;  // a lift heard on a CAN bus has no node of its own
  Identification = noeud->Nom;
  Famille = FamilleDe(noeud->TypeNoeud, noeud->Nom);
  // SameText compares without regard to case, so "zrn" also sets Zrn.
  Zrn = SameText(noeud->TypeNoeud, "ZRN");
  TCustomNoeud* parent = noeud->Parent;
  // Status commands go to the parent when it is a TOrluSerie that is not a TGorvex, or a
  // TBixSerie; otherwise File stays the lift's own node.
  if ((dynamic_cast<TOrluSerie*>(parent) && !dynamic_cast<TGorvex*>(parent)) || dynamic_cast<TBixSerie*>(parent))
    File = parent;
  // Without a definition, or without the key, FaceAppel stays false.
  if (noeud->Definition) FaceAppel = noeud->Definition->ReadBool("Kalder", "FaceAppel", false);
}

// Each pending request has its callback cleared before it is freed, because those lambdas capture
// this.
TAscenseurSerie::~TAscenseurSerie() {
  // Every request slot is covered here; TAscenseurBus frees its own relais_ in its destructor.
  for (TRequete** r : {&etat_, &configuration_, &feux_, &demarrages_, &ecriture_}) {
    if (!*r) continue;
    (*r)->OnTerminee = nullptr;
    LibererRequete(*r);
    *r = nullptr;
  }
}

// Callers sending one-shot requests pass a local pointer as the slot, since nothing waits on them.
void TAscenseurSerie::Envoyer(TRequete*& attente, TRequete* requete, TCustomNoeud* noeud) {
  attente = requete;
  try {
    noeud->AjouterRequete(requete);
  } catch (const std::exception&) {
    // A full queue: this kind is tried again at its next turn.
    attente = nullptr;
    // The callback is cleared before the request is freed, so the slot's owner sees nothing. The
    // slot is left empty, so the next LireEtat, LireConfiguration and so on sends again.
    requete->OnTerminee = nullptr;
    LibererRequete(requete);
  }
}

// Callbacks read the request's status before calling this, because the request is freed here.
void TAscenseurSerie::Finir(TRequete*& attente, TRequete* requete) {
  // A cancelled node is gone for good: the lift stops polling it.
  if (requete->Statut == reNoeudDetruit) Noeud = nullptr;
  // The slot is cleared only if it still holds this request, so an older request that ends late
  // cannot erase a newer one.
  if (attente == requete) attente = nullptr;
  LibererRequete(requete);
}

// Reads from the node's cached page buffers, not from any request. Byte 0xE001 in a page starting
// at bit 0x70000 is index (0x70008 - 0x70000) / 8 = 1. Without a node, or with no page holding all
// 8 bits, the result is empty.
std::optional<uint8_t> TAscenseurSerie::Octet(int32_t adresse) const {
  if (!Noeud) return std::nullopt;
  int32_t bit = adresse * 8;
  for (const TPage* p : Noeud->Pages)
    if (p->Contient(bit, 8)) return uint8_t(p->Lecture[size_t((bit - p->PremierBit) / 8)]);
  return std::nullopt;
}

// The range includes both ends, so it yields Dernier - Premier + 1 bytes, with 0 for each byte no
// page holds.
std::string TAscenseurSerie::Octets(TPlage plage) const {
  std::string octets;
  for (int32_t a = plage.Premier; a <= plage.Dernier; ++a) octets += char(Octet(a).value_or(0));
  return octets;
}

// Nothing is sent without a node, or while a configuration read is still pending.
void TAscenseurSerie::LireConfiguration() {
  if (!Noeud || configuration_) return;
  Envoyer(configuration_,
          Lecture(nullptr, Noeud, PlageConfiguration(Famille, Zrn),
                  [this](TCustomNoeud*, TRequete* r) { ConfigurationLue(r); }),
          Noeud);
}

// The status is taken before Finir frees the request. Only the first completed read configures the
// lift; later ones are freed and ignored.
void TAscenseurSerie::ConfigurationLue(TRequete* requete) {
  bool detruit = requete->Statut == reNoeudDetruit;
  Finir(configuration_, requete);
  if (detruit || Configure) return;
  Configure = true;
  // ConfigurationDepuis sets hautLu through its reference parameter and reads the bytes from the
  // page cache through Octet.
  int hautLu = 0;
  TParametresAscenseur config = ConfigurationDepuis(
      Famille, Zrn, [this](int32_t a) { return Octet(a); }, hautLu);
  // The clamp is reported once for each distinct top floor read. With hautLu 40 and EtageHaut 31,
  // a message is sent once, and a repeated read of 40 sends none.
  if (hautLu != config.EtageHaut && HautSignale != hautLu) {
    HautSignale = hautLu;
    if (Noeud && Noeud->Racine())
      Noeud->Racine()->Notifier(Noeud, evInfo,
                                Format("Ascenseur %d : niveau haut %d ramené à %d", {int64_t(Numero), int64_t(hautLu),
                                                                                      int64_t(config.EtageHaut)}));
  }
  // Applied before the supervisor is told, because ConfigurationLue waits until every serial lift
  // has Configure set.
  AppliquerConfiguration(config);
  SuperviseurSerie->ConfigurationLue(this);
}

// Family Z keeps only oaEtat and oaDemarrages, so fire reads and relay polls never start for it.
void TAscenseurSerie::SetOptions(uint32_t bits) {
  if (Famille == famZ) bits &= oaEtat | oaDemarrages;
  OptionsAsc = bits;
  // A status poll is started only if none is pending, because each completion queues the next one
  // itself.
  if ((bits & oaEtat) && !etat_) LireEtat();
  if (bits & oaDemarrages) LireDemarrages();
}

void TAscenseurSerie::LireEtat() {
  if (!Noeud) return;
  // Only one status request is outstanding at a time; the fire read below still runs on its own
  // count.
  if (!etat_) {
    auto* r = new TRequete(nullptr, TrameEtat(), [this](TCustomNoeud*, TRequete* r) { EtatRecu(r); });
    r->TaillesAdmises = TAILLES_ETAT;  // a lost digit is a damaged answer, not a state
    Envoyer(etat_, r, File);
  }
  // Fire floors are read on every fourth call: the first call sets the counter to 3 and reads,
  // calls two to four count down to 0, and call five reads again.
  if (DecompteFeux > 0) {
    --DecompteFeux;
    return;
  }
  DecompteFeux = 3;
  // The fire range depends on EtageHaut, so the read waits for the configuration.
  if ((OptionsAsc & oaFeux) && !feux_ && Configure)
    Envoyer(feux_, Lecture(nullptr, Noeud, PlageFeux(Famille, EtageHaut), [this](TCustomNoeud*, TRequete* r) {
              FeuxRecus(r);
            }),
            Noeud);
}

void TAscenseurSerie::Dessiner(const TEtatAscenseur& etat) {
  if (Superviseur->Affiche()) Afficher(etat);
  else Etat = etat;
}

// A lift whose node is destroyed only frees the request; Finir also clears Noeud.
void TAscenseurSerie::EtatRecu(TRequete* requete) {
  if (requete->Statut == reNoeudDetruit) {
    Finir(etat_, requete);
    return;
  }
  // An empty answer on failure makes the else branches below count an error.
  std::string octets = requete->Statut == reAucune ? requete->ReponseBinaire() : std::string();
  // Decoding starts from the current record, so fields the frame does not carry keep their values.
  TEtatAscenseur etat = Etat;
  TContexteEtat contexte;
  contexte.Famille = Famille;
  contexte.DeuxFaces = DeuxFaces;
  contexte.NbEtages = NbEtages;
  // Fire counts as awaited only until it is first read, or until a fire read has failed once.
  contexte.FeuxEnAttente = (OptionsAsc & oaFeux) && !FeuxLus && !feuxEchoues_;
  contexte.UnEtageEnFeu = UnEtageEnFeu;
  uint32_t defautAvant = Etat.Defaut;
  if (requete->Statut == reAucune && DecoderEtat(octets, contexte, etat)) {
    const std::string& texte = requete->Reponse;
    // The first and last characters of the answer text are dropped, so "X123Y" gives "123"; fewer
    // than two characters give "".
    DernierTexte = texte.size() >= 2 ? texte.substr(1, texte.size() - 2) : std::string();
    SuperviseurSerie->CompterTrame(this);
    NoterDefaut(defautAvant, etat.Defaut);
    // Calls pressed here are merged into the decoded calls for one frame and then cleared, so a
    // button lights at once even if the controller does not yet report it.
    etat.AppelsCabineA = Ou(etat.AppelsCabineA, AppelsA);
    etat.AppelsCabineB = Ou(etat.AppelsCabineB, AppelsB);
    AppelsA = AppelsB = {};
    NbErreurs = 0;
    // The frame AntiRebond writes into a copy of the current record replaces the decoded one.
    if (Superviseur->Options() & opAntiRebond) {
      TEtatAscenseur accepte = Etat;
      AntiRebond(Precedent, accepte, etat);
      etat = accepte;
    }
    if (Superviseur->Affiche()) {
      // Compared with Etat before Afficher replaces it, so the group redraws its landing keys only
      // when a landing call changed.
      bool paliers = !(etat.PalierMonteeA == Etat.PalierMonteeA && etat.PalierDescenteA == Etat.PalierDescenteA &&
                       etat.PalierMonteeB == Etat.PalierMonteeB && etat.PalierDescenteB == Etat.PalierDescenteB);
      Afficher(etat);
      if (paliers && Groupe) Groupe->AfficherPaliers();
      // The activity bar is toggled on each good frame, so it blinks while answers arrive.
      if (Activite) Activite->SetVisible(!Activite->Visible());
    } else {
      Etat = etat;
    }
  } else if (NbErreurs >= 5) {
    AfficherDeconnecte();
  } else {
    ++NbErreurs;
  }
  // Freed before the next poll, because LireEtat sends only when etat_ is empty.
  Finir(etat_, requete);
  if (OptionsAsc & oaEtat) LireEtat();
  // The forbidden-floor bytes prepared by EcrireInterdits in the pages' edit buffers are written
  // only while the car is still, and only if no write or reread is pending.
  if (!Etat.Mouvement && EcritureEnAttente && Noeud && !ecriture_) {
    EcritureEnAttente = false;
    Envoyer(ecriture_,
            new TRequeteEcriture(nullptr, Noeud, PLAGE_INTERDITS.Premier * 8, PLAGE_INTERDITS.Dernier * 8, false,
                                 [this](TCustomNoeud*, TRequete* r) { EcritureFinie(r); }),
            Noeud);
  }
}

// An unchanged code leaves the hint alone. A new code of 0 clears it, because TexteDefaut gives ""
// for 0.
void TAscenseurSerie::NoterDefaut(uint32_t avant, uint32_t apres) {
  if (apres == avant) return;
  Indice = SuperviseurSerie->TexteDefaut(apres);
  // The fault's text is there to read while the lift has that fault.
  SetIndice(apres != 0 ? Indice : std::string());
}

// Only the mode changes; every other field keeps its last value.
void TAscenseurSerie::AfficherDeconnecte() {
  TEtatAscenseur etat = Etat;
  etat.Mode = maDeconnecte;
  Dessiner(etat);
}

void TAscenseurSerie::FeuxRecus(TRequete* requete) {
  bool bon = requete->Statut == reAucune;
  Finir(feux_, requete);
  if (!bon) {
    // Tried again at the next poll; meanwhile the state follows the answers.
    feuxEchoues_ = true;
    // Setting the counter to 0 makes the next LireEtat read fire floors again.
    DecompteFeux = 0;
    return;
  }
  TEtatAscenseur etat = Etat;
  // The bytes come from the page cache, which the read just filled.
  etat.Feux = DecoderFeux(Octets(PlageFeux(Famille, EtageHaut)));
  // Fed back into the decoding context of the next status answers.
  UnEtageEnFeu = UnEtageParmi(etat.Feux, NbEtages);
  FeuxLus = true;
  Dessiner(etat);
}

void TAscenseurSerie::LireDemarrages() {
  if (!Noeud || demarrages_) return;
  Envoyer(demarrages_,
          Lecture(nullptr, Noeud, PlageDemarrages(Famille), [this](TCustomNoeud*, TRequete* r) { DemarragesLus(r); }),
          Noeud);
}

void TAscenseurSerie::DemarragesLus(TRequete* requete) {
  bool bon = requete->Statut == reAucune;
  Finir(demarrages_, requete);
  // A failed read, or a lift whose node was destroyed, leaves the counter as it was.
  if (!bon || !Noeud) return;
  std::string octets;
  if (Famille == famZ) {
    // For family Z, four bytes: DEMAR2 then DEMAR1, each cut or padded with zeros to two bytes; a
    // missing variable gives two zero bytes.
    for (const char* nom : {"DEMAR2", "DEMAR1"}) {
      TVariable* v = Noeud->TrouverVariable(nom);
      std::string b = v ? v->GetBuffer() : std::string();
      b.resize(2, '\0');
      octets += b;
    }
  } else {
    octets = Octets(PlageDemarrages(Famille));
  }
  TEtatAscenseur etat = Etat;
  etat.Demarrages = DecoderDemarrages(Famille, octets);
  Dessiner(etat);
}

// The start counter is read again each time the car stops.
void TAscenseurSerie::MouvementChange() {
  TAscenseur::MouvementChange();
  if (!Etat.Mouvement && (OptionsAsc & oaDemarrages)) LireDemarrages();
}

// Only family E with a node writes. The nine bytes are three groups of three, served, up and down
// floors, each built by OctetsAutorises from the current bytes of its group.
void TAscenseurSerie::EcrireInterdits() {
  if (Famille != famE || !Noeud) return;
  std::string actuels = Octets(PLAGE_INTERDITS);
  std::string ecrits = OctetsAutorises(Config.DesserviA, Config.DesserviB, Interdits, Config, actuels.substr(0, 3)) +
                       OctetsAutorises(Config.MonteeA, Config.MonteeB, Interdits, Config, actuels.substr(3, 3)) +
                       OctetsAutorises(Config.DescenteA, Config.DescenteB, Interdits, Config, actuels.substr(6, 3));
  // Byte i of the result goes into the edit buffer of every page holding byte
  // PLAGE_INTERDITS.Premier + i.
  for (int i = 0; i < 9; ++i) {
    int32_t bit = (PLAGE_INTERDITS.Premier + i) * 8;
    for (TPage* p : Noeud->Pages)
      if (p->Contient(bit, 8)) p->Edition[size_t((bit - p->PremierBit) / 8)] = ecrits[size_t(i)];
  }
  // The write itself is sent by EtatRecu once the car is still.
  EcritureEnAttente = true;
}

// If another change was prepared in the meantime, no reread is made: EtatRecu will write again
// first.
void TAscenseurSerie::EcritureFinie(TRequete* requete) {
  bool detruit = requete->Statut == reNoeudDetruit;
  Finir(ecriture_, requete);
  if (detruit || EcritureEnAttente || !Noeud) return;
  // The reread uses the same slot, so no new write starts until it ends.
  Envoyer(ecriture_, Lecture(nullptr, Noeud, PLAGE_INTERDITS, [this](TCustomNoeud*, TRequete* r) { RelectureFinie(r); }),
          Noeud);
}

void TAscenseurSerie::RelectureFinie(TRequete* requete) {
  bool bon = requete->Statut == reAucune;
  Finir(ecriture_, requete);
  if (!bon) return;
  // Interdits is derived from the bytes read back, not from the requested change.
  Interdits = InterditsDepuis(Config, Octets(PLAGE_INTERDITS));
  if (Groupe) Groupe->RedessinerInterdits();
}

void TAscenseurSerie::LireMemoire(std::string& texte) {
  texte.clear();
  if (Famille == famZ || !Noeud) return;
  // Family Q gives 256 bytes and the others 32, two hex digits each, so 512 or 64 characters.
  TPlage plage = Famille == famQ ? TPlage{0x400, 0x4FF} : TPlage{0xE000, 0xE01F};
  for (char c : Octets(plage)) texte += IntToHex(uint8_t(c), 2);
}

void TAscenseurSerie::EnvoyerAppel(bool coteA, int etage) {
  // The floor is kept to 0..63 by masking: 65 becomes 1.
  etage &= 63;
  if (!Noeud) return;
  // Except for family Z, the button lights at once through AppelsA or AppelsB, which EtatRecu
  // merges into the next frame.
  if (Famille != famZ) {
    MettreEtage(coteA ? AppelsA : AppelsB, etage, true);
    TEtatAscenseur etat = Etat;
    MettreEtage(coteA ? etat.AppelsCabineA : etat.AppelsCabineB, etage, true);
    Dessiner(etat);
  }
  auto* r = new TRequete(nullptr, TrameAppelCabine(etage, FaceAppel, coteA),
                         [](TCustomNoeud*, TRequete* r) { LibererRequete(r); });
  // A single attempt. The callback frees the request itself, and if the queue is full the call is
  // dropped.
  r->Essais = 1;
  TRequete* appel = nullptr;
  Envoyer(appel, r, Noeud);
}

void TAscenseurSerie::EnvoyerAppelPalier(int etage, bool montee) {
  // Landing calls are sent only to family Q controllers.
  if (Famille != famQ || !Noeud) return;
  auto* r = new TRequete(nullptr, TrameAppelPalier(etage, montee), [](TCustomNoeud*, TRequete* r) { LibererRequete(r); });
  r->Essais = 1;
  TRequete* appel = nullptr;
  Envoyer(appel, r, Noeud);
}

// --------------------------------------------------------------- TAscenseurBus

TAscenseurBus::~TAscenseurBus() {
  if (relais_) {
    relais_->OnTerminee = nullptr;
    LibererRequete(relais_);
  }
}

// The relay poll runs on every sixth status poll: the counter is set to 5 when it reaches 0. It
// goes to the station, the lift node's parent.
void TAscenseurBus::LireEtat() {
  TAscenseurSerie::LireEtat();
  if (!(OptionsAsc & oaRelais) || !Noeud || !Noeud->Parent) return;
  if (DecompteRelais > 0) {
    --DecompteRelais;
    return;
  }
  DecompteRelais = 5;
  if (relais_) return;
  auto* releve = new TRequete(nullptr, TrameRelais(Relais1, Relais2), [this](TCustomNoeud*, TRequete* r) {
    // The bytes are copied before Finir frees the request; a failure gives "", which RelaisRecus
    // ignores.
    std::string octets = r->Statut == reAucune ? r->ReponseBinaire() : std::string();
    Finir(relais_, r);
    RelaisRecus(octets);
  });
  releve->NbOctetsAttendus = 1;  // the station's relays and inputs
  Envoyer(relais_, releve, Noeud->Parent);
}

// Bit 0 is relay 1, bit 1 relay 2, bit 2 input 1 and bit 3 input 2; any size other than one byte
// is ignored.
void TAscenseurBus::RelaisRecus(const std::string& octets) {
  if (octets.size() != 1) return;
  uint8_t b = uint8_t(octets[0]);
  Entree1 = b & 4;
  Entree2 = b & 8;
  // The first answer after a click leaves the relays as clicked and only clears the flag, so the
  // click is not undone by that answer.
  if (!RelaisClique) {
    Relais1 = b & 1;
    Relais2 = b & 2;
  }
  RelaisClique = false;
  Colorer();
}

// Labels may be absent: the relay option is off, or an input has no caption.
void TAscenseurBus::Colorer() {
  bool etats[4] = {Relais1, Relais2, Entree1, Entree2};
  for (int i = 0; i < 4; ++i)
    if (lbRelais[i]) lbRelais[i]->Font().SetColor(etats[i] ? kAllume : kEteint);
}

int TAscenseurBus::HauteurEntete() const {
  int h = TAscenseurSerie::HauteurEntete();
  if (!(Superviseur->Options() & opRelais)) return h;
  bool entrees = !SuperviseurSerie->LibelleRelais(2).empty() || !SuperviseurSerie->LibelleRelais(3).empty();
  // One 16-pixel row for the relays, and a second when either input has a caption; this must match
  // the y step in ConstruireEtiquettes.
  return h + (entrees ? 32 : 16);
}

void TAscenseurBus::ConstruireEtiquettes(int& y) {
  TAscenseurSerie::ConstruireEtiquettes(y);
  if (!(Superviseur->Options() & opRelais)) return;
  int largeur = Width();
  for (int i = 0; i < 4; ++i) {
    std::string libelle = SuperviseurSerie->LibelleRelais(i);
    if (i >= 2 && libelle.empty()) continue;
    // Relays fill row 0 and inputs row 1, each label half the lift's width.
    int ligne = i / 2;
    TLabel* l = Etiquette(libelle, (i % 2) * largeur / 2, y + 16 * ligne, largeur / 2, kEteint);
    l->Font().SetName("Courier New");
    l->Font().SetSize(8);
    lbRelais[i] = l;
    if (i < 2)
      l->OnClick = [this, i](TComponent*) {
        if (!(Superviseur->Options() & opBasculeRelais)) return;
        (i == 0 ? Relais1 : Relais2) = !(i == 0 ? Relais1 : Relais2);
        RelaisClique = true;
        Colorer();
      };
  }
  y += lbRelais[2] || lbRelais[3] ? 32 : 16;
  Colorer();
}

// Only the pointers are cleared; the labels belong to the base class's controles_ and are deleted
// by Vider.
void TAscenseurBus::DetruireEtiquettes() {
  TAscenseurSerie::DetruireEtiquettes();
  for (TLabel*& l : lbRelais) l = nullptr;
}

// ---------------------------------------------------------- TAscenseurQuorvane

int TAscenseurQuorvane::HauteurEntete() const {
  // One 16-pixel row for the Reset label when relays are shown, matching ConstruireEtiquettes.
  return TAscenseurSerie::HauteurEntete() + ((Superviseur->Options() & opRelais) ? 16 : 0);
}

void TAscenseurQuorvane::ConstruireEtiquettes(int& y) {
  TAscenseurSerie::ConstruireEtiquettes(y);
  if (!(Superviseur->Options() & opRelais)) return;
  lbReset = Etiquette("Reset", (Width() - 50) / 2, y, 50, kEteint);
  lbReset->Font().SetName("Courier New");
  lbReset->Font().SetSize(8);
  // The label turns red even when no reset can be sent. The reset goes to the node's parent with a
  // single attempt and frees itself.
  lbReset->OnMouseDown = [this](TComponent*, TMouseButton, TShiftState, int, int) {
    lbReset->Font().SetColor(kAllume);
    if (!Noeud || !Noeud->Parent) return;
    auto* r = new TRequete(nullptr, TrameReset(), [](TCustomNoeud*, TRequete* r) { LibererRequete(r); });
    r->Essais = 1;
    TRequete* reset = nullptr;
    Envoyer(reset, r, Noeud->Parent);
  };
  lbReset->OnMouseUp = [this](TComponent*, TMouseButton, TShiftState, int, int) { lbReset->Font().SetColor(kEteint); };
  y += 16;
}

void TAscenseurQuorvane::DetruireEtiquettes() {
  TAscenseurSerie::DetruireEtiquettes();
  lbReset = nullptr;
}

// -------------------------------------------------------------------- TDiagBus

TDiagBus::TDiagBus(TComponent* owner, TSuperviseurSerie* superviseur) : TGroupBox(owner), superviseur_(superviseur) {
  SetCaption("Bus");
  SetBounds(0, 0, 110, 330);
  int y = 18;
  auto etiquette = [&](const char* nom, const char* texte) {
    auto* l = new TLabel(this);
    l->SetName(nom);
    l->SetParent(this);
    l->SetCaption(texte);
    l->SetBounds(6, y, 100, 14);
    y += 16;
  };
  etiquette("lbInterfaces", "Interfaces");
  Grille = new TPaintBox(this);
  Grille->SetParent(this);
  // COLONNES * 18 by LIGNES * 10 pixels: one 18-by-10 cell per station, 72 by 130.
  Grille->SetBounds(8, y, COLONNES * 18, LIGNES * 10);
  Grille->OnPaint = [this](TComponent*) { PeindreGrille(); };
  y += LIGNES * 10 + 6;
  etiquette("lbDebit", "Debit");
  pnCharge = new TPanel(this);
  pnCharge->SetParent(this);
  pnCharge->SetBounds(8, y, 90, 26);
  pnCharge->SetColor(clLime);
  pnCharge->Font().SetName("Arial");
  pnCharge->Font().SetStyle(fsBold);
  pnCharge->Font().SetHeight(-16);
  y += 30;
  etiquette("lbDialogue", "Dialog.");
  edDialogue = new TEdit(this);
  edDialogue->SetParent(this);
  edDialogue->SetReadOnly(true);
  edDialogue->SetBounds(8, y, 90, 20);
  y += 24;
  etiquette("lbTrames", "Trames / sec");
  edTrames = new TEdit(this);
  edTrames->SetParent(this);
  edTrames->SetReadOnly(true);
  edTrames->SetBounds(8, y, 90, 20);
  Timer = new TTimer(this);
  Timer->SetInterval(1000);
  Timer->SetOnTimer([this](TComponent*) { SurTimer(); });
}

// Only stations from premiere to derniere get a caption, limited to 0 and to below
// DEXUL_NB_STATIONS, as a two-digit number such as "05"; all other cells are cleared.
void TDiagBus::RemplirGrille(int premiere, int derniere) {
  cellules_.fill(std::string());
  for (int a = std::max(premiere, 0); a <= derniere && a < DEXUL_NB_STATIONS; ++a)
    cellules_[size_t(a)] = Format("%.2d", {int64_t(a)});
  Grille->Invalidate();
}

std::string TDiagBus::Cellule(int station) const {
  // A station outside the grid gives "".
  return station >= 0 && size_t(station) < cellules_.size() ? cellules_[size_t(station)] : std::string();
}

void TDiagBus::PeindreGrille() {
  TCanvas& c = Grille->Canvas();
  auto* dexul = dynamic_cast<TDexul*>(superviseur_->Lien);
  c.Font.SetName("Courier New");
  c.Font.SetHeight(-9);
  for (int i = 0; i < COLONNES * LIGNES; ++i) {
    TRect r = Bounds((i % COLONNES) * 18, (i / COLONNES) * 10, 18, 10);
    const std::string& texte = cellules_[size_t(i)];
    bool present = dexul && i < DEXUL_NB_STATIONS && dexul->DecompteAbsence[size_t(i)] == 0;
    c.Brush.Style = bsSolid;
    // An empty cell is white. A cell is lime when its station's absence count is 0, and red
    // otherwise or when the link is not a TDexul.
    c.Brush.Color = texte.empty() ? clWhite : present ? clLime : clRed;
    c.FillRect(r);
    if (texte.empty()) continue;
    c.Brush.Style = bsClear;
    c.TextOut(r.Left + 2, r.Top - 1, texte);
  }
}

void TDiagBus::SurTimer() {
  auto* dexul = dynamic_cast<TDexul*>(superviseur_->Lien);
  if (!dexul) return;
  // The threshold is computed on the first tick only: 100 minus half the number of stations, kept
  // within 0..95. 20 stations give 90.
  if (seuil_ < 0) seuil_ = std::clamp(100 - dexul->NbEnfants() / 2, 0, 95);
  pnCharge->SetCaption(std::to_string(dexul->Charge) + "%");
  pnCharge->SetColor(dexul->Charge > seuil_ ? clLime : clRed);
  Grille->Invalidate();
  // Ten one-second ticks in a row with zero load draw every serial lift as disconnected, once; any
  // load sets the count back to 10.
  if (dexul->Charge > 0) {
    decompteSilence_ = 10;
  } else if (decompteSilence_ > 0 && --decompteSilence_ == 0) {
    for (TAscenseur* a : superviseur_->Ascenseurs)
      if (auto* s = dynamic_cast<TAscenseurSerie*>(a)) s->AfficherDeconnecte();
  }
  // Read and reset each second, so the count is frames per second.
  edTrames->SetText(std::to_string(superviseur_->CompteurTrames));
  superviseur_->CompteurTrames = 0;
}

// --------------------------------------------------------------- TDiagQuorvane

TDiagQuorvane::TDiagQuorvane(TComponent* owner, TSuperviseurSerie* superviseur)
    : TGroupBox(owner), superviseur_(superviseur) {
  SetCaption("Modem");
  SetBounds(0, 0, 110, 110);
  auto boite = [&](const char* nom, const char* texte, int y) {
    auto* l = new TLabel(this);
    l->SetName(nom);
    l->SetParent(this);
    l->SetCaption(texte);
    l->SetBounds(6, y, 100, 14);
    auto* e = new TEdit(this);
    e->SetParent(this);
    e->SetReadOnly(true);
    e->SetBounds(8, y + 16, 90, 20);
    return e;
  };
  edDialogue = boite("lbDialogue", "Dialog.", 18);
  edTrames = boite("lbTrames", "Trames / sec", 60);
  Timer = new TTimer(this);
  Timer->SetInterval(1000);
  // The same per-second frame count as the bus box.
  Timer->SetOnTimer([this](TComponent*) {
    edTrames->SetText(std::to_string(superviseur_->CompteurTrames));
    superviseur_->CompteurTrames = 0;
  });
}

// ----------------------------------------------------------- TSuperviseurSerie

TSuperviseurSerie::TSuperviseurSerie(TComponent* owner) : TSuperviseur(owner) {}

std::string TSuperviseurSerie::LibelleRelais(int i) const {
  // Indexes 0 to 3 are relay 1, relay 2, input 1 and input 2; any other index gives "".
  return i >= 0 && i < 4 ? LibelleApresEt(LibellesRelais[i]) : std::string();
}

std::string TSuperviseurSerie::TexteDefaut(uint32_t defaut) const {
  if (defaut == 0) return {};
  // The key is the code padded to three digits, so 7 looks up "007" in the name=value list filled
  // by LireDefauts.
  return Defauts.Values(Format("%.3d", {int64_t(defaut)}));
}

void TSuperviseurSerie::Ajouter(TAscenseurSerie* ascenseur) {
  // The lift is listed before its configuration read is queued, because ConfigurationLue checks
  // every listed lift.
  AjouterAscenseur(ascenseur);
  ascenseur->LireConfiguration();
}

void TSuperviseurSerie::LireDefauts(TCustomNoeud* lien) {
  // Nothing is read without a root or its configuration, so Defauts stays as it was.
  if (lien && lien->Racine() && lien->Racine()->Config) lien->Racine()->Config->ReadSectionValues("@Defaut", Defauts);
}

// For a TDexul bus, each TGorvex station whose first child is a controller gets a TAscenseurBus,
// numbered by the station's address. A controller linked directly is lift 0. On a TQuorvane, each
// TOrluSerie with a controller child is numbered by the module's address, and TOrluUniversel and
// TBixUniversel children are lift 1.
void TSuperviseurSerie::Attacher(TCustomNoeud* lien) {
  Lien = lien;
  LireDefauts(lien);
  if (auto* dexul = dynamic_cast<TDexul*>(lien)) {
    auto* diag = new TDiagBus(this, this);
    Diag = diag;
    for (int i = 0; i < dexul->NbEnfants(); ++i) {
      auto* station = dynamic_cast<TGorvex*>(dexul->Enfant(i));
      if (!station || !station->NbEnfants() || !EstControleurAscenseur(station->Enfant(0))) continue;
      Ajouter(new TAscenseurBus(this, static_cast<TNoeud*>(station->Enfant(0)), station->Adresse));
    }
    // The grid covers the stations from Min to Max.
    diag->RemplirGrille(dexul->Min, dexul->Max);
  } else if (EstControleurAscenseur(lien)) {
    Ajouter(new TAscenseurSerie(this, static_cast<TNoeud*>(lien), 0));
  } else if (auto* quorvane = dynamic_cast<TQuorvane*>(lien)) {
    Diag = new TDiagQuorvane(this, this);
    for (int i = 0; i < quorvane->NbEnfants(); ++i) {
      TCustomNoeud* enfant = quorvane->Enfant(i);
      if (dynamic_cast<TOrluSerie*>(enfant)) {
        if (enfant->NbEnfants() && EstControleurAscenseur(enfant->Enfant(0)))
          Ajouter(new TAscenseurQuorvane(this, static_cast<TNoeud*>(enfant->Enfant(0)), enfant->Adresse));
      } else if (dynamic_cast<TOrluUniversel*>(enfant) || dynamic_cast<TBixUniversel*>(enfant)) {
        Ajouter(new TAscenseurQuorvane(this, static_cast<TNoeud*>(enfant), 1));
      }
    }
  }
}

void TSuperviseurSerie::CompterTrame(TAscenseurSerie* ascenseur) {
  // The diagnostics timer reads this count and resets it each second.
  ++CompteurTrames;
  DernierAscenseur = ascenseur->Numero;
  if (auto* bus = dynamic_cast<TDiagBus*>(Diag)) bus->edDialogue->SetText(std::to_string(ascenseur->Numero));
  if (auto* modem = dynamic_cast<TDiagQuorvane*>(Diag)) modem->edDialogue->SetText(std::to_string(ascenseur->Numero));
  if (OnTrame) OnTrame(ascenseur);
}

// Lifts that are not serial are skipped, and any serial lift not yet configured stops this here.
// The lift passed on is the last one to configure.
void TSuperviseurSerie::ConfigurationLue(TAscenseurSerie* ascenseur) {
  for (TAscenseur* a : Ascenseurs)
    if (auto* s = dynamic_cast<TAscenseurSerie*>(a); s && !s->Configure) return;
  if (OnParametresLus) OnParametresLus(ascenseur);
  Arranger();
}

void TSuperviseurSerie::AppelCabine(TAscenseur*& ascenseur, bool coteA, int etage) {
  // The base class's handler may change or clear the lift through the reference, and the call goes
  // to whatever lift is left.
  TSuperviseur::AppelCabine(ascenseur, coteA, etage);
  if (auto* s = dynamic_cast<TAscenseurSerie*>(ascenseur)) s->EnvoyerAppel(coteA, etage);
}

void TSuperviseurSerie::AppelPalier(TMultiplex*& groupe, bool coteA, int etage, bool montee) {
  TSuperviseur::AppelPalier(groupe, coteA, etage, montee);
  // Only the group's first lift sends the landing call; a handler that clears the group cancels
  // it.
  if (!groupe || groupe->Ascenseurs.empty()) return;
  if (auto* s = dynamic_cast<TAscenseurSerie*>(groupe->Ascenseurs.front())) s->EnvoyerAppelPalier(etage, montee);
}

void TSuperviseurSerie::BasculerInterdiction(TMultiplex*& groupe, int etage) {
  TSuperviseur::BasculerInterdiction(groupe, etage);
  if (!groupe) return;
  // The group's set holds only floors forbidden for every lift. With {3} and {3,5}, it is {3}, and
  // toggling 5 gives {3,5} to both.
  TEnsembleEtages interdits = groupe->Interdits();
  MettreEtage(interdits, etage, !Etage(interdits, etage));
  groupe->SetInterdits(interdits);
  for (TAscenseur* a : groupe->Ascenseurs)
    if (auto* s = dynamic_cast<TAscenseurSerie*>(a)) s->EcrireInterdits();
}

void TSuperviseurSerie::SetOptions(uint32_t options) {
  for (TAscenseur* a : Ascenseurs) {
    auto* s = dynamic_cast<TAscenseurSerie*>(a);
    if (!s) continue;
    // Only the start counter and fire bits follow the supervisor's options; the other bits are
    // kept.
    uint32_t bits = s->OptionsAsc & ~(oaDemarrages | oaFeux);
    if (options & opDemarrages) bits |= oaDemarrages;
    if (options & opFeux) bits |= oaFeux;
    // Only lifts whose bits change are told, which may start reads.
    if (bits != s->OptionsAsc) s->SetOptions(bits);
  }
  // Called last, because it may rearrange the panel.
  TSuperviseur::SetOptions(options);
}

void TSuperviseurSerie::SetLibellesRelais(const std::string& r1, const std::string& r2, const std::string& e1,
                                          const std::string& e2) {
  std::string nouveaux[4] = {r1, r2, e1, e2};
  bool change = false;
  for (int i = 0; i < 4; ++i) {
    // All four captions are stored even after a change is found.
    change = change || nouveaux[i] != LibellesRelais[i];
    LibellesRelais[i] = nouveaux[i];
  }
  // Rebuilt only when a caption changed and relays are shown, because captions and header height
  // depend on them.
  if (change && (Options() & opRelais) && Affiche()) Arranger();
}
