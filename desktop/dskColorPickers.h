#pragma once
// The colour of the screen pixel under the mouse pointer, read at every
// tick of the component's timer (where the display lets a program read it).
#include "desktop/dskTrayIcons.h"

class TdskColorPicker : public TdskCustomTimer {
public:
  explicit TdskColorPicker(TComponent* owner);

  // The colour read at the last tick; clNone until one could be read.
  TColor Color() const { return color_; }
  // Whether the last tick could read the screen.
  bool Available() const { return available_; }

protected:
  void Timer() override;

private:
  TColor color_ = clNone;
  bool available_ = false;
};
