/*
 * Draws the supervision panel. TSuperviseur holds every TAscenseur, and Arranger regroups them by
 * NumeroGroupe into TMultiplex panels inside a scroll box; each group builds its landing keypads
 * and then its lifts' columns. Each TAscenseur builds a shaft of floor labels, optional floor
 * masks, cabin keypads and header labels, owned through controles_. Afficher draws a new
 * TEtatAscenseur by comparing it with the previous one, so only changed parts are redrawn.
 * TClavier is a keypad of square buttons identified by a signed value, floor + 1 for cabin or up
 * and -(floor + 1) for down, whose pictures and click actions come from callbacks; clicks go
 * through the supervisor's virtual call methods and its On... events.
 */
#include "supervision/Superviseurs.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win/Timers.h"

namespace {

constexpr int kLargeurGaine = 28;
constexpr int kLargeurBouton = 16;
constexpr int kLargeurLibelles = 20;
constexpr int kLargeurMasque = 10;
constexpr int kLargeurMin = 84;
constexpr int kHauteurLegende = 30;
constexpr TColor kGris = clGray, kRouge = clRed;

// Edges that only touch do not count as overlap, since Right and Bottom are exclusive.
bool SeCoupent(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

void PoliceEtiquette(TFont& f, const char* nom, int taille, bool gras) {
  f.SetName(nom);
  f.SetSize(taille);
  f.SetStyle(gras ? fsBold : 0);
}

// Calls `action` for each floor whose bit differs between two sets.
template <class F>
void PourChaqueDifference(const TEnsembleEtages& a, const TEnsembleEtages& b, F action) {
  TEnsembleEtages x = OuExclusif(a, b);
  for (size_t i = 0; i < x.Octets.size(); ++i) {
    if (!x.Octets[i]) continue;
    for (int bit = 0; bit < 8; ++bit)
      if ((uint8_t(x.Octets[i]) >> bit) & 1) action(int(i) * 8 + bit);
  }
}

}  // namespace

// ------------------------------------------------------------------ TClavier

TClavier::TClavier(TComponent* owner) : TGraphicControl(owner) {
  // The pressed look is not set here: OnBouton handlers set Enfonce themselves, and may decline.
  OnMouseDown = [this](TComponent*, TMouseButton bouton, TShiftState shift, int x, int y) {
    int valeur = BoutonEn(x, y);
    if (valeur && OnBouton) OnBouton(valeur, bouton, shift);
  };
  // Releasing the mouse clears the pressed button and redraws only it.
  OnMouseUp = [this](TComponent*, TMouseButton, TShiftState, int, int) {
    int valeur = Enfonce;
    Enfonce = 0;
    if (valeur) Redessiner(valeur);
  };
}

void TClavier::Ajouter(int valeur, int x, int y) {
  // Each button is a 16-pixel square at (x, y) within the keypad.
  boutons_.push_back({valeur, Bounds(x, y, kLargeurBouton, kLargeurBouton)});
}

// Every button carrying that value is invalidated.
void TClavier::Redessiner(int valeur) {
  for (const TBouton& b : boutons_)
    if (b.Valeur == valeur) InvalidateRect(b.R);
}

// Both the up (+) and down (-) buttons of the floor are redrawn; a keypad with only one of them
// ignores the other.
void TClavier::RedessinerEtage(int etage) {
  Redessiner(etage + 1);
  Redessiner(-(etage + 1));
}

// The first matching button wins. 0 means no button, which is why floor values start at 1.
int TClavier::BoutonEn(int x, int y) const {
  for (const TBouton& b : boutons_)
    if (x >= b.R.Left && x < b.R.Right && y >= b.R.Top && y < b.R.Bottom) return b.Valeur;
  return 0;
}

void TClavier::Paint() {
  if (!Image) return;
  TRect clip = Canvas().ClipRect();
  // Only buttons overlapping the clip rectangle are drawn.
  for (const TBouton& b : boutons_)
    if (SeCoupent(b.R, clip)) DessinerImage(Canvas(), Image(b.Valeur, b.Valeur == Enfonce), b.R.Left, b.R.Top);
}

// ---------------------------------------------------------------- TAscenseur

TAscenseur::TAscenseur(TSuperviseur* superviseur) : TBackPanel(superviseur), Superviseur(superviseur) {
  SetBevelOuter(bvRaised);
  SetColor(clSilver);
  SetImage(superviseur->Fonds[1]);
  // Hidden until its group builds and shows it.
  Hide();
}

TAscenseur::~TAscenseur() { Vider(); }

// The labels' pointers are cleared first; each control in controles_ is then deleted, and the
// pointers into them are reset so nothing points at freed controls.
void TAscenseur::Vider() {
  DetruireEtiquettes();
  for (TControl* c : controles_) delete c;
  controles_.clear();
  masques_.clear();
  Gaine = nullptr;
  Cabine = nullptr;
  ClavierA = ClavierB = nullptr;
  Activite = nullptr;
}

// Only pointers are cleared here; the labels are deleted through controles_ by Vider.
void TAscenseur::DetruireEtiquettes() {
  for (TLabel*& l : lbIndicateurs) l = nullptr;
  lbNiveau = nullptr;
  pbFleche = nullptr;
  lbMode = nullptr;
  edDemarrages = nullptr;
  lbTitre = nullptr;
}

// Floor 0 is at the bottom: with a floor height of h, floor 2 starts at basEtages_ - 3h.
int TAscenseur::HautEtage(int etage) const { return basEtages_ - (etage + 1) * HAUTEUR_ETAGE; }

// A background of clNone gives a transparent label. The label joins controles_, so Vider deletes
// it.
TLabel* TAscenseur::Etiquette(const std::string& texte, int x, int y, int largeur, TColor encre, TColor fond) {
  auto* l = new TLabel(this);
  controles_.push_back(l);
  l->SetParent(this);
  l->SetAutoSize(false);
  l->SetAlignment(taCenter);
  l->SetLayout(tlCenter);
  l->SetBounds(x, y, largeur, 15);
  l->Font().SetStyle(fsBold);
  l->Font().SetColor(encre);
  l->SetTransparent(fond == clNone);
  if (fond != clNone) l->SetColor(fond);
  l->SetCaption(texte);
  return l;
}

// The heights must match the steps in ConstruireEtiquettes: 16, 16, 16, 38, 16 and 40, then 16 for
// the title and a margin at each end.
int TAscenseur::HauteurEntete() const {
  uint32_t o = Superviseur->Options();
  int y = MARGE;
  if (o & opNiveau) y += 16;
  if (o & opIndicateurs) y += 16;
  if (o & opMode) y += 16;
  if (o & opAltitude) y += 38;
  if (o & opIndicateurs2) y += 16;
  if (o & opDemarrages) y += 40;
  return y + 16 + MARGE;  // the title
}

TMasqueEtages* TAscenseur::Masque(int x, bool colonne1) {
  auto* m = new TMasqueEtages(this);
  controles_.push_back(m);
  masques_.push_back(m);
  m->SetParent(this);
  m->SetBounds(x, HautEtage(0), kLargeurMasque, HAUTEUR_ETAGE);
  // Each line's colour comes from masks 4 and 5 of side A (colonne1) or side B: fuchsia when both
  // are set, aqua for 4 only, lime for 5 only.
  m->CouleurLigne = [this, colonne1](int ligne) -> TColor {
    const TEnsembleEtages& m4 = colonne1 ? Etat.Masque4A : Etat.Masque4B;
    const TEnsembleEtages& m5 = colonne1 ? Etat.Masque5A : Etat.Masque5B;
    bool a = Etage(m4, ligne), b = Etage(m5, ligne);
    return a && b ? clFuchsia : a ? clAqua : b ? clLime : clNone;
  };
  // The button and shift keys are stored on the supervisor before the event, for its handler to
  // read.
  m->OnMouseDown = [this, m, colonne1](TComponent*, TMouseButton bouton, TShiftState shift, int, int y) {
    Superviseur->DernierBouton = bouton;
    Superviseur->DernierShift = shift;
    TAscenseur* moi = this;
    if (Superviseur->OnClicMasque) Superviseur->OnClicMasque(moi, colonne1, m->LigneEn(y));
  };
  m->SetCount(NbEtages);
  return m;
}

TBevelLabels* TAscenseur::Libelles(int x) {
  auto* l = new TBevelLabels(this);
  controles_.push_back(l);
  l->SetParent(this);
  PoliceEtiquette(l->Font(), "Courier New", 7, false);
  l->HauteurLigne = 16;
  l->SetBounds(x, HautEtage(0) + 4, kLargeurLibelles, 16);
  l->SetCount(NbEtages);
  for (int i = 0; i < NbEtages; ++i) l->SetTexteLigne(i, NomEtage(NomsEtages, i));
  return l;
}

// The keypad spans the group's floor count, so columns of lifts with fewer floors line up. Only
// served floors from EtageBas to EtageHaut and below NbEtages get a button.
TClavier* TAscenseur::ClavierCabine(int x, bool coteA) {
  auto* k = new TClavier(this);
  controles_.push_back(k);
  k->SetParent(this);
  int hauteur = nbEtagesGroupe_ * HAUTEUR_ETAGE;
  k->SetBounds(x, basEtages_ - hauteur, kLargeurBouton, hauteur);
  const TEnsembleEtages& desservi = coteA ? Config.DesserviA : Config.DesserviB;
  for (int f = std::max(EtageBas, 0); f <= EtageHaut && f < NbEtages; ++f)
    if (Etage(desservi, f)) k->Ajouter(f + 1, 0, hauteur - (f + 1) * HAUTEUR_ETAGE + 4);
  // A fire floor shows the fire picture first; otherwise a pending call or a pressed button shows
  // lit.
  k->Image = [this, coteA](int valeur, bool enfonce) {
    int f = valeur - 1;
    if (Etage(Etat.Feux, f)) return isFeux;
    return Etage(coteA ? Etat.AppelsCabineA : Etat.AppelsCabineB, f) || enfonce ? isCab1 : isCab0;
  };
  // Clicks only call with opClicCabine. The button shows pressed until the mouse is released, and
  // the floor is valeur - 1.
  k->OnBouton = [this, k, coteA](int valeur, TMouseButton bouton, TShiftState shift) {
    Superviseur->DernierBouton = bouton;
    Superviseur->DernierShift = shift;
    if (!(Superviseur->Options() & opClicCabine)) return;
    k->Enfonce = valeur;
    k->Redessiner(valeur);
    TAscenseur* moi = this;
    Superviseur->AppelCabine(moi, coteA, valeur - 1);
  };
  return k;
}

void TAscenseur::Construire(int hauteurEntete, int nbEtagesGroupe) {
  // Emptied first, so a rebuild does not duplicate controls.
  Vider();
  SetImage(Superviseur->Fonds[1]);
  // The floor area is as tall as the group's tallest lift, and at least as tall as this lift.
  nbEtagesGroupe_ = std::max(nbEtagesGroupe, NbEtages);
  basEtages_ = hauteurEntete + nbEtagesGroupe_ * HAUTEUR_ETAGE;
  uint32_t o = Superviseur->Options();
  int x = MARGE;
  auto gaine = [&] {
    Gaine = new TBevelLabels(this);
    controles_.push_back(Gaine);
    Gaine->SetParent(this);
    PoliceEtiquette(Gaine->Font(), "Courier New", 10, true);
    Gaine->Font().SetColor(clBlack);
    Gaine->BevelOuter = bvLowered;
    // Shaft labels show only for floors from EtageBas to EtageHaut.
    Gaine->SetBounds(x, HautEtage(0) + 3, kLargeurGaine, 18);
    Gaine->SetCount(std::max(NbEtages, 1));
    for (int i = 0; i < NbEtages; ++i) {
      Gaine->SetTexteLigne(i, NomEtage(NomsEtages, i));
      Gaine->SetLigneVisible(i, i >= EtageBas && i <= EtageHaut);
    }
    Gaine->OnMouseDown = [this](TComponent*, TMouseButton bouton, TShiftState shift, int, int y) {
      Superviseur->DernierBouton = bouton;
      Superviseur->DernierShift = shift;
      int resultat = 0;
      // The handler's result is not used.
      if (Superviseur->OnClicEtage) Superviseur->OnClicEtage(resultat, Gaine->LigneEn(y));
    };
    x += kLargeurGaine + 2;
  };
  auto masque = [&](bool colonne1) {
    if (!(o & opMasques)) return;
    Masque(x, colonne1);
    x += kLargeurMasque + 2;
  };
  auto clavier = [&](bool coteA) {
    (coteA ? ClavierA : ClavierB) = ClavierCabine(x, coteA);
    x += kLargeurBouton + 2;
  };
  auto libelles = [&] {
    if (!(o & opLibelles)) return;
    Libelles(x);
    x += kLargeurLibelles + 2;
  };
  // One side reads shaft, mask, keypad, labels. Two sides mirror around the shaft: labels, keypad
  // A, mask A, shaft, mask B, keypad B, labels. Each helper advances x.
  if (!DeuxFaces) {
    gaine();
    masque(true);
    clavier(true);
    libelles();
  } else {
    libelles();
    clavier(true);
    masque(true);
    gaine();
    masque(false);
    clavier(false);
    libelles();
  }
  // The width is at least kLargeurMin and the widest legend.
  int largeur = std::max({x + MARGE - 2, kLargeurMin, LargeurLegendes()});
  SetBounds(Left(), Top(), largeur, basEtages_ + MARGE);

  Cabine = new TPaintBox(this);
  controles_.push_back(Cabine);
  Cabine->SetParent(this);
  // Both layouts build the shaft, so Gaine is set here; the car is centred on it, (28 - 24) / 2 =
  // 2 pixels in.
  Cabine->SetBounds(Gaine->Left() + (kLargeurGaine - 24) / 2, 0, 24, 20);
  Cabine->OnPaint = [this](TComponent*) {
    DessinerImage(Cabine->Canvas(), ImageCabine(DeuxFaces, Etat.PorteAOuverte, Etat.PorteBOuverte), 0, 0);
  };
  Cabine->Hide();

  Activite = new TShape(this);
  controles_.push_back(Activite);
  Activite->SetParent(this);
  Activite->Brush().Color = clLime;
  Activite->Pen().Color = clLime;
  // A 2-pixel bar along the bottom edge; EtatRecu toggles it on each frame.
  Activite->SetBounds(0, Height() - 2, largeur, 2);
  Activite->Hide();

  int y = MARGE;
  ConstruireEtiquettes(y);
  // The title sits just above the floor area, and falls back to the lift's number.
  lbTitre = Etiquette(Titre.empty() ? std::to_string(Numero) : Titre, 0, hauteurEntete - 16 - MARGE, largeur, clBlack);

  // Makes the next Afficher redraw everything once.
  toutDessiner_ = true;
  Afficher(Etat);
}

int TAscenseur::LargeurLegendes() const {
  uint32_t o = Superviseur->Options();
  // A 1-by-1 bitmap gives a canvas for measuring text in the panel's bold font; only legends of
  // shown options count.
  TBitmap mesure(1, 1);
  TCanvas& c = mesure.Canvas();
  c.Font.Assign(Font());
  c.Font.SetStyle(fsBold);
  int largeur = 0;
  if (o & opAltitude) largeur = std::max(largeur, c.TextWidth(Superviseur->LibelleAltitude));
  if (o & opDemarrages) largeur = std::max(largeur, c.TextWidth(Superviseur->LibelleDemarrages));
  return largeur + 2 * MARGE;
}

void TAscenseur::ConstruireEtiquettes(int& y) {
  uint32_t o = Superviseur->Options();
  int largeur = Width();
  // Each block advances y by the amount HauteurEntete counts for it.
  if (o & opNiveau) {
    int x = (largeur - 45) / 2;
    lbNiveau = Etiquette("", x, y, 30, clRed, clBlack);
    pbFleche = new TPaintBox(this);
    controles_.push_back(pbFleche);
    pbFleche->SetParent(this);
    pbFleche->SetBounds(x + 30, y, 15, 15);
    pbFleche->OnPaint = [this](TComponent*) { PeindreFleche(); };
    y += 16;
  }
  if (o & opIndicateurs) {
    static const char* const textes[3] = {"6", "8", "10"};
    // Indicators 0 to 2 start grey; Afficher recolours them red when set.
    for (int i = 0; i < 3; ++i) lbIndicateurs[i] = Etiquette(textes[i], (largeur - 60) / 2 + 20 * i, y, 20, kGris);
    y += 16;
  }
  if (o & opMode) {
    // The mode label takes 90% of the width, and at least 58 pixels.
    int l = std::max(largeur * 9 / 10, 58);
    lbMode = Etiquette("", (largeur - l) / 2, y, l, clBlack, clNone);
    y += 16;
  }
  if (o & opAltitude) {
    Etiquette(Superviseur->LibelleAltitude, 0, y, largeur, clBlack);
    auto* ed = new TEdit(this);
    controles_.push_back(ed);
    ed->SetParent(this);
    ed->SetReadOnly(true);
    ed->SetBounds((largeur - 58) / 2, y + 16, 58, 20);
    y += 38;
  }
  if (o & opIndicateurs2) {
    static const char* const textes[3] = {"BS", "CP", "Rz"};
    for (int i = 0; i < 3; ++i)
      lbIndicateurs[3 + i] = Etiquette(textes[i], (largeur - 60) / 2 + 20 * i, y, 20, kRouge);
    y += 16;
  }
  if (o & opDemarrages) {
    Etiquette(Superviseur->LibelleDemarrages, 0, y, largeur, clBlack);
    edDemarrages = new TEdit(this);
    controles_.push_back(edDemarrages);
    edDemarrages->SetParent(this);
    edDemarrages->SetReadOnly(true);
    edDemarrages->SetBounds((largeur - 58) / 2, y + 16, 58, 20);
    y += 40;
  }
}

void TAscenseur::PeindreFleche() {
  TFleche fleche = FlecheDe(Etat.Fleche1, Etat.Fleche2);
  if (fleche == flAucune) return;
  TCanvas& c = pbFleche->Canvas();
  // Red takes precedence over yellow, and yellow over the default lime.
  TColor couleur = Etat.FlecheRouge ? clRed : Etat.FlecheJaune ? clYellow : clLime;
  c.Brush.Style = bsSolid;
  c.Brush.Color = couleur;
  c.Pen.Color = couleur;
  // For both directions, two smaller triangles share the 15-pixel box.
  bool deux = fleche == flDeuxSens;
  if (fleche == flMontee || deux) c.Polygon({{7, 1}, {13, deux ? 6 : 11}, {1, deux ? 6 : 11}});
  if (fleche == flDescente || deux) c.Polygon({{1, deux ? 8 : 3}, {13, deux ? 8 : 3}, {7, 13}});
}

void TAscenseur::SetIndice(const std::string& indice) {
  // The hint lives on the mode label, so without one nothing is kept.
  if (!lbMode) return;
  lbMode->SetHint(indice);
  lbMode->SetShowHint(!indice.empty());
}

void TAscenseur::PlacerCabine() {
  if (!Cabine) return;
  // A floor outside the configured range hides the car and clears the level label.
  if (Etat.Etage < 0 || Etat.Etage >= NbEtages) {
    Cabine->Hide();
    if (lbNiveau) lbNiveau->SetCaption("");
    return;
  }
  Cabine->SetBounds(Cabine->Left(), HautEtage(Etat.Etage) + (HAUTEUR_ETAGE - Cabine->Height()) / 2, Cabine->Width(),
                    Cabine->Height());
  Cabine->Show();
  if (lbNiveau) lbNiveau->SetCaption(NomEtage(NomsEtages, Etat.Etage));
  // A lift alone in its group scrolls so that its car stays in view.
  if (Groupe && Groupe->Ascenseurs.size() == 1 && Superviseur->Defilement) Superviseur->Defilement->ScrollInView(Cabine);
}

void TAscenseur::AfficherEtat() {
  bool deconnecte = Etat.Mode == maDeconnecte;
  // A disconnected lift is drawn as a plain red panel, without its custom painting.
  SetPersoPeinture(!deconnecte);
  SetColor(deconnecte ? clRed : clSilver);
  if (!lbMode) return;
  TCouleursMode c = CouleursMode(Etat.Mode);
  // A white background makes the label transparent.
  lbMode->SetTransparent(c.Fond == clWhite);
  lbMode->SetColor(c.Fond);
  lbMode->Font().SetColor(c.Texte);
  lbMode->SetCaption(TexteMode(Superviseur->NomMode(Etat.Mode), Etat.Mode, Etat.Defaut));
}

void TAscenseur::Afficher(const TEtatAscenseur& etat) {
  TEtatAscenseur nouveau = etat;
  // The handler may change the copy before it becomes the stored record.
  if (Superviseur->OnAffichage) Superviseur->OnAffichage(this, nouveau);
  const TEtatAscenseur ancien = Etat;
  Etat = nouveau;
  // The flag is consumed even when nothing is built yet; Construire sets it again.
  bool tout = toutDessiner_;
  toutDessiner_ = false;
  if (!Gaine) return;  // not built yet: the record waits for Construire

  if (tout || ancien.Etage != nouveau.Etage) {
    PlacerCabine();
    // The label at the car's floor is hidden, since the car is drawn over it; otherwise only the
    // old and new floors' lines are updated.
    auto visible = [&](int i) { return i >= EtageBas && i <= EtageHaut && i != nouveau.Etage; };
    if (tout) {
      for (int i = 0; i < NbEtages; ++i) Gaine->SetLigneVisible(i, visible(i));
    } else {
      for (int i : {ancien.Etage, nouveau.Etage})
        if (i >= 0 && i < NbEtages) Gaine->SetLigneVisible(i, visible(i));
    }
  }
  if (lbNiveau && (tout || ancien.NiveauVert != nouveau.NiveauVert || ancien.NiveauJaune != nouveau.NiveauJaune))
    lbNiveau->Font().SetColor(nouveau.NiveauVert ? clLime : nouveau.NiveauJaune ? clYellow : clRed);
  if (tout || ancien.Mouvement != nouveau.Mouvement) MouvementChange();
  // The event fires on the first still frame after PeriodeInactiviteMs and then restarts the
  // count, so it repeats while idle; it is checked only when Afficher runs.
  if (Superviseur->OnInactivite) {
    int64_t maintenant = TimerClockMs();
    if (nouveau.Mouvement) {
      debutInactivite_ = maintenant;
    } else if (maintenant - debutInactivite_ >= Superviseur->PeriodeInactiviteMs) {
      debutInactivite_ = maintenant;
      Superviseur->OnInactivite(this);
    }
  }
  if (tout || ancien.PorteAOuverte != nouveau.PorteAOuverte || ancien.PorteBOuverte != nouveau.PorteBOuverte)
    Cabine->Invalidate();
  for (int i = 0; i < 6; ++i)
    if (lbIndicateurs[i] && (tout || ancien.Indicateurs[i] != nouveau.Indicateurs[i]))
      lbIndicateurs[i]->Font().SetColor(nouveau.Indicateurs[i] ? kRouge : kGris);
  if (pbFleche && (tout || ancien.Fleche1 != nouveau.Fleche1 || ancien.Fleche2 != nouveau.Fleche2 ||
                   ancien.FlecheRouge != nouveau.FlecheRouge || ancien.FlecheJaune != nouveau.FlecheJaune))
    pbFleche->Invalidate();

  auto redessinerAppels = [&](TClavier* k, const TEnsembleEtages& a, const TEnsembleEtages& b) {
    if (!k) return;
    // A full redraw invalidates the whole keypad; otherwise only floors whose bit changed are
    // redrawn.
    if (tout) k->Invalidate();
    else PourChaqueDifference(a, b, [&](int f) { k->RedessinerEtage(f); });
  };
  redessinerAppels(ClavierA, ancien.AppelsCabineA, nouveau.AppelsCabineA);
  redessinerAppels(ClavierB, ancien.AppelsCabineB, nouveau.AppelsCabineB);

  for (size_t m = 0; m < masques_.size(); ++m) {
    // The first mask built is side A's. One-sided lifts have only that mask.
    bool colonne1 = m == 0;
    if (tout) {
      for (int i = 0; i < masques_[m]->Count(); ++i) masques_[m]->Colorer(i);
      continue;
    }
    auto colorer = [&](int f) { masques_[m]->Colorer(f); };
    PourChaqueDifference(colonne1 ? ancien.Masque4A : ancien.Masque4B, colonne1 ? nouveau.Masque4A : nouveau.Masque4B,
                         colorer);
    PourChaqueDifference(colonne1 ? ancien.Masque5A : ancien.Masque5B, colonne1 ? nouveau.Masque5A : nouveau.Masque5B,
                         colorer);
  }

  // The group gathers its fire floors again, and cabin keys are redrawn because the fire picture
  // takes precedence.
  if (!(ancien.Feux == nouveau.Feux)) {
    if (Groupe) Groupe->AfficherFeux();
    redessinerAppels(ClavierA, ancien.Feux, nouveau.Feux);
    redessinerAppels(ClavierB, ancien.Feux, nouveau.Feux);
  }
  if (tout || ancien.Mode != nouveau.Mode || ancien.Defaut != nouveau.Defaut) {
    AfficherEtat();
    // The event fires on a change of mode only, not on a new fault code.
    if (ancien.Mode != nouveau.Mode && Superviseur->OnChangementEtat) Superviseur->OnChangementEtat(this);
  }
  // A negative count shows as an empty field.
  if (edDemarrages && (tout || ancien.Demarrages != nouveau.Demarrages))
    edDemarrages->SetText(nouveau.Demarrages < 0 ? std::string() : std::to_string(nouveau.Demarrages));
}

void TAscenseur::MouvementChange() {
  if (Superviseur->OnMouvement) Superviseur->OnMouvement(this);
}

void TAscenseur::AppliquerConfiguration(const TParametresAscenseur& config) {
  Config = config;
  NbEtages = config.NbEtages;
  EtageBas = config.EtageBas;
  EtageHaut = config.EtageHaut;
  DeuxFaces = config.DeuxFaces;
  // Only a panel already displayed is rebuilt; otherwise the first Arranger builds with this
  // configuration.
  if (Superviseur->Affiche()) Superviseur->Arranger();
}

// ---------------------------------------------------------------- TMultiplex

TMultiplex::TMultiplex(TSuperviseur* superviseur, int numero)
    : TBackPanel(superviseur), Numero(numero), Superviseur(superviseur) {
  SetBevelOuter(bvLowered);
  // The group background colour.
  SetColor(0x5A4A3A);
  SetImage(superviseur->Fonds[0]);
}

TMultiplex::~TMultiplex() {
  // The lifts outlive their group: they are the panel's.
  for (TAscenseur* a : Ascenseurs) {
    a->SetParent(nullptr);
    a->Groupe = nullptr;
  }
}

bool TMultiplex::DeuxFaces() const {
  // True if any lift in the group is two-sided.
  return std::any_of(Ascenseurs.begin(), Ascenseurs.end(), [](const TAscenseur* a) { return a->DeuxFaces; });
}

// If any floor has both directions, the keypad is 37 pixels wide: up at x 0 and down at 21, and
// single-direction buttons centred at 10. Otherwise it is 16 wide and all buttons sit at 0.
TClavier* TMultiplex::ClavierPalier(int& x, int hauteurEntete, bool coteA) {
  const TEnsembleEtages& montee = coteA ? MonteeA : MonteeB;
  const TEnsembleEtages& descente = coteA ? DescenteA : DescenteB;
  bool deux = false;
  for (int f = 0; f < NbEtages; ++f) deux = deux || (Etage(montee, f) && Etage(descente, f));
  auto* k = new TClavier(this);
  k->SetParent(this);
  int hauteur = NbEtages * HAUTEUR_ETAGE;
  int largeur = deux ? 32 + 5 : kLargeurBouton;
  k->SetBounds(x, MARGE + hauteurEntete, largeur, hauteur);
  for (int f = 0; f < NbEtages; ++f) {
    int y = hauteur - (f + 1) * HAUTEUR_ETAGE + 4;
    bool m = Etage(montee, f), d = Etage(descente, f);
    if (m) k->Ajouter(f + 1, deux && d ? 0 : deux ? 10 : 0, y);
    if (d) k->Ajouter(-(f + 1), deux && m ? 21 : deux ? 10 : 0, y);
  }
  // Positive values are up calls and negative ones down, looked up in the group's landing sets for
  // that side.
  k->Image = [this, coteA](int valeur, bool enfonce) {
    int f = std::abs(valeur) - 1;
    const TEnsembleEtages& e = valeur > 0 ? (coteA ? PalierMonteeA : PalierMonteeB)
                                          : (coteA ? PalierDescenteA : PalierDescenteB);
    bool allume = Etage(e, f) || enfonce;
    return valeur > 0 ? (allume ? isPalM1 : isPalM0) : (allume ? isPalD1 : isPalD0);
  };
  k->OnBouton = [this, k, coteA](int valeur, TMouseButton bouton, TShiftState shift) {
    Superviseur->DernierBouton = bouton;
    Superviseur->DernierShift = shift;
    // Only the left button calls, and only with opClicPalier; a handler that clears the group
    // leaves the button unpressed.
    if (!(Superviseur->Options() & opClicPalier) || bouton != mbLeft) return;
    TMultiplex* groupe = this;
    Superviseur->AppelPalier(groupe, coteA, std::abs(valeur) - 1, valeur > 0);
    if (groupe) {
      k->Enfonce = valeur;
      k->Redessiner(valeur);
    }
  };
  auto* legende = new TLabel(this);
  legende->SetParent(this);
  legende->SetAutoSize(false);
  legende->SetAlignment(taCenter);
  legende->SetTransparent(true);
  legende->Font().SetHeight(-16);
  legende->Font().SetColor(clWhite);
  legende->SetBounds(x - 4, MARGE + hauteurEntete + hauteur + MARGE, largeur + 8, kHauteurLegende - 8);
  // The F1 and F2 captions show only when the group has a two-sided lift.
  legende->SetCaption(DeuxFaces() ? (coteA ? "F1" : "F2") : "");
  x += largeur + MARGE;
  return k;
}

TBevelLabels* TMultiplex::Numeros(int& x, int hauteurEntete) {
  auto* n = new TBevelLabels(this);
  n->SetParent(this);
  PoliceEtiquette(n->Font(), "Courier New", 7, false);
  n->Font().SetColor(clWhite);
  n->HauteurLigne = 16;
  // Placed at the bottom floor's row, with names taken from the group's first lift.
  n->SetBounds(x, MARGE + hauteurEntete + NbEtages * HAUTEUR_ETAGE - HAUTEUR_ETAGE + 4, kLargeurLibelles, 16);
  n->SetCount(std::max(NbEtages, 1));
  std::string noms = Ascenseurs.empty() ? std::string() : Ascenseurs.front()->NomsEtages;
  for (int i = 0; i < NbEtages; ++i) n->SetTexteLigne(i, NomEtage(noms, i));
  x += kLargeurLibelles + 2;
  return n;
}

void TMultiplex::Construire() {
  uint32_t o = Superviseur->Options();
  // The group's floors, header height and landing sets are the largest and the union over its
  // lifts.
  NbEtages = 0;
  int hauteurEntete = 0;
  MonteeA = DescenteA = MonteeB = DescenteB = {};
  for (TAscenseur* a : Ascenseurs) {
    NbEtages = std::max(NbEtages, a->NbEtages);
    hauteurEntete = std::max(hauteurEntete, a->HauteurEntete());
    MonteeA = Ou(MonteeA, a->Config.MonteeA);
    DescenteA = Ou(DescenteA, a->Config.DescenteA);
    MonteeB = Ou(MonteeB, a->Config.MonteeB);
    DescenteB = Ou(DescenteB, a->Config.DescenteB);
  }
  SetImage(Superviseur->Fonds[0]);
  int hauteurColonne = hauteurEntete + NbEtages * HAUTEUR_ETAGE + MARGE;
  int hauteur = MARGE + hauteurColonne + MARGE + kHauteurLegende;
  SetBounds(Left(), Top(), Width(), hauteur);
  int x = MARGE;
  if (o & opColonneInterdits) {
    ColonneInterdits = new TClavier(this);
    ColonneInterdits->SetParent(this);
    int h = NbEtages * HAUTEUR_ETAGE;
    ColonneInterdits->SetBounds(x, MARGE + hauteurEntete, kLargeurBouton, h);
    for (int f = 0; f < NbEtages; ++f) ColonneInterdits->Ajouter(f + 1, 0, h - (f + 1) * HAUTEUR_ETAGE + 4);
    // The fire picture takes precedence over the forbidden one, and each needs its option.
    ColonneInterdits->Image = [this](int valeur, bool) {
      uint32_t options = Superviseur->Options();
      if (Etage(Feux, valeur - 1) && (options & opFeux)) return isFeux;
      if (Etage(interditsAffiches_, valeur - 1) && (options & opInterdits)) return isInterdit;
      return isOk;
    };
    ColonneInterdits->OnBouton = [this](int valeur, TMouseButton bouton, TShiftState shift) {
      Superviseur->DernierBouton = bouton;
      Superviseur->DernierShift = shift;
      // A toggle needs opInterdits and Ctrl, and never applies to a fire floor.
      if (!(Superviseur->Options() & opInterdits) || !(shift & ssCtrl) || Etage(Feux, valeur - 1)) return;
      TMultiplex* groupe = this;
      Superviseur->BasculerInterdiction(groupe, valeur - 1);
    };
    x += kLargeurBouton + MARGE;
  }
  if (o & opNumeros) Numeros(x, hauteurEntete);
  PalierA = ClavierPalier(x, hauteurEntete, true);
  bool visible = false;
  for (TAscenseur* a : Ascenseurs) {
    // Hidden lifts still join the group but are not built and take no width; the group shows only
    // if one lift is shown.
    a->Groupe = this;
    a->SetParent(this);
    if (!a->Montre) {
      a->Hide();
      continue;
    }
    a->Construire(hauteurEntete, NbEtages);
    a->SetBounds(x, MARGE, a->Width(), hauteurColonne);
    a->Show();
    x += a->Width() + MARGE;
    visible = true;
  }
  if (DeuxFaces()) {
    // The second side's landing keypad goes to the right of the lifts.
    PalierB = ClavierPalier(x, hauteurEntete, false);
    if (o & opNumeros) Numeros(x, hauteurEntete);
  }
  lbTitre = new TLabel(this);
  lbTitre->SetParent(this);
  lbTitre->SetAutoSize(false);
  lbTitre->SetAlignment(taCenter);
  lbTitre->SetTransparent(true);
  lbTitre->Font().SetStyle(fsBold);
  lbTitre->Font().SetColor(clWhite);
  lbTitre->SetBounds(MARGE, hauteur - kHauteurLegende + 8, std::max(x - 2 * MARGE, 10), 16);
  // A lift alone (group -1) has no group to name.
  lbTitre->SetCaption(!Titre.empty() ? Titre : Numero >= 0 ? std::to_string(Numero) : std::string());
  SetBounds(Left(), Top(), x, hauteur);
  SetVisible(visible);
  // These snapshots are what later redraws compare against.
  interditsAffiches_ = Interdits();
  Feux = {};
  for (TAscenseur* a : Ascenseurs) Feux = Ou(Feux, a->Etat.Feux);
  AfficherPaliers();
}

// The group's landing calls are the union over its lifts; only buttons whose floor changed are
// redrawn, up with +(floor + 1) and down with -(floor + 1).
void TMultiplex::AfficherPaliers() {
  TEnsembleEtages* groupe[4] = {&PalierMonteeA, &PalierDescenteA, &PalierMonteeB, &PalierDescenteB};
  TEnsembleEtages nouveaux[4];
  for (TAscenseur* a : Ascenseurs) {
    nouveaux[0] = Ou(nouveaux[0], a->Etat.PalierMonteeA);
    nouveaux[1] = Ou(nouveaux[1], a->Etat.PalierDescenteA);
    nouveaux[2] = Ou(nouveaux[2], a->Etat.PalierMonteeB);
    nouveaux[3] = Ou(nouveaux[3], a->Etat.PalierDescenteB);
  }
  for (int i = 0; i < 4; ++i) {
    TClavier* k = i < 2 ? PalierA : PalierB;
    int signe = i % 2 == 0 ? 1 : -1;
    if (k) PourChaqueDifference(*groupe[i], nouveaux[i], [&](int f) { k->Redessiner(signe * (f + 1)); });
    *groupe[i] = nouveaux[i];
  }
}

void TMultiplex::AfficherFeux() {
  TEnsembleEtages nouveaux;
  for (TAscenseur* a : Ascenseurs) nouveaux = Ou(nouveaux, a->Etat.Feux);
  // The landing keypads and the forbidden column all show the fire picture, so each redraws
  // changed floors.
  PourChaqueDifference(Feux, nouveaux, [&](int f) {
    for (TClavier* k : {PalierA, PalierB, ColonneInterdits})
      if (k) k->RedessinerEtage(f);
  });
  Feux = nouveaux;
}

// A floor is forbidden for the group only if it is forbidden for every lift; an empty group has
// none.
TEnsembleEtages TMultiplex::Interdits() const {
  if (Ascenseurs.empty()) return {};
  TEnsembleEtages e = Ascenseurs.front()->Interdits;
  for (TAscenseur* a : Ascenseurs) e = Et(e, a->Interdits);
  return e;
}

void TMultiplex::SetInterdits(const TEnsembleEtages& interdits) {
  // Each lift receives the same set, so the group's intersection becomes exactly this set.
  for (TAscenseur* a : Ascenseurs) a->Interdits = interdits;
  RedessinerInterdits();
}

void TMultiplex::RedessinerInterdits() {
  TEnsembleEtages nouveaux = Interdits();
  // Only floors whose forbidden state changed are redrawn.
  if (ColonneInterdits)
    PourChaqueDifference(interditsAffiches_, nouveaux, [&](int f) { ColonneInterdits->Redessiner(f + 1); });
  interditsAffiches_ = nouveaux;
}

// -------------------------------------------------------------- TSuperviseur

TSuperviseur::TSuperviseur(TComponent* owner) : TPanel(owner) {
  SetBevelOuter(bvNone);
  SetParentColor(true);
  Defilement = new TExScrollBox(this);
  Defilement->SetParent(this);
  Defilement->SetAlign(alClient);
  // Each mode starts with its default name.
  for (int i = 0; i < NB_MODES; ++i) NomsModes[i] = NomModeParDefaut(uint8_t(i));
}

TSuperviseur::~TSuperviseur() {
  // Groups go first: their destructor detaches the lifts, which are then deleted here.
  LibererGroupes();
  for (TAscenseur* a : Ascenseurs) delete a;
  Ascenseurs.clear();
}

// A mode outside the table has no name.
std::string TSuperviseur::NomMode(uint8_t mode) const { return mode < NB_MODES ? NomsModes[mode] : std::string(); }

void TSuperviseur::AjouterAscenseur(TAscenseur* ascenseur) { Ascenseurs.push_back(ascenseur); }

void TSuperviseur::LibererGroupes() {
  for (TMultiplex* g : Groupes) delete g;
  Groupes.clear();
}

void TSuperviseur::AppelCabine(TAscenseur*& ascenseur, bool coteA, int etage) {
  if (OnAppelCabine) OnAppelCabine(ascenseur, coteA, etage);
}

void TSuperviseur::AppelPalier(TMultiplex*& groupe, bool coteA, int etage, bool montee) {
  if (OnAppelPalier) OnAppelPalier(groupe, coteA, etage, montee);
}

void TSuperviseur::BasculerInterdiction(TMultiplex*& groupe, int etage) {
  if (OnInterdiction) OnInterdiction(groupe, etage);
}

void TSuperviseur::SetOptions(uint32_t options) {
  if (options == options_) return;
  options_ = options;
  // Nothing is rebuilt before the first Arranger.
  if (affiche_) Arranger();
}

void TSuperviseur::Arranger() {
  // A configuration applied or an option changed while the panel is being
  // laid out asks for one more pass, never for a nested one.
  if (arrangeant_) {
    encore_ = true;
    return;
  }
  arrangeant_ = true;
  // The first Arranger marks the panel as displayed, from then on configurations and options
  // rebuild it.
  affiche_ = true;
  do {
    encore_ = false;
    Hide();
    LibererGroupes();
    // A stable sort keeps lifts with equal keys in the order they were added.
    std::stable_sort(Ascenseurs.begin(), Ascenseurs.end(),
                     [](const TAscenseur* a, const TAscenseur* b) { return a->Cle < b->Cle; });
    for (TAscenseur* a : Ascenseurs) {
      TMultiplex* groupe = nullptr;
      // A lift whose group number is negative always gets a group of its own.
      if (a->NumeroGroupe >= 0)
        for (TMultiplex* g : Groupes)
          if (g->Numero == a->NumeroGroupe) groupe = g;
      if (!groupe) {
        groupe = new TMultiplex(this, a->NumeroGroupe);
        groupe->SetParent(Defilement);
        Groupes.push_back(groupe);
      }
      groupe->Ascenseurs.push_back(a);
    }
    SeulementSeuls = std::all_of(Groupes.begin(), Groupes.end(),
                                 [](const TMultiplex* g) { return g->Ascenseurs.size() <= 1; });
    int x = 0, hauteur = 0;
    for (TMultiplex* g : Groupes) {
      g->Construire();
      g->SetBounds(x, 0, g->Width(), g->Height());
      // Hidden groups take no width, and the next group starts where they were.
      if (g->Visible()) x += g->Width();
      hauteur = std::max(hauteur, g->Height());
    }
    Defilement->UpdateExtent();
    // The scroll box's frame takes its share too, and a little room so that
    // no scroll bar shows when everything fits.
    constexpr int kCadre = 8;
    // The wanted size adds the panel's parts outside the scroll box's client area.
    LargeurVoulue = x + Width() - Defilement->ClientWidth() + kCadre;
    HauteurVoulue = hauteur + Height() - Defilement->ClientHeight() + kCadre;
    if (OnArranged) OnArranged(this);
  } while (encore_);
  arrangeant_ = false;
  Show();
  // The ground floors first: a tall group opens scrolled to its bottom.
  if (!Groupes.empty() && Groupes.front()->lbTitre) Defilement->ScrollInView(Groupes.front()->lbTitre);
}
