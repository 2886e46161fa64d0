/*
 * The graph options dialog edits a chart's curves live: colour, width and visibility for the curve
 * under the selected tab, an animated zoom switch, and the folder for saved curves. It can add one
 * derived XY curve, which takes one curve's values as X and another's as Y. A capture page lists a
 * choice box per measured channel and reports each choice to its owner. Zoom, folder and per-curve
 * look persist in one registry key: Charger reads at construction, Sauver writes on OK, and
 * AppliquerCourbes gives any chart the saved looks by series position. The `miseAJour_` flag tells
 * the dialog's own control updates apart from the user's.
 */
#include "windows/FGraphOptions.h"

#include <algorithm>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "platform/win/Registry.h"
#include "ui/TraductionsFormes.h"
#include "windows/FGrilleOptions.h"
#include "windows/KalderSeries.h"

// Registry key for the zoom, folder and per-series settings. Every access opens it with creation.
const char* const CLE_GRAPH = "\\Software\\Brenmar\\Kalder\\Graph";

// Default for the curves folder when the registry holds none.
std::string DossierGraphDefaut() {
  // The program's folder is not the user's to write into on Linux.
  return SousDossierMessage(UserDataFolder() + "/kalder", 112);
}

TFGraphOption::TFGraphOption(TComponent* owner, TChart* graphe) : TForm(owner), graphe_(graphe) {
  // These handlers are registered before the form resource is loaded, which refers to them by
  // these names.
  DefineMethod("TabCourbesChange", TNotifyEvent([this](TComponent*) { TabCourbesChange(); }));
  DefineMethod("BtCouleurClick", TNotifyEvent([this](TComponent*) { ChoisirCouleur(); }));
  // While `miseAJour_` is set, the dialog is filling its controls from a curve, and writing them
  // back to that curve is skipped.
  DefineMethod("LargeurChange", TNotifyEvent([this](TComponent*) {
                 if (TKalderSeries* c = Courbe(); c && !miseAJour_) c->SetLineWidth(Largeur->Value());
               }));
  DefineMethod("cbVisibleClick", TNotifyEvent([this](TComponent*) {
                 if (TKalderSeries* c = Courbe(); c && !miseAJour_) c->SetActive(cbVisible->Checked());
               }));
  DefineMethod("cbZoomClick", TNotifyEvent([this](TComponent*) {
                 if (!miseAJour_) graphe_->AnimatedZoom = cbZoom->Checked();
               }));
  DefineMethod("btXYClick", TNotifyEvent([this](TComponent*) { AjouterXY(); }));
  DefineMethod("ValeursChange", TNotifyEvent([this](TComponent*) {
                 if (!miseAJour_) RemplirXY();
               }));
  LoadFormFromResource("FGraphOption.dfm", this);
  Pages = FormComponent<TPageControl>(this, "Pages");
  pgCapture = FormComponent<TTabSheet>(this, "pgCapture");
  pgCourbes = FormComponent<TTabSheet>(this, "pgCourbes");
  pgAutre = FormComponent<TTabSheet>(this, "pgAutre");
  SbCapture = FormComponent<TScrollBox>(this, "SbCapture");
  Titre = FormComponent<TEdit>(this, "Titre");
  TabCourbes = FormComponent<TTabControl>(this, "TabCourbes");
  Shape = FormComponent<TShape>(this, "Shape");
  BtCouleur = FormComponent<TButton>(this, "BtCouleur");
  Largeur = FormComponent<TSpinEdit>(this, "Largeur");
  cbVisible = FormComponent<TCheckBox>(this, "cbVisible");
  PanelXY = FormComponent<TPanel>(this, "PanelXY");
  ValeursX = FormComponent<TComboBox>(this, "ValeursX");
  ValeursY = FormComponent<TComboBox>(this, "ValeursY");
  btXY = FormComponent<TButton>(this, "btXY");
  cbZoom = FormComponent<TCheckBox>(this, "cbZoom");
  DossierGraph = FormComponent<TEdit>(this, "DossierGraph");
  ColorDialog = FormComponent<TColorDialog>(this, "ColorDialog");
  btOK = FormComponent<TButton>(this, "btOK");
  btAnnuler = FormComponent<TButton>(this, "btAnnuler");
  Shape->OnClick = [this](TComponent*) { ChoisirCouleur(); };
  TraduireForme(this);
  // Stays hidden until ConstruireCanaux builds at least one channel.
  pgCapture->SetTabVisible(false);
  Charger();
}

// Rebuilds the capture page. The old choice boxes are deleted, then every remaining child of the
// scroll box (the labels). Row i is 30 pixels below row i-1, so row 2 has its label at 70 and its
// box at 65. Each box reports its own channel index through OnChoisirCanal.
void TFGraphOption::ConstruireCanaux(int nbMesures, const std::vector<TProfile>& profils) {
  for (TComboBox* b : canaux_) delete b;
  canaux_.clear();
  for (int i = SbCapture->ControlCount() - 1; i >= 0; --i) delete SbCapture->Controls(i);
  for (int i = 0; i < nbMesures; ++i) {
    auto* label = new TLabel(this);
    label->SetParent(SbCapture);
    label->SetBounds(5, 10 + 30 * i, 40, 16);
    label->SetText("Visu" + std::to_string(i + 1));
    auto* boite = new TComboBox(this);
    boite->SetParent(SbCapture);
    boite->SetStyle(csDropDownList);
    boite->SetBounds(40, 5 + 30 * i, std::max(60, SbCapture->Width() - 70), 22);
    boite->Tag = i;
    for (const TProfile& p : profils) boite->Items().Add(p.Code + ", " + p.Titre);
    boite->OnChange = [this, i](TComponent*) {
      if (OnChoisirCanal) OnChoisirCanal(i);
    };
    canaux_.push_back(boite);
  }
  SbCapture->UpdateExtent();
  pgCapture->SetTabVisible(nbMesures > 0);
}

// Values are matched to series by position, not by title. With `complet` false, only colours are
// applied. A value of the wrong type skips the rest of that series only.
void TFGraphOption::AppliquerCourbes(TChart* chart, bool complet) {
  TRegistry registre;
  if (!registre.OpenKey(CLE_GRAPH, true)) return;
  for (int i = 0; i < chart->SeriesCount(); ++i) {
    TFastLineSeries* s = chart->Series(i);
    std::string n = std::to_string(i);
    try {
      if (registre.ValueExists("SeriesCouleur" + n)) s->SetSeriesColor(registre.ReadInteger("SeriesCouleur" + n));
      if (!complet) continue;
      if (registre.ValueExists("SeriesVisible" + n)) s->SetActive(registre.ReadBool("SeriesVisible" + n));
      if (registre.ValueExists("SeriesLargeur" + n)) s->SetLineWidth(registre.ReadInteger("SeriesLargeur" + n));
    } catch (const std::exception&) {
      // A value of the wrong type keeps the curve's own look.
    }
  }
}

// The animated zoom defaults to on when the key cannot be opened or holds no value. It is set
// under the guard and then given to the chart explicitly.
void TFGraphOption::Charger() {
  TRegistry registre;
  bool ouvert = registre.OpenKey(CLE_GRAPH, true);
  miseAJour_ = true;
  cbZoom->SetChecked(!ouvert || !registre.ValueExists("ZoomAnime") || registre.ReadBool("ZoomAnime"));
  miseAJour_ = false;
  graphe_->AnimatedZoom = cbZoom->Checked();
  DossierGraph->SetText(ouvert && registre.ValueExists("DossierCourbes") ? registre.ReadString("DossierCourbes")
                                                                        : DossierGraphDefaut());
}

// Written by series index, to match AppliquerCourbes.
void TFGraphOption::Sauver() {
  TRegistry registre;
  if (!registre.OpenKey(CLE_GRAPH, true)) return;
  registre.WriteBool("ZoomAnime", cbZoom->Checked());
  registre.WriteString("DossierCourbes", DossierGraph->GetText());
  for (int i = 0; i < graphe_->SeriesCount(); ++i) {
    TFastLineSeries* s = graphe_->Series(i);
    std::string n = std::to_string(i);
    registre.WriteInteger("SeriesCouleur" + n, s->SeriesColor());
    registre.WriteBool("SeriesVisible" + n, s->Active());
    registre.WriteInteger("SeriesLargeur" + n, s->LineWidth());
  }
}

// Rebuilds the tabs (an untitled series shows its index) and the X and Y lists, which leave out
// the XY curve. The XY index is dropped if that series is gone or no longer titled "XY". The
// previous tab is clamped: tab 5 with 3 series becomes 2, and -1 becomes 0.
void TFGraphOption::Rafraichir() {
  miseAJour_ = true;
  int choisi = TabCourbes->TabIndex();
  TabCourbes->ClearTabs();
  ValeursX->Items().Clear();
  ValeursY->Items().Clear();
  if (indexXY_ >= graphe_->SeriesCount() || (indexXY_ >= 0 && graphe_->Series(indexXY_)->Title() != "XY"))
    indexXY_ = -1;
  for (int i = 0; i < graphe_->SeriesCount(); ++i) {
    std::string titre = graphe_->Series(i)->Title();
    TabCourbes->AddTab(titre.empty() ? std::to_string(i) : titre);
    if (i == indexXY_) continue;
    ValeursX->Items().Add(titre);
    ValeursY->Items().Add(titre);
  }
  TabCourbes->SetVisible(graphe_->SeriesCount() > 0);
  if (graphe_->SeriesCount() > 0) TabCourbes->SetTabIndex(std::clamp(choisi, 0, graphe_->SeriesCount() - 1));
  btXY->SetEnabled(indexXY_ < 0);
  miseAJour_ = false;
  // Called after the guard is cleared; it sets the guard itself.
  TabCourbesChange();
}

// Null when no tab is in range or the series is not a TKalderSeries.
TKalderSeries* TFGraphOption::Courbe() const {
  int i = TabCourbes->TabIndex();
  if (i < 0 || i >= graphe_->SeriesCount()) return nullptr;
  return dynamic_cast<TKalderSeries*>(graphe_->Series(i));
}

void TFGraphOption::TabCourbesChange() {
  TKalderSeries* c = Courbe();
  miseAJour_ = true;
  if (c) {
    Shape->Brush().Color = c->SeriesColor();
    Shape->Invalidate();
    Largeur->SetValue(c->LineWidth());
    cbVisible->SetChecked(c->Active());
  }
  // The X/Y choice is shown only on the XY curve's tab.
  PanelXY->SetVisible(c && TabCourbes->TabIndex() == indexXY_);
  miseAJour_ = false;
}

void TFGraphOption::ChoisirCouleur() {
  TKalderSeries* c = Courbe();
  if (!c || miseAJour_) return;
  ColorDialog->Color = c->SeriesColor();
  // A cancelled colour dialog leaves the curve as it was.
  if (!ColorDialog->Execute()) return;
  Shape->Brush().Color = ColorDialog->Color;
  Shape->Invalidate();
  c->SetSeriesColor(ColorDialog->Color);
}

// At most one XY curve. It belongs to the chart's owner and keeps its points in the given order,
// since its X values need not rise.
void TFGraphOption::AjouterXY() {
  if (indexXY_ >= 0) return;
  auto* xy = new TKalderSeries(graphe_->Owner());
  xy->XSorted = false;
  xy->SetTitle("XY");
  graphe_->AddSeries(xy);
  indexXY_ = graphe_->SeriesCount() - 1;
  Rafraichir();
  TabCourbes->SetTabIndex(indexXY_);
  TabCourbesChange();
}

void TFGraphOption::RemplirXY() {
  if (indexXY_ < 0 || ValeursX->ItemIndex() < 0 || ValeursY->ItemIndex() < 0) return;
  // The lists leave out the XY curve itself.
  auto courbe = [this](int item) {
    // The lists skip the XY series, so items at or after its index move up by one: with XY at 2,
    // item 2 is series 3 and item 1 is series 1.
    return dynamic_cast<TKalderSeries*>(graphe_->Series(item >= indexXY_ ? item + 1 : item));
  };
  TKalderSeries* xs = courbe(ValeursX->ItemIndex());
  TKalderSeries* ys = courbe(ValeursY->ItemIndex());
  auto* xy = dynamic_cast<TKalderSeries*>(graphe_->Series(indexXY_));
  if (!xs || !ys || !xy) return;
  xy->UniteTemps = xs->Unite;
  xy->Unite = ys->Unite;
  // Points are paired by index up to the shorter curve: 100 X values and 80 Y values give 80
  // points.
  size_t n = std::min(xs->YValues().size(), ys->YValues().size());
  xy->SetValues(std::vector<double>(xs->YValues().begin(), xs->YValues().begin() + ptrdiff_t(n)),
                std::vector<double>(ys->YValues().begin(), ys->YValues().begin() + ptrdiff_t(n)));
  if (OnActualiser) OnActualiser();
  TabCourbesChange();
}

// Changes to the curves apply as they are made and stay even on cancel. Only the title and the
// registry wait for OK, and an empty title clears the chart's title.
TModalResult TFGraphOption::Afficher(bool pageCapture) {
  Rafraichir();
  const std::vector<std::string>& titre = graphe_->TitleText();
  Titre->SetText(titre.empty() ? std::string() : titre[0]);
  Pages->SetActivePage(pageCapture && pgCapture->TabVisible() ? pgCapture : pgCourbes);
  TModalResult r = ShowModal();
  if (r == mrOk) {
    graphe_->SetTitleText(Titre->GetText().empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{Titre->GetText()});
    graphe_->Refresh();
    Sauver();
  }
  return r;
}

std::string TFGraphOption::Dossier() const { return DossierGraph->GetText(); }
bool TFGraphOption::ZoomAnime() const { return cbZoom->Checked(); }
