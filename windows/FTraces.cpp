#include "windows/FTraces.h"

#include <cstdio>

#include "platform/forms/FormLoader.h"
#include "platform/forms/Graphics.h"

namespace {

// The glyph a byte has in the OEM terminal font: control characters have
// pictures of their own there, which is how line feeds and the like stay
// visible on the screen; bytes from 128 are taken as Latin-1.
std::string Glyphe(unsigned char c) {
  static const char* const controles[32] = {
      " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
      "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
  if (c < 32) return controles[c];
  if (c == 127) return "⌂";
  if (c < 128) return std::string(1, char(c));
  std::string s;
  s += char(0xC0 | (c >> 6));
  s += char(0x80 | (c & 0x3F));
  return s;
}

const char* Prefixe(TEvenementNoeud evenement) {
  switch (evenement) {
    case evEmission: return "E:";
    case evReception: return "R:";
    case evErreur: return "!:";
    case evInfo: return "S:";
    case evTrameCan: return "T:";
    default: return nullptr;
  }
}

}  // namespace

TEcranTrace::TEcranTrace() {
  for (auto& l : lignes_) l.assign(COLONNES, ' ');
}

void TEcranTrace::Defiler() {
  for (size_t i = 0; i + 1 < lignes_.size(); ++i) lignes_[i] = std::move(lignes_[i + 1]);
  lignes_.back().assign(COLONNES, ' ');
  colonne_ = 1;
}

void TEcranTrace::Ecrire(char c) {
  Sale = true;
  if (c == '\r') {
    Defiler();
    return;
  }
  lignes_.back()[size_t(colonne_ - 1)] = c;
  if (++colonne_ > COLONNES) Defiler();
}

void TEcranTrace::Ecrire(const std::string& texte) {
  for (char c : texte) Ecrire(c);
}

TFTrace::TFTrace(TComponent* owner) : TForm(owner) {
  DefineMethod("AffichagePaint", TNotifyEvent([this](TComponent*) { Peindre(); }));
  // The screen covers the client area and takes the clicks alone: a click
  // the form saw as well would stop and resume at once.
  DefineMethod("AffichageClick", TNotifyEvent([this](TComponent*) { Basculer(); }));
  // Notifications only write into the screen; bursts of traffic cost one
  // repaint here.
  DefineMethod("TmUpdateTimer", TNotifyEvent([this](TComponent*) {
                 if (ecran_.Sale) Affichage->Repaint();
               }));
  LoadFormFromResource("FTrace.dfm", this);
  Affichage = FormComponent<TPaintBox>(this, "Affichage");
  TmUpdate = FormComponent<TTimer>(this, "TmUpdate");

  // The cell is measured once: the font does not change afterwards.
  TBitmap mesure(1, 1);
  mesure.Canvas().Font.Assign(Font());
  if (int w = mesure.Canvas().TextWidth("W"); w > 0) largeur_ = w;
  if (int h = mesure.Canvas().TextHeight("W"); h > 0) hauteur_ = h;
  SetClientWidth(TEcranTrace::COLONNES * largeur_);
  SetClientHeight(TEcranTrace::LIGNES * hauteur_);
}

TFTrace::~TFTrace() {
  // The screen goes with this object, before the form frees its controls.
  TmUpdate->SetEnabled(false);
  Affichage->OnPaint = nullptr;
  Desabonner();
  noeud_ = nullptr;
}

TEvenementsNoeud TFTrace::EvenementsPour(uint8_t options) {
  TEvenementsNoeud e = Evenements({evNoeudDetruit});
  if (options & optTrameCan) e |= Evenements({evTrameCan});
  if (options & optEmission) e |= Evenements({evEmission});
  if (options & optReception) e |= Evenements({evReception});
  if (options & optErreur) e |= Evenements({evErreur});
  if (options & optInfo) e |= Evenements({evInfo});
  return e;
}

void TFTrace::Abonner() {
  if (!noeud_) return;
  noeud_->Abonner(EvenementsPour(options_), this,
                  [this](TCustomNoeud* source, TEvenementNoeud evenement, const std::string& texte) {
                    Notification(source, evenement, texte);
                  });
}

void TFTrace::Desabonner() {
  if (noeud_) noeud_->Abonner(Evenements({evAucun}), this, nullptr);
}

void TFTrace::SetNoeud(TCustomNoeud* noeud) {
  Desabonner();
  noeud_ = noeud;
  Abonner();
}

void TFTrace::SetOptions(uint8_t options) {
  if (options == options_) return;
  Desabonner();
  options_ = options;
  Abonner();
}

void TFTrace::Notification(TCustomNoeud* source, TEvenementNoeud evenement, const std::string& texte) {
  if (evenement == evNoeudDetruit) {
    // The root is told of every device node that goes, with that node as
    // source: only the node listened to going ends the trace.
    if (source == noeud_) {
      Desabonner();
      noeud_ = nullptr;
    }
    return;
  }
  if (evenement != dernier_) {
    if (const char* prefixe = Prefixe(evenement)) {
      ecran_.Ecrire('\r');
      ecran_.Ecrire(prefixe);
      dernier_ = evenement;
    }
  }
  for (char c : texte) {
    if ((options_ & optHexControle) && static_cast<unsigned char>(c) < 32) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "[%02X]", unsigned(static_cast<unsigned char>(c)));
      ecran_.Ecrire(hex);
    } else {
      ecran_.Ecrire(c);
    }
  }
}

void TFTrace::Basculer() {
  if (options_ & optReception) {
    SetOptions(0);
    SetCaption("STOP");
  } else {
    SetOptions(OPTIONS_TRACE_DEFAUT);
    SetCaption("Trace");
  }
}

void TFTrace::Peindre() {
  TCanvas& c = Affichage->Canvas();
  c.Brush.Color = Color();
  c.Brush.Style = bsSolid;
  c.FillRect(Rect(0, 0, Affichage->Width(), Affichage->Height()));
  c.Font.Assign(Font());
  c.Brush.Style = bsClear;
  for (int l = 1; l <= TEcranTrace::LIGNES; ++l) {
    const std::string& ligne = ecran_.Ligne(l);
    for (int col = 1; col <= TEcranTrace::COLONNES; ++col) {
      unsigned char ch = static_cast<unsigned char>(ligne[size_t(col - 1)]);
      if (ch == ' ') continue;  // the background is already there
      c.TextOut((col - 1) * largeur_, (l - 1) * hauteur_, Glyphe(ch));
    }
  }
  ecran_.Sale = false;
  ++peintures_;
}

TForm* CreerFTrace(TComponent* owner) { return new TFTrace(owner); }

void TFTrace::WndProc(TMessage& message) {
  if (message.Msg == WM_USER + 256) {
    SetNoeud(reinterpret_cast<TCustomNoeud*>(message.LParam));
    return;
  }
  TForm::WndProc(message);
}
