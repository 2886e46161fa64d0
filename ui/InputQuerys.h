#pragma once
// A one-line text prompt made at run time (the grid window's search).
#include <string>

class TComponent;

// Longest text the prompt takes.
constexpr int kLongueurMaxTexte = 255;

// Asks for one line of text in a dialog captioned `titre`, the prompt
// `invite` above an edit holding `valeur`, with "OK" and "Annuler". On OK
// `valeur` becomes the edit's text and the result is true; otherwise
// `valeur` is left as it was. The dialog is centred on `owner` (a form)
// and freed in all cases.
bool DemanderTexte(TComponent* owner, const std::string& titre, const std::string& invite, std::string& valeur);
