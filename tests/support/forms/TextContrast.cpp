#include "tests/support/forms/TextContrast.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"

namespace {

// Adwaita dark as Qt's GTK platform theme hands it over.
QPalette AdwaitaDark() {
  QPalette p;
  auto set = [&p](QPalette::ColorRole role, const char* color, const char* disabled = nullptr) {
    p.setColor(role, QColor(color));
    if (disabled) p.setColor(QPalette::Disabled, role, QColor(disabled));
  };
  set(QPalette::Window, "#353535");
  set(QPalette::WindowText, "#f2f2f2", "#919190");
  set(QPalette::Base, "#2d2d2d");
  set(QPalette::AlternateBase, "#323232");
  set(QPalette::Text, "#f2f2f2", "#919190");
  set(QPalette::Button, "#323232");
  set(QPalette::ButtonText, "#f2f2f2", "#919190");
  set(QPalette::BrightText, "#ffffff");
  set(QPalette::Light, "#454545");
  set(QPalette::Midlight, "#3c3c3c");
  set(QPalette::Mid, "#242424");
  set(QPalette::Dark, "#1b1b1b");
  set(QPalette::Shadow, "#000000");
  set(QPalette::Highlight, "#15539e");
  set(QPalette::HighlightedText, "#ffffff");
  set(QPalette::ToolTipBase, "#262626");
  set(QPalette::ToolTipText, "#ffffff");
  set(QPalette::PlaceholderText, "#919190");
  set(QPalette::Link, "#3584e4");
  return p;
}

double Luminance(QRgb c) {
  auto channel = [](int v) {
    double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Ratio(QRgb a, QRgb b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage Render(QWidget* window) {
  QImage image(window->size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  window->render(&image);
  return image;
}

struct Reading {
  double contrast = 1;
  QRgb ink = 0;
};

// The best contrast of the pixels in `area` that differ between the window
// with the text and without it, and the text's colour there; 1 when none
// differs.
Reading TextAgainstBackground(const QImage& with, const QImage& without, const QRect& area) {
  Reading best;
  const QRect r = area & with.rect();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* a = reinterpret_cast<const QRgb*>(with.constScanLine(y));
    auto* b = reinterpret_cast<const QRgb*>(without.constScanLine(y));
    for (int x = r.left(); x <= r.right(); ++x)
      if (a[x] != b[x] && Ratio(a[x], b[x]) > best.contrast) best = {Ratio(a[x], b[x]), a[x]};
  }
  return best;
}

// The window painted with the text taken out by `clear` and put back by
// `restore`.
Reading Measure(QWidget* window, const QImage& with, const std::function<void()>& clear,
                const std::function<void()>& restore, const QRect& area) {
  clear();
  QImage without = Render(window);
  restore();
  return TextAgainstBackground(with, without, area);
}

Reading Measure(QWidget* window, const QImage& with, const std::function<void()>& clear,
                const std::function<void()>& restore) {
  return Measure(window, with, clear, restore, with.rect());
}

// Shown and not under another control (a window that lays itself out in
// code has its file's controls on top of each other).
bool Shown(const TControl* control, QWidget* window) {
  QWidget* w = control->Widget();
  // A window the form owns (a box it opens) is another window.
  if (!w || !window->isAncestorOf(w) || !w->isVisibleTo(window) || w->visibleRegion().isEmpty())
    return false;
  QWidget* top = window->childAt(w->mapTo(window, w->rect().center()));
  return top && (top == w || w->isAncestorOf(top));
}

// The text drawn in no colour at all, for a control whose text cannot be
// taken out (a spin edit always shows a number) or whose other texts would
// move without it (the items of a menu bar).
Reading MeasureWithoutInk(QWidget* window, const QImage& with, QWidget* w, const QRect& area) {
  const QPalette saved = w->palette();
  QPalette none = saved;
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    none.setColor(role, Qt::transparent);
  return Measure(window, with, [&] { w->setPalette(none); }, [&] { w->setPalette(saved); }, area);
}

TColor ColorOf(QRgb c) {
  return RGB(qRed(c), qGreen(c), qBlue(c));
}

// Its name; an unnamed one (made by code) by its class and where it is.
std::string NameOf(const TControl* control) {
  if (!control->Name().empty()) return control->Name();
  std::string name = ClassNameOf(control);
  for (const TControl* p = control->Parent(); p; p = p->Parent())
    if (!p->Name().empty()) return name + " in " + p->Name();
  return name;
}

bool RowShown(const TTreeNode* node) {
  for (const TTreeNode* p = node->Parent(); p; p = p->Parent())
    if (!p->Expanded()) return false;
  return true;
}

}  // namespace

void UseDesktopPalette(TDesktopPalette palette) {
  QApplication::setPalette(palette == TDesktopPalette::Dark ? AdwaitaDark()
                                                            : QApplication::style()->standardPalette());
}

const char* PaletteName(TDesktopPalette palette) {
  return palette == TDesktopPalette::Dark ? "dark" : "light";
}

double ContrastRatio(int a, int b) {
  auto rgb = [](int c) { return qRgb(c & 255, (c >> 8) & 255, (c >> 16) & 255); };
  return Ratio(rgb(a), rgb(b));
}

namespace {

// The form's components and theirs (a drawing's parts belong to it).
void Owned(TComponent& owner, std::vector<TComponent*>& out) {
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    out.push_back(owner.Component(i));
    Owned(*owner.Component(i), out);
  }
}

// Each item of the form's menu bar, in its place on the bar.
void MenuBarContrasts(TForm& form, const QImage& with, std::vector<TTextContrast>& out) {
  QWidget* window = form.Widget();
  auto* bar = qobject_cast<QMenuBar*>(qobject_cast<QMainWindow*>(window)->menuWidget());
  if (!form.Menu() || !bar || !bar->isVisibleTo(window)) return;
  TMenuItem* items = form.Menu()->Items();
  for (int i = 0; i < items->Count(); ++i) {
    TMenuItem* item = items->Items(i);
    if (!item->Visible() || PlainCaption(item->Caption()).empty()) continue;
    QRect area = bar->actionGeometry(item->Action()).translated(bar->mapTo(window, QPoint()));
    Reading r = MeasureWithoutInk(window, with, bar, area);
    out.push_back({&form, item->Name().empty() ? "menu " + item->Caption() : item->Name(),
                   item->Caption(), r.contrast, ColorOf(r.ink),
                   item->Enabled() && bar->isEnabled()});
  }
}

}  // namespace

std::vector<TTextContrast> TextContrasts(TForm& form) {
  QWidget* window = form.Widget();
  std::vector<TTextContrast> out;
  const QImage with = Render(window);
  std::vector<TComponent*> components;
  Owned(form, components);
  for (TComponent* component : components) {
    auto* control = dynamic_cast<TControl*>(component);
    if (!control || !Shown(control, window)) continue;
    const bool enabled = control->Widget()->isEnabled();
    auto add = [&](const std::string& name, const std::string& text, Reading r) {
      out.push_back({control, name, text, r.contrast, ColorOf(r.ink), enabled});
    };
    if (auto* tree = dynamic_cast<TTreeView*>(control)) {
      for (int n = 0; n < tree->Items().Count(); ++n) {
        TTreeNode* node = tree->Items().Item(n);
        const std::string text = node->Text();
        if (text.empty() || !RowShown(node)) continue;
        add(NameOf(control) + "[" + std::to_string(n) + "]", text,
            Measure(window, with, [&] { node->SetText(""); }, [&] { node->SetText(text); }));
      }
      continue;
    }
    if (auto* list = dynamic_cast<TListBox*>(control)) {
      TStrings& items = list->Items();
      for (int n = 0; n < items.Count(); ++n) {
        const std::string text = items[n];
        if (text.empty()) continue;
        add(NameOf(control) + "[" + std::to_string(n) + "]", text,
            Measure(window, with, [&] { items.Put(n, ""); }, [&] { items.Put(n, text); }));
      }
      continue;
    }
    const std::string text = control->GetText();
    if (text.find_first_not_of(' ') == std::string::npos) continue;
    // Its bounds stay while the text is out: the background is its own.
    const bool autoSize = control->AutoSize();
    Reading r = Measure(
        window, with,
        [&] {
          control->SetAutoSize(false);
          control->SetText("");
        },
        [&] {
          control->SetText(text);
          control->SetAutoSize(autoSize);
        });
    if (r.contrast == 1) r = MeasureWithoutInk(window, with, control->Widget(), with.rect());
    add(NameOf(control), text, r);
  }
  MenuBarContrasts(form, with, out);
  return out;
}
