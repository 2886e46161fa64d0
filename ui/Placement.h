#pragma once
// Where a window was left, kept in the registry from one run to the next,
// and a message box centred on the window it is about (the question before
// a file is written over among them).
#include <string>

#include "platform/forms/Dialogs.h"

class TForm;
class TRegistry;

// Writes into the key open in `registre` the integer "WindowState"; for a
// window in its normal state also "Left", "Top", "Width" and "Height", so a
// maximised window keeps the place it will get back when restored. Where
// the desktop places the windows (Wayland) the program cannot know where a
// window is: the place saved before is kept, only the size is written.
void WriteFormPosition(TRegistry& registre, TForm* form);
// The same into the key `cle` of the current user, made when missing.
void SaveFormPosition(TForm* form, const std::string& cle);
// When the key exists: the position from "Left" and "Top", the size from
// "Width" and "Height" only for a sizeable border (a fixed dialog keeps the
// size it was designed with), then the state from "WindowState". Values
// that are missing (a window first saved maximised has no place yet) leave
// that part as it is. A missing key changes nothing.
void LoadFormPosition(TForm* form, const std::string& cle);

// The standard message box with its help context, centred on `fenetre`,
// shown modally; the button chosen (mr...).
TModalResult CenteredMessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons boutons,
                                TForm* fenetre, int aideContexte, TMsgDlgButtons parDefaut = 0);

// Whether `fichier`, which exists, may be written over: the question
// "Le fichier … existe déjà. Le remplacer ?" centred on `fenetre`, Enter
// answering "Non".
bool RemplacementAccepte(const std::string& fichier, TForm* fenetre);
