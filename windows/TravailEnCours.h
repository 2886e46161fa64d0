#pragma once
// What the user did in a window and has not kept yet: a capture never saved
// to a file, a value being typed into a grid. The program never closes such
// a window by itself (the search that brings up a sibling window, an
// automation command that opens another): only the user closes it.
class TForm;

class TTravailEnCours {
public:
  // True while a close would lose what the user did.
  virtual bool TravailNonEnregistre() const = 0;

protected:
  ~TTravailEnCours() = default;
};

// Whether the window holds such work; false for a window that never does.
bool TravailNonEnregistre(TForm* fenetre);

// A window whose box with the focus may hold a value the user typed or
// chose and that has not been written yet: it is written when the window
// closes or the program quits.
class TSaisieEnCours {
public:
  // Writes it now, as leaving the box would; a value refused is said.
  virtual void PrendreSaisie() = 0;

protected:
  ~TSaisieEnCours() = default;
};

// The window's pending value written, for a window that may hold one.
void PrendreSaisie(TForm* fenetre);
