#include "desktop/dskColorPickers.h"

TdskColorPicker::TdskColorPicker(TComponent* owner) : TdskCustomTimer(owner) {
  SetInterval(100);
  // The timer runs only with a handler: reading is the picker's own work.
  SetOnTimer([](TComponent*) {});
}

void TdskColorPicker::Timer() {
  std::optional<TColor> lue = ScreenColorAtCursor();
  available_ = bool(lue);
  if (lue) color_ = *lue;
  TdskCustomTimer::Timer();
}
