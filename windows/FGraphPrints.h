#pragma once
// A hidden form of 1024 x 768 pixels with a chart of its own: the curves
// are copied into it to be printed on one landscape page or saved as a
// picture of that size, whatever the size of the curve window.
#include <string>

#include "platform/forms/Forms.h"

class TChart;

class TFGraphPrint : public TForm {
public:
  explicit TFGraphPrint(TComponent* owner);

  // The curves (values, colour, title), the title lines and the two axes'
  // titles, ranges and increments of `source`.
  void CopierGraphe(TChart* source);
  // On one landscape page, one copy; the printer's settings are restored.
  // False when it could not print, which is told (not a cancelled dialog).
  bool Imprimer(TChart* source);
  // A Windows bitmap file; EFileError with the system's reason when it
  // cannot be written.
  void EnregistrerImage(TChart* source, const std::string& fichier);

  TChart* Chart;
};
