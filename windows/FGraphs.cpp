/*
 * Runs the curve window for one node. It reads the node's curve definition and keeps the channel
 * boxes of the options form in step with the node's Visu values through read and write requests.
 * It polls a trigger address to start captures on its own, runs the capture dialog and turns its
 * samples into curves, and opens and saves capture files. After every load, Actualiser rescales
 * the curves and rebuilds the reference menu, and ChoisirRepere puts every curve on the reference
 * curve's scale. captureNonEnregistree_ marks a capture that is not saved yet, and closing checks
 * it.
 */
#include "windows/FGraphs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Noeud.h"
#include "core/Requetes.h"
#include "core/Traductions.h"
#include "core/Variables.h"
#include "platform/chart/Chart.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Numbers.h"
#include "platform/win/Resources.h"
#include "ui/TraductionsFormes.h"
#include "windows/FGraphCaptures.h"
#include "windows/FGraphOptions.h"
#include "windows/FGraphPrints.h"
#include "windows/KalderSeries.h"

namespace {

// The trigger asks for a capture through the window's own queue, once the
// poll's callback is over.
constexpr UINT WM_CAPTURE_AUTO = WM_USER + 301;

// Read-outs and the increments of the axes.
constexpr double kMarge = 0.03;
// Arrow keys move the view by 1/50 of the reference curve's span, and kMarge pads the left axis by
// 3% of the values' range.
constexpr double kPas = 1.0 / 50;

}  // namespace

// The event methods are defined by name before the form resource is loaded, because the resource
// refers to them by those names.
TFGraph::TFGraph(TComponent* owner) : TForm(owner) {
  RegisterChartClasses();
  // Wraps a plain callback as a notify event that ignores its sender.
  auto methode = [this](const char* nom, std::function<void()> f) {
    DefineMethod(nom, TNotifyEvent([f](TComponent*) { f(); }));
  };
  methode("miOuvrirClick", [this] { MenuOuvrir(false); });
  methode("miAjouterClick", [this] { MenuOuvrir(true); });
  methode("miEnregistrerClick", [this] { MenuEnregistrer(); });
  methode("miEnregistrerImageClick", [this] { MenuImage(); });
  methode("miCopierClick", [this] { Chart->CopyToClipboardBitmap(); });
  methode("miImprimerClick", [this] { MenuImprimer(); });
  methode("miFermerClick", [this] { Close(); });
  methode("miArretKalderClick", [] {
    if (Application->MainForm()) Application->MainForm()->Close();
  });
  methode("miCapturerClick", [this] { Capturer(); });
  methode("miOptionsCourbesClick", [this] { MontrerOptions(false); });
  methode("miOptionsCaptureClick", [this] { MontrerOptions(true); });
  methode("cbCaptureAutoClick", [this] {
    if (cbCaptureAuto->Checked())
      DemarrerDeclencheur();
    else
      ArreterDeclencheur();
  });
  methode("ChartZoom", [this] { ApresZoom(); });
  // Clears the increments that ApresZoom set while zoomed.
  methode("ChartUndoZoom", [this] {
    Chart->LeftAxis().SetIncrement(0);
    Chart->BottomAxis().SetIncrement(0);
  });
  methode("ChartClickLegend", [this] { MontrerOptions(false); });
  DefineMethod("FormKeyDown", TKeyEvent([this](TComponent*, uint16_t& key, TShiftState shift) { Touche(key, shift); }));
  LoadFormFromResource("FGraph.dfm", this);
  Chart = FormComponent<TChart>(this, "Chart");
  StatusBar = FormComponent<TStatusBar>(this, "StatusBar");
  MainMenu = FormComponent<TMainMenu>(this, "MainMenu");
  miOuvrir = FormComponent<TMenuItem>(this, "miOuvrir");
  miAjouter = FormComponent<TMenuItem>(this, "miAjouter");
  miEnregistrer = FormComponent<TMenuItem>(this, "miEnregistrer");
  miEnregistrerImage = FormComponent<TMenuItem>(this, "miEnregistrerImage");
  miCopier = FormComponent<TMenuItem>(this, "miCopier");
  miImprimer = FormComponent<TMenuItem>(this, "miImprimer");
  miFermer = FormComponent<TMenuItem>(this, "miFermer");
  miArretKalder = FormComponent<TMenuItem>(this, "miArretKalder");
  miCapturer = FormComponent<TMenuItem>(this, "miCapturer");
  miOptionsCourbes = FormComponent<TMenuItem>(this, "miOptionsCourbes");
  miOptionsCapture = FormComponent<TMenuItem>(this, "miOptionsCapture");
  miOptionsRepere = FormComponent<TMenuItem>(this, "miOptionsRepere");
  cbCaptureAuto = FormComponent<TMenuItem>(this, "cbCaptureAuto");
  OpenDialog = FormComponent<TOpenDialog>(this, "OpenDialog");
  SaveDialog = FormComponent<TSaveDialog>(this, "SaveDialog");
  ImageDialog = FormComponent<TSaveDialog>(this, "ImageDialog");
  // The open dialog takes the save dialog's filter, so both list the same file types.
  OpenDialog->Filter = SaveDialog->Filter;

  // The background picture is optional: a missing resource or an unreadable bitmap leaves the
  // chart's own background.
  if (std::optional<std::string> fond = ReadResource("pictures/fondcourbes.bmp")) {
    TBitmap image;
    if (image.LoadFromStream(*fond)) Chart->SetBackImage(image);
  }
  // Shift held at the press makes the drag a zoom. Without it the drag only measures: Lire shows
  // its size and the release cancels it.
  Chart->OnMouseDown = [this](TComponent*, TMouseButton, TShiftState shift, int, int) {
    sourisGauche_ = !(shift & ssShift);
  };
  Chart->OnMouseUp = [this](TComponent*, TMouseButton, TShiftState, int, int) {
    // Without Shift the rectangle was a measurement, not a zoom.
    if (sourisGauche_) Chart->CancelZoom();
  };
  Chart->OnMouseMove = [this](TComponent*, TShiftState, int x, int y) { Lire(x, y); };
  // The options form is owned by this window, and its callbacks send channel choices and XY
  // changes back here.
  options_ = new TFGraphOption(this, Chart);
  options_->OnChoisirCanal = [this](int canal) { ChoisirCanal(canal); };
  options_->OnActualiser = [this] { Actualiser(); };
  OnCloseQuery = [this](TComponent*, bool& fermer) { fermer = FermetureAcceptee(); };
  // caFree destroys the window on close. The trigger stops first, so no poll answer arrives
  // afterwards.
  OnClose = [this](TComponent*, TCloseAction& action) {
    ArreterDeclencheur();
    action = caFree;
  };
  TraduireForme(this);
}

// ferme_ keeps DemarrerDeclencheur from queueing a poll while the window is torn down. Each
// pending request has its callback removed before release, so nothing calls back into the freed
// window.
TFGraph::~TFGraph() {
  ferme_ = true;
  ArreterDeclencheur();
  for (TRequete** r : {&requeteCanaux_, &requeteEcritureCanal_}) {
    if (!*r) continue;
    (*r)->OnTerminee = nullptr;
    LibererRequete(*r);
    *r = nullptr;
  }
}

TForm* CreerFGraph(TComponent* owner) { return new TFGraph(owner); }

// WM_OUVRIR_GRAPH carries the node in LParam. WM_CAPTURE_AUTO runs the capture outside the poll's
// callback.
void TFGraph::WndProc(TMessage& message) {
  if (message.Msg == WM_OUVRIR_GRAPH) {
    WMOuvrir(reinterpret_cast<TNoeud*>(message.LParam));
    return;
  }
  if (message.Msg == WM_CAPTURE_AUTO) {
    Capturer();
    return;
  }
  TForm::WndProc(message);
}

int TFGraph::NbCourbes() const { return Chart->SeriesCount(); }

// Gives null for an out-of-range index such as repere_ = -1, and for a series that is not a
// TKalderSeries.
TKalderSeries* TFGraph::Courbe(int index) const {
  return index >= 0 && index < NbCourbes() ? dynamic_cast<TKalderSeries*>(Chart->Series(index)) : nullptr;
}

std::string TFGraph::Lecture(int panneau) const { return StatusBar->Panels(panneau)->Text; }

// Panel 2 holds messages, while panels 0 and 1 hold the X and Y read-outs.
void TFGraph::Message(const std::string& texte) { StatusBar->SetPanelText(2, texte); }

// ----- opening for a node

void TFGraph::WMOuvrir(TNoeud* noeud) {
  noeud_ = noeud;
  // With no node or no definition, the window just shows itself and nothing is set up.
  if (!noeud_ || !noeud_->Definition) {
    Show();
    return;
  }
  definition_ = LireDefinitionCourbes(*noeud_->Definition);
  // Each error gets a dialog of its own, and loading goes on with what was read.
  for (const std::string& erreur : definition_.Erreurs)
    MessageDlg(Format(MessageTraduit(200), {noeud_->Definition->FileName(), std::string("Graph"), erreur}), mtError,
               mbOK, 0);
  nbMesures_ = definition_.NbMesures;
  cbCaptureAuto->SetVisible(definition_.Auto.has_value());
  options_->ConstruireCanaux(nbMesures_, definition_.Profils);
  if (TVariable* visu = noeud_->TrouverVariable("Visu1")) {
    premiereAdresse_ = visu->BitAdresse;
    // Each channel takes 16 bits from Visu1's bit address. Four measures span 64 bits, and the
    // requests cover premiereAdresse_ to derniereAdresse_ - 1.
    derniereAdresse_ = premiereAdresse_ + 16 * nbMesures_;
    LireCanaux();
  } else {
    // Without a Visu1 variable there is nothing to capture: the rows are rebuilt empty and the
    // capture menus hide.
    nbMesures_ = 0;
    options_->ConstruireCanaux(0, definition_.Profils);
  }
  miCapturer->SetVisible(nbMesures_ > 0);
  miOptionsCapture->SetVisible(nbMesures_ > 0);
  DemarrerDeclencheur();
  // Shows the window unless a main form exists and is hidden.
  if (!Application->MainForm() || Application->MainForm()->Visible()) Show();
}

// ----- channels

void TFGraph::LireCanaux() {
  // Only one read runs at a time. A call during a read is dropped, and the running read's answer
  // fills the boxes.
  if (!noeud_ || nbMesures_ <= 0 || requeteCanaux_ || !noeud_->ClasseLecture) return;
  requeteCanaux_ = noeud_->ClasseLecture(this, noeud_, premiereAdresse_, derniereAdresse_ - 1,
                                         [this](TCustomNoeud*, TRequete* r) {
                                           // Cleared first, so that a later LireCanaux can start a
                                           // new read.
                                           requeteCanaux_ = nullptr;
                                           if (r->Statut == reAucune && noeud_) {
                                             const auto& canaux = options_->Canaux();
                                             for (size_t i = 0; i < canaux.size(); ++i) {
                                               try {
                                                 // Each Visu text is parsed as hex and compared by
                                                 // value with each profile's Code parsed as hex, so
                                                 // "000A" matches "A". The first match selects the
                                                 // row, and with no match the row keeps its
                                                 // selection.
                                                 uint32_t valeur = HexToInt(noeud_->LireTexte("Visu" + std::to_string(i + 1)));
                                                 for (size_t j = 0; j < definition_.Profils.size(); ++j)
                                                   if (HexToInt(definition_.Profils[j].Code) == valeur) {
                                                     canaux[i]->SetItemIndex(int(j));
                                                     break;
                                                   }
                                               } catch (const std::exception&) {
                                                 // A channel that is no number selects nothing.
                                               }
                                             }
                                           }
                                           LibererRequete(r);
                                         });
  noeud_->AjouterRequete(requeteCanaux_);
}

void TFGraph::ChoisirCanal(int canal) {
  const auto& canaux = options_->Canaux();
  // Only one write runs at a time: a choice made while a write is pending is ignored.
  if (!noeud_ || requeteEcritureCanal_ || canal < 0 || canal >= int(canaux.size())) return;
  int choix = canaux[size_t(canal)]->ItemIndex();
  if (choix < 0 || choix >= int(definition_.Profils.size()) || !noeud_->ClasseEcriture) return;
  try {
    // The node's copy of the value is set first. If that fails, the error is shown and no request
    // is sent.
    noeud_->EcrireTexte("Visu" + std::to_string(canal + 1), definition_.Profils[size_t(choix)].Code);
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, mbOK, 0);
    return;
  }
  requeteEcritureCanal_ = noeud_->ClasseEcriture(this, noeud_, premiereAdresse_, derniereAdresse_ - 1, true,
                                                 [this](TCustomNoeud*, TRequete* r) {
                                                   requeteEcritureCanal_ = nullptr;
                                                   LibererRequete(r);
                                                   LireCanaux();
                                                 });
  // The box stays empty until the read that follows the write shows what the node really holds.
  canaux[size_t(canal)]->SetItemIndex(-1);
  noeud_->AjouterRequete(requeteEcritureCanal_);
}

// ----- automatic trigger

void TFGraph::DemarrerDeclencheur() {
  // Polling runs only with a trigger defined and the menu box checked, and with one request at a
  // time.
  if (ferme_ || !noeud_ || !definition_.Auto || !cbCaptureAuto->Checked() || requeteAuto_) return;
  // Builds STX, "20", the trigger address as 4 hex digits, then ETX; an address of 300 gives
  // "20012C" between the two.
  std::string trame = std::string(1, STX) + "20" + IntToHex(uint32_t(definition_.Auto->Adresse), 4) + ETX;
  requeteAuto_ = new TRequete(this, trame, [this](TCustomNoeud*, TRequete* r) { FinSondage(r); });
  requeteAuto_->NbOctetsAttendus = 2;
  noeud_->AjouterRequete(requeteAuto_);
}

void TFGraph::ArreterDeclencheur() {
  if (!requeteAuto_) return;
  requeteAuto_->OnTerminee = nullptr;
  LibererRequete(requeteAuto_);
  requeteAuto_ = nullptr;
}

void TFGraph::FinSondage(TRequete* r) {
  // Cleared first because this request ends here, so ArreterDeclencheur will not free it a second
  // time.
  requeteAuto_ = nullptr;
  TResultatRequete statut = r->Statut;
  bool capture = false;
  // front_.Nouveau decides from the level read in the answer whether a capture starts. A failed
  // request never starts one.
  if (statut == reAucune) capture = front_.Nouveau(NiveauAtteint(r->ReponseBinaire(), *definition_.Auto));
  LibererRequete(r);
  // A node that is gone will not answer again.
  if (statut == reNoeudDetruit || statut == reDétruit) {
    noeud_ = nullptr;
    return;
  }
  // The capture is posted, not run here, so the modal dialog does not open inside the poll's
  // callback. Otherwise the next poll is queued, so requests follow one after another.
  if (capture)
    PostMessage(Handle(), WM_CAPTURE_AUTO, 0, 0);
  else
    DemarrerDeclencheur();
}

// ----- capture

void TFGraph::Capturer() {
  if (!noeud_ || nbMesures_ <= 0) return;
  // Losing the line closes this window from inside the dialog's loop: it is
  // freed once the capture is over.
  TReleaseHold attente(this);
  // Polling pauses during the capture and restarts at its end.
  ArreterDeclencheur();
  LireCanaux();
  Chart->SetTitleText({});
  TFGraphCapture dialogue(nullptr, noeud_);
  // One preview series per measure. AppliquerCourbes with false gives them only the registry
  // colours.
  for (int i = 0; i < nbMesures_; ++i) dialogue.Apercu->AddSeries(new TFastLineSeries(&dialogue));
  options_->AppliquerCourbes(dialogue.Apercu, false);
  dialogue.ShowModal();
  // The samples that came are kept; a node that went is not asked again.
  if (!dialogue.Noeud()) noeud_ = nullptr;
  LireCanaux();
  Application->ProcessMessages();

  TCapture capture;
  bool recu = false;
  const auto& canaux = options_->Canaux();
  // Bounded by both counts, so a preview with fewer series is never read past its end.
  for (int i = 0; i < nbMesures_ && i < dialogue.Apercu->SeriesCount(); ++i) {
    TCourbeCapture c;
    c.Cadence = definition_.CadenceCapture;
    c.UniteTemps = definition_.UniteTempsCapture;
    // A channel without a valid profile is titled by its index, with no zero, ratio or unit.
    c.Titre = std::to_string(i);
    int choix = i < int(canaux.size()) ? canaux[size_t(i)]->ItemIndex() : -1;
    if (choix >= 0 && choix < int(definition_.Profils.size())) {
      const TProfile& p = definition_.Profils[size_t(choix)];
      c.Zero = p.Zero;
      c.Ratio = p.Ratio;
      c.Unite = p.Unite;
      c.Titre = p.Titre;
    }
    // A conversion that CorrigerConversion changed marks the capture, and Charger then shows a
    // note.
    if (CorrigerConversion(c)) capture.ValeursCorrigees = true;
    c.Bruts = dialogue.Apercu->Series(i)->YValues();
    // One curve with samples is enough to replace the chart.
    recu = recu || !c.Bruts.empty();
    capture.Courbes.push_back(std::move(c));
  }
  if (!recu) {
    // Nothing came: the curves on screen stay.
    Message(MessageTraduit(250));
  } else {
    Charger(capture, false);
    captureNonEnregistree_ = true;
    // The preview colours override the registry look that Charger applied.
    for (int i = 0; i < NbCourbes() && i < dialogue.Apercu->SeriesCount(); ++i)
      Courbe(i)->SetSeriesColor(dialogue.Apercu->Series(i)->SeriesColor());
  }
  DemarrerDeclencheur();
}

// ----- curves

void TFGraph::RemplacerCourbes(int n) {
  // Every series is freed, and n fresh ones get the full registry look.
  Chart->FreeAllSeries();
  for (int i = 0; i < n; ++i) Chart->AddSeries(new TKalderSeries(this));
  options_->AppliquerCourbes(Chart, true);
}

void TFGraph::Charger(const TCapture& capture, bool superposer) {
  // Overlaying appends the new curves after the existing ones, and premiere indexes the first new
  // one.
  int premiere = NbCourbes();
  if (!superposer) {
    Chart->SetTitleText(capture.Titre.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{capture.Titre});
    RemplacerCourbes(int(capture.Courbes.size()));
    premiere = 0;
    // What was on the chart is replaced, saved or not.
    captureNonEnregistree_ = false;
  } else {
    for (size_t j = 0; j < capture.Courbes.size(); ++j) Chart->AddSeries(new TKalderSeries(this));
  }
  for (size_t j = 0; j < capture.Courbes.size(); ++j) Courbe(premiere + int(j))->Charger(capture.Courbes[j]);
  options_->AppliquerCourbes(Chart, true);
  // Undoes any zoom before Actualiser rescales, so the new curves show whole.
  Chart->UndoZoom();
  Actualiser();
  std::string note = capture.ValeursCorrigees ? MessageTraduit(252) : std::string();
  // When both notes apply they are joined by one space.
  if (capture.LignesIgnorees > 0)
    note += (note.empty() ? "" : " ") + Format(MessageTraduit(256), {int64_t(capture.LigneArret),
                                                                      int64_t(capture.LignesIgnorees)});
  Message(note);
}

void TFGraph::Actualiser() {
  // The read-outs are cleared because the reference curve may change.
  for (int i = 0; i < 2; ++i) StatusBar->SetPanelText(i, "");
  for (int i = 0; i < NbCourbes(); ++i) {
    TKalderSeries* c = Courbe(i);
    if (!c) continue;
    // Scales come from each curve's maximum values. ChoisirRepere compares them with the
    // reference's scales.
    c->EchelleX = EchelleDe(c->MaxXValue());
    c->EchelleY = EchelleDe(c->MaxYValue());
  }
  while (miOptionsRepere->Count() > NbCourbes()) miOptionsRepere->Delete(miOptionsRepere->Count() - 1);
  for (int i = 0; i < NbCourbes(); ++i) {
    TMenuItem* item;
    if (i < miOptionsRepere->Count()) {
      item = miOptionsRepere->Items(i);
    } else {
      item = new TMenuItem(this);
      item->RadioItem = true;
      item->Tag = i;
      // i is captured by value, so each item selects its own curve.
      item->OnClick = [this, i](TComponent*) { ChoisirRepere(i); };
      miOptionsRepere->Add(item);
    }
    std::string titre = Chart->Series(i)->Title();
    item->SetCaption(titre.empty() ? std::to_string(i) : titre);
  }
  options_->Rafraichir();
  // Keeps the current reference while it is valid. Otherwise it takes the first curve, or none
  // when the chart is empty.
  ChoisirRepere(repere_ >= 0 && repere_ < NbCourbes() ? repere_ : (NbCourbes() > 0 ? 0 : -1));
}

void TFGraph::ChoisirRepere(int index) {
  for (int i = 0; i < miOptionsRepere->Count(); ++i) miOptionsRepere->Items(i)->SetChecked(i == index);
  TKalderSeries* ref = Courbe(index);
  if (!ref) {
    repere_ = -1;
    Chart->LeftAxis().SetTitle("");
    Chart->BottomAxis().SetTitle("");
    return;
  }
  repere_ = index;
  // bas and haut start at +inf and -inf, so only active, non-empty curves count. With none, the
  // left axis keeps its range.
  double bas = std::numeric_limits<double>::infinity(), haut = -bas;
  for (int i = 0; i < NbCourbes(); ++i) {
    TKalderSeries* c = Courbe(i);
    if (!c) continue;
    // The multipliers bring each curve onto the reference's scale, and that applies to the
    // reference itself too.
    c->SetXMultiplier(Multiplicateur(ref->EchelleX, c->EchelleX));
    c->SetYMultiplier(Multiplicateur(ref->EchelleY, c->EchelleY));
    if (!c->Active() || c->Count() == 0) continue;
    double a = c->MinYValue() * c->YMultiplier(), b = c->MaxYValue() * c->YMultiplier();
    bas = std::min({bas, a, b});
    haut = std::max({haut, a, b});
  }
  if (std::isfinite(bas)) {
    double marge = (haut - bas) * kMarge;
    // Flat data gets a fixed margin: all values 5 give max(0.15, 1) = 1 and an axis from 4 to 6,
    // and all values 100 give 97 to 103. A range of 0 to 10 gives 0.3, so -0.3 to 10.3.
    if (marge <= 0) marge = std::max(std::fabs(haut) * kMarge, 1.0);
    Chart->LeftAxis().SetMinMax(bas - marge, haut + marge);
  }
  Chart->BottomAxis().SetAutomatic(true);
  Chart->LeftAxis().SetTitle(ref->Unite);
  Chart->BottomAxis().SetTitle(ref->UniteTemps);
}

void TFGraph::ApresZoom() {
  for (TChartAxis* axe : {&Chart->LeftAxis(), &Chart->BottomAxis()}) {
    // IncrementZoom may give no value, which keeps the current increment. The axis is only set
    // when the value differs.
    std::optional<double> increment = IncrementZoom(axe->Minimum(), axe->Maximum());
    if (increment && *increment != axe->Increment()) axe->SetIncrement(*increment);
  }
}

// ----- mouse and keys

void TFGraph::Lire(int x, int y) {
  TKalderSeries* ref = Courbe(repere_);
  if (!ref) {
    StatusBar->SetPanelText(0, "");
    StatusBar->SetPanelText(1, "");
    return;
  }
  double vx, vy;
  // While a rectangle is being dragged, the read-outs show its width and height in axis units.
  if (Chart->Dragging()) {
    // The mouse is the rectangle's moving corner.
    TPoint a = Chart->DragStart();
    vx = std::fabs(Chart->BottomAxis().CalcPosPoint(x) - Chart->BottomAxis().CalcPosPoint(a.X));
    vy = std::fabs(Chart->LeftAxis().CalcPosPoint(y) - Chart->LeftAxis().CalcPosPoint(a.Y));
  } else {
    vx = Chart->BottomAxis().CalcPosPoint(x);
    vy = Chart->LeftAxis().CalcPosPoint(y);
  }
  StatusBar->SetPanelText(0, Chart->FormatValue(vx) + " " + ref->UniteTemps);
  StatusBar->SetPanelText(1, Chart->FormatValue(vy) + " " + ref->Unite);
}

void TFGraph::Touche(uint16_t& key, TShiftState shift) {
  // Enter opens the curve options with Shift. With Alt it opens the capture page, but only when
  // there are measures. Otherwise it captures. Zeroing key stops further handling.
  if (key == VK_RETURN) {
    key = 0;
    if (shift & ssShift)
      MontrerOptions(false);
    else if (shift & ssAlt) {
      if (nbMesures_ > 0) MontrerOptions(true);
    } else
      Capturer();
    return;
  }
  TKalderSeries* ref = Courbe(repere_);
  if (!ref) return;
  TChartAxis& bas = Chart->BottomAxis();
  TChartAxis& gauche = Chart->LeftAxis();
  // The step is the reference's span times its multiplier, over 50: an X span from 0 to 10 with
  // multiplier 1 moves 0.2 per press.
  double dx = (ref->MaxXValue() - ref->MinXValue()) * ref->XMultiplier() * kPas;
  double dy = (ref->MaxYValue() - ref->MinYValue()) * ref->YMultiplier() * kPas;
  // Key zooms are never animated, and the user's setting is restored after each one.
  auto zoom = [this](double pourcent) {
    bool anime = Chart->AnimatedZoom;
    Chart->AnimatedZoom = false;
    Chart->ZoomPercent(pourcent);
    Chart->AnimatedZoom = anime;
  };
  bool avecShift = shift & ssShift;
  switch (key) {
    case VK_SPACE: Chart->UndoZoom(); break;
    case VK_LEFT: avecShift ? zoom(110) : bas.Scroll(-dx); break;
    case VK_UP: avecShift ? zoom(110) : gauche.Scroll(dy); break;
    case VK_RIGHT: avecShift ? zoom(90) : bas.Scroll(dx); break;
    case VK_DOWN: avecShift ? zoom(90) : gauche.Scroll(-dy); break;
    // Keys not handled here return with key untouched, so other handlers still see them.
    default: return;
  }
  key = 0;
  Chart->Refresh();
}

void TFGraph::MontrerOptions(bool pageCapture) {
  // The capture page reads the channels first, so its boxes show the node's current choices.
  if (pageCapture) LireCanaux();
  options_->Afficher(pageCapture);
}

// ----- files

std::string TFGraph::DossierCourbes() const {
  std::string dossier = options_->Dossier();
  // The folder is created when missing, so the dialog can open in it. An empty setting is passed
  // on as it is.
  if (!dossier.empty()) ForceDirectories(dossier);
  return dossier;
}

void TFGraph::MenuOuvrir(bool superposer) {
  OpenDialog->InitialDir = DossierCourbes();
  if (!OpenDialog->Execute()) return;
  Application->ProcessMessages();
  Ouvrir(OpenDialog->FileName, superposer);
}

bool TFGraph::Ouvrir(const std::string& fichier, bool superposer) {
  try {
    TWaitCursor attente;
    // The old format is tried first, and only a file it does not recognise is read as a cpc file.
    // Any Exception is reported with the file's name.
    if (!LireAncienFichier(fichier, superposer)) LireFichierCpc(fichier, superposer);
    return true;
  } catch (const Exception& e) {
    MessageDlg(Format(MessageTraduit(251), {fichier, e.Message()}), mtError, mbOK, 0);
    return false;
  }
}

bool TFGraph::LireAncienFichier(const std::string& fichier, bool superposer) {
  std::string raison;
  std::optional<std::string> octets = ReadFileBytes(fichier, &raison);
  if (!octets) {
    // A folder or a file the user may not read is there: "does not exist"
    // would send them looking for the wrong fault.
    bool present = FileExists(fichier) || DirectoryExists(fichier);
    // A missing file gets the not-found message, while a file that exists gets the system's
    // reason.
    throw ECaptureIllisible(present ? raison : Format(MessageTraduit(0), {fichier}));
  }
  TCapture capture;
  switch (LireAncienFormat(*octets, capture, raison)) {
    // Autre is not the old format, so the cpc reader is tried next. Invalide is the old format
    // with a fault.
    case TLectureAncienne::Autre: return false;
    case TLectureAncienne::Invalide: throw ECaptureIllisible(raison);
    case TLectureAncienne::Lue: break;
  }
  // A file with no curves is refused, and the chart keeps what it shows.
  if (capture.Courbes.empty()) throw ECaptureIllisible(MessageTraduit(254));
  Charger(capture, superposer);
  return true;
}

void TFGraph::LireFichierCpc(const std::string& fichier, bool superposer) {
  // The file is checked here, so that a missing one is reported as not found.
  if (!FileExists(fichier)) throw ECaptureIllisible(Format(MessageTraduit(0), {fichier}));
  TMemIniFile ini(fichier);
  TCapture capture = LireCpc(ini);
  if (capture.Courbes.empty()) throw ECaptureIllisible(MessageTraduit(254));
  Charger(capture, superposer);
}

bool TFGraph::EcrireFichierCpc(const std::string& fichier) {
  // With no curves nothing is written, and the result is false.
  if (NbCourbes() == 0) return false;
  TCapture capture;
  const std::vector<std::string>& titre = Chart->TitleText();
  // Only the chart's first title line is saved.
  capture.Titre = titre.empty() ? std::string() : titre[0];
  for (int i = 0; i < NbCourbes(); ++i)
    if (TKalderSeries* c = Courbe(i)) capture.Courbes.push_back(c->Capture());
  try {
    // A fresh text written whole: nothing of an older, longer capture
    // survives in the file.
    TWaitCursor attente;
    TAtomicFile f(fichier);
    EcrireCpc(capture, [&](std::string_view morceau) { f.Write(morceau); });
    f.Commit();
    // The unsaved mark is cleared only after Commit succeeded.
    captureNonEnregistree_ = false;
    return true;
  } catch (const Exception& e) {
    MessageDlg(Format(MessageTraduit(253), {fichier, e.Message()}), mtError, mbOK, 0);
    return false;
  }
}

bool TFGraph::MenuEnregistrer() {
  if (NbCourbes() == 0) return false;
  SaveDialog->InitialDir = DossierCourbes();
  // False when the dialog is cancelled or the write fails.
  return SaveDialog->Execute() && EcrireFichierCpc(SaveDialog->FileName);
}

TModalResult TFGraph::DemanderEnregistrement(TMsgDlgButtons boutons, TMsgDlgButtons parDefaut) {
  std::string question = TraduireTexte("TFGraph", "MsgNonEnregistree",
                                       "Les courbes capturées n'ont pas été enregistrées.\nLes enregistrer avant de "
                                       "fermer la fenêtre ?");
  return MessageDlgOver(this, question, mtConfirmation, boutons, 0, parDefaut);
}

bool TFGraph::FermetureAcceptee() {
  if (!captureNonEnregistree_) return true;
  // Losing the line while asked closes this window: it goes once this is over.
  TReleaseHold attente(this);
  // Yes closes only if the save succeeded, No drops the capture, and Cancel or any other answer
  // keeps the window open.
  switch (DemanderEnregistrement(mbYesNoCancel, mbCancel)) {
    case mrYes:
      return MenuEnregistrer();
    case mrNo:
      captureNonEnregistree_ = false;
      return true;
    default:
      return false;
  }
}

// The window closes whatever the answer. Only Yes and No are offered, and the mark is cleared
// either way.
void TFGraph::FermetureImposee(bool demander) {
  if (captureNonEnregistree_ && demander) {
    TReleaseHold attente(this);
    if (DemanderEnregistrement(mbYes | mbNo, mbYes) == mrYes) MenuEnregistrer();
  }
  captureNonEnregistree_ = false;
}

void TFGraph::MenuImage() {
  if (!ImageDialog->Execute()) return;
  // Each use builds a print form of its own, which is freed on leaving the function.
  TFGraphPrint impression(nullptr);
  try {
    impression.EnregistrerImage(Chart, ImageDialog->FileName);
  } catch (const EFileError& e) {
    MessageDlg(Format(MessageTraduit(253), {ImageDialog->FileName, e.Reason()}), mtError, mbOK, 0);
  }
}

void TFGraph::MenuImprimer() {
  TFGraphPrint impression(nullptr);
  impression.Imprimer(Chart);
}
