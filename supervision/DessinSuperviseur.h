#pragma once
// The small drawing widgets the supervision panel is made of, components of
// the forms layer that form files may name: a scroll box that reports its
// realignment, a panel that tiles a picture, a framed label, a column of
// such labels one floor row apart, and the floor-mask column.
// User-interface thread only.
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"

// Height of one floor row.
constexpr int HAUTEUR_ETAGE = 24;

// Makes the widgets known to form files; again is harmless.
void EnregistrerClassesSupervision();

// A scroll box that calls OnAligne (with its owner's data) after its
// children were placed again.
class TExScrollBox : public TScrollBox {
public:
  explicit TExScrollBox(TComponent* owner);
  std::function<void(TComponent* sender)> OnAligne;
};

// A panel painted by itself: bevels and border as 3D frames, the inside
// tiled with its picture when it has one. Without custom painting it is a
// plain panel (the look of a disconnected lift).
class TBackPanel : public TPanel {
public:
  explicit TBackPanel(TComponent* owner);
  // Not owned; null for none. The panel repaints.
  void SetImage(const TBitmap* image);
  const TBitmap* Image() const { return image_; }
  bool PersoPeinture() const { return perso_; }
  void SetPersoPeinture(bool perso);

private:
  void Peindre();
  const TBitmap* image_ = nullptr;
  bool perso_ = true;
};

// A label centred both ways, transparent unless told otherwise, with
// optional 3D frames of width 1 inside and outside.
class TBevelLabel : public TGraphicControl {
public:
  explicit TBevelLabel(TComponent* owner);
  void SetText(const std::string& text) override;
  TBevelCut BevelInner = bvNone;
  TBevelCut BevelOuter = bvNone;
  bool Transparent = true;
  const TPropertyTable& Properties() const override;

protected:
  void Paint() override;
  // Paints one label's look into r.
  void PeindreCase(const TRect& r, const std::string& texte, TColor fond, TColor encre, bool transparent);
};

// A column of labels, row i one floor row above row i-1, drawn by one
// control: row 0 is at the bottom. Each row has its text, colours and
// visibility; a change repaints that row only.
class TBevelLabels : public TBevelLabel {
public:
  struct TLigne {
    std::string Texte;
    bool Visible = true;
    TColor Fond = clNone;  // clNone: the label's own look
    TColor Encre = clNone;
  };
  explicit TBevelLabels(TComponent* owner);
  // n rows of HauteurLigne each, HAUTEUR_ETAGE apart; the control grows up
  // from its bottom edge.
  virtual void SetCount(int n);
  int Count() const { return int(lignes_.size()); }
  const TLigne& Label(int i) const { return lignes_.at(size_t(i)); }
  void SetTexteLigne(int i, const std::string& texte);
  void SetLigneVisible(int i, bool visible);
  void SetCouleursLigne(int i, TColor fond, TColor encre);
  // The row at a point of the control, or -1.
  int LigneEn(int y) const;
  TRect RectLigne(int i) const;
  int HauteurLigne = 18;

protected:
  void Paint() override;

private:
  std::vector<TLigne> lignes_;
};

// The floor-mask column of a lift: 10 px wide, one opaque row per floor,
// coloured from the lift's two mask sets.
class TMasqueEtages : public TBevelLabels {
public:
  explicit TMasqueEtages(TComponent* owner);
  void SetCount(int n) override;
  // Row colours from the two sets: first only aqua, second only lime,
  // both fuchsia, neither transparent.
  std::function<TColor(int ligne)> CouleurLigne;
  void Colorer(int ligne);
};
