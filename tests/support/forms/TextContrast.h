#pragma once
// What a person reads in a window: for each control that shows text, the
// contrast between its text and its own background as the window draws them,
// under a desktop palette the test chooses. UI thread; the window shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

class TForm;

enum class TDesktopPalette { Light, Dark };
// The application's palette as a desktop gives it: the style's own light
// one, or one with the colours of GNOME's Adwaita dark. Windows made after
// this call take it.
void UseDesktopPalette(TDesktopPalette palette);
const char* PaletteName(TDesktopPalette palette);
// The two desktops every window must read under.
inline constexpr TDesktopPalette kBothPalettes[] = {TDesktopPalette::Dark, TDesktopPalette::Light};
// A test's name for the palette it runs under.
inline std::string PaletteTestName(const testing::TestParamInfo<TDesktopPalette>& info) {
  return PaletteName(info.param);
}

// WCAG contrast of two colours (0x00BBGGRR) by relative luminance: 1 to 21.
double ContrastRatio(int a, int b);

class TControl;

struct TTextContrast {
  const TControl* source;  // the form for an item of its menu bar
  std::string control;  // its name; "name[i]" for the i-th item of a tree or a list
  std::string text;
  double contrast;  // 1 when the text does not show at all
  int ink;  // the text's colour (0x00BBGGRR) at its pixel of that contrast
  // A disabled control's text is greyed on purpose: the least a text must
  // read at is not asked of it.
  bool enabled;
};
// Each text of the form's visible controls and of its menu bar, painted
// with and without that text: the pixels that differ are the text's, each
// against the background the same pixel has without it; a text's contrast is
// the best of its pixels (anti-aliased edges are lower).
std::vector<TTextContrast> TextContrasts(TForm& form);
