/*
 * Runs one capture, or a chain of them, from a node's curve request and draws it as it arrives.
 * Showing the form creates a fresh decoder with one channel per preview series and starts a
 * request. Each chunk of the stream comes back through Reception, which counts the bytes, feeds
 * the decoder and redraws the preview from time to time. The request's end status decides whether
 * another capture is started or the modal dialog closes. Closing or destroying the form releases
 * any request still running.
 */
#include "windows/FGraphCaptures.h"

#include <algorithm>

#include "core/Kalder.h"
#include "core/Noeuds.h"
#include "core/Requetes.h"
#include "platform/chart/Chart.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/StdCtrls.h"
#include "ui/TraductionsFormes.h"
#include "windows/DecodageCapture.h"

namespace {

// The preview is redrawn after this many bytes, and at the end of a burst
// (a chunk shorter than kFinDeSalve).
constexpr long kOctetsParApercu = 256;
constexpr size_t kFinDeSalve = 30;

}  // namespace

// Closing only hides the form and releases the request. The next showing starts over with new
// counters and a new decoder.
TFGraphCapture::TFGraphCapture(TComponent* owner, TCustomNoeud* noeud) : TForm(owner), noeud_(noeud) {
  RegisterChartClasses();
  LoadFormFromResource("FGraphCapture.dfm", this);
  Apercu = FormComponent<TChart>(this, "Apercu");
  PnRecus = FormComponent<TPanel>(this, "PnRecus");
  PnErreurs = FormComponent<TPanel>(this, "PnErreurs");
  pnCapturePrete = FormComponent<TPanel>(this, "pnCapturePrete");
  cbMultiples = FormComponent<TCheckBox>(this, "cbMultiples");
  btAnnuler = FormComponent<TButton>(this, "btAnnuler");
  OnShow = [this](TComponent*) { Demarrer(); };
  OnClose = [this](TComponent*, TCloseAction& action) {
    action = caHide;
    Liberer();
  };
  TraduireForme(this);
}

TFGraphCapture::~TFGraphCapture() { Liberer(); }

int TFGraphCapture::Erreurs() const { return decodeur_ ? decodeur_->Erreurs() : 0; }

void TFGraphCapture::Demarrer() {
  nbCanaux_ = Apercu->SeriesCount();
  decodeur_ = std::make_unique<TDecodeurCapture>(nbCanaux_);
  depuisApercu_ = recus_ = 0;
  PnRecus->SetCaption("0");
  PnErreurs->SetCaption("0");
  pnCapturePrete->Show();
  Lancer();
}

void TFGraphCapture::Lancer() {
  if (!noeud_) return;
  // The request reports every chunk and its end through Reception.
  requete_ = new TRequeteCourbe(this, [this](TCustomNoeud*, TRequete* r) { Reception(r); });
  try {
    noeud_->AjouterRequete(requete_);
  } catch (const std::exception&) {
    // If the node refuses the request, it is deleted here and the pointer cleared, so Liberer has
    // nothing left to release; the exception still goes to the caller.
    delete requete_;
    requete_ = nullptr;
    throw;
  }
}

void TFGraphCapture::Liberer() {
  if (!requete_) return;
  // The callback is cleared first, so a request finishing during its release cannot call Reception
  // on a form that is being hidden or destroyed.
  requete_->OnTerminee = nullptr;
  LibererRequete(requete_);
  requete_ = nullptr;
}

void TFGraphCapture::Reception(TRequete* r) {
  // Any status other than reAucune ends this capture. The preview takes the last samples, a
  // destroyed node is forgotten, and another capture starts only if "multiple" is ticked, the node
  // remains and the form is still shown.
  if (r->Statut != reAucune) {
    MettreAJourApercu();
    if (r->Statut == reNoeudDetruit) noeud_ = nullptr;
    bool suite = cbMultiples->Checked() && noeud_ && Visible();
    Liberer();
    if (suite) {
      decodeur_->Recommencer();
      Lancer();
    } else if (Modal())
      SetModalResult(mrOk);
    return;
  }
  const std::string& morceau = r->Reponse;
  depuisApercu_ += long(morceau.size());
  // With 100-byte chunks, the third brings the count to 300: the preview is refreshed and 44
  // carries over. The caption shows the total before this chunk is added.
  if (depuisApercu_ > kOctetsParApercu) {
    depuisApercu_ -= kOctetsParApercu;
    Apercu->Refresh();
    PnRecus->SetCaption(std::to_string(recus_));
    pnCapturePrete->Hide();
  }
  recus_ += long(morceau.size());
  // The errors are counted before and after decoding, so the caption is rewritten only when this
  // chunk added some.
  int erreurs = decodeur_->Erreurs();
  decodeur_->Decoder(morceau);
  if (decodeur_->Erreurs() != erreurs) PnErreurs->SetCaption(std::to_string(decodeur_->Erreurs()));
  bool simule = noeud_ && noeud_->Racine() && noeud_->Racine()->Simu();
  // A chunk shorter than 30 bytes ends a burst and updates the preview. A simulated root updates
  // it after every chunk.
  if (morceau.size() < kFinDeSalve || simule) MettreAJourApercu();
}

void TFGraphCapture::MettreAJourApercu() {
  // Counted even without a decoder.
  ++misesAJour_;
  if (!decodeur_) return;
  double fin = 0;
  for (int c = 0; c < nbCanaux_ && c < Apercu->SeriesCount(); ++c) {
    TFastLineSeries* s = Apercu->Series(c);
    const std::vector<int>& valeurs = decodeur_->Canal(c);
    // Only what came since the last update: a long capture stays cheap.
    for (size_t k = size_t(s->Count()); k < valeurs.size(); ++k) s->AddY(valeurs[k]);
    fin = std::max(fin, double(valeurs.size()));
  }
  // The axis shows the last samples, one per pixel of plot width: 1000 samples over 400 pixels
  // show 600 to 1000.
  int largeur = std::max(1, Apercu->ChartRect().Width());
  Apercu->BottomAxis().SetMinMax(fin - largeur, fin);
  Apercu->Refresh();
}
