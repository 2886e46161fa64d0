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

// A window closed for good while a write of its own is still on the line
// stays, hidden, until that write has ended: freed at once, it would take
// the write off the line.
class TLiberationApresEcriture {
public:
  // At the window's release: whether it waits, a write being `enCours`.
  bool Retenir(bool enCours) { return retenue_ = enCours; }
  // A write of the window's has ended: a window held back goes now, unless
  // another is still `enCours`.
  void Liberer(TForm& fenetre, bool enCours);

private:
  bool retenue_ = false;
};
