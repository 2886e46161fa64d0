/*
 * Saves and restores a form's state, position and size under a key of the current user's registry,
 * and shows message boxes centred on a given form, among them the yes/no question before a file is
 * overwritten. SaveFormPosition opens or creates the key and hands it to WriteFormPosition.
 * LoadFormPosition reads each value only when it is stored as an integer, and otherwise falls back
 * to the form's current value.
 */
#include "ui/Placement.h"

#include "core/Traductions.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Text.h"
#include "platform/win/Registry.h"

void WriteFormPosition(TRegistry& registre, TForm* form) {
  TWindowState etat = form->WindowState();
  registre.WriteInteger("WindowState", int(etat));
  // Only a normal window writes its bounds, so a maximised or minimised form leaves the last
  // normal bounds in place for the next restore.
  if (etat != wsNormal) return;
  if (!DesktopPlacesWindows()) {
    registre.WriteInteger("Left", form->Left());
    registre.WriteInteger("Top", form->Top());
  }
  registre.WriteInteger("Width", form->Width());
  registre.WriteInteger("Height", form->Height());
}

void SaveFormPosition(TForm* form, const std::string& cle) {
  TRegistry registre;
  registre.RootKey = HKEY_CURRENT_USER;
  // The key is created when missing; if it cannot be opened, nothing is written.
  if (registre.OpenKey(cle, true)) WriteFormPosition(registre, form);
}

void LoadFormPosition(TForm* form, const std::string& cle) {
  TRegistry registre;
  registre.RootKey = HKEY_CURRENT_USER;
  // A missing key, or one that cannot be opened read-only, returns before anything on the form
  // changes.
  if (!registre.KeyExists(cle) || !registre.OpenKeyReadOnly(cle)) return;
  // Returns the stored number only when the value exists with the integer type; a missing or
  // differently typed entry gives back `actuelle`, so that part stays as it is.
  auto lire = [&](const char* nom, int actuelle) {
    return registre.GetDataType(nom) == TRegDataType::rdInteger ? registre.ReadInteger(nom) : actuelle;
  };
  int left = lire("Left", form->Left());
  int top = lire("Top", form->Top());
  int width = form->Width();
  int height = form->Height();
  // A fixed border keeps its designed size even when a size was saved.
  if (form->BorderStyle() == bsSizeable) {
    width = lire("Width", width);
    height = lire("Height", height);
  }
  form->SetBounds(left, top, width, height);
  int etat = lire("WindowState", int(form->WindowState()));
  // Bounds are set before the state, so maximising restores to them later; a stored number outside
  // wsNormal..wsMaximized is ignored.
  if (etat >= wsNormal && etat <= wsMaximized) form->SetWindowState(TWindowState(etat));
}

TModalResult CenteredMessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons boutons,
                                TForm* fenetre, int aideContexte, TMsgDlgButtons parDefaut) {
  return MessageDlgOver(fenetre, message, type, boutons, aideContexte, parDefaut);
}

bool RemplacementAccepte(const std::string& fichier, TForm* fenetre) {
  std::string question = TraduireTexte("Fichiers", "MsgRemplacer", "Le fichier %s existe déjà. Le remplacer ?");
  // The file name replaces %s in the translated text; mbNo is the default button, and only mrYes
  // counts as acceptance.
  return CenteredMessageDlg(ReplaceAll(question, "%s", fichier), mtConfirmation, mbYes | mbNo, fenetre, 0, mbNo) ==
         mrYes;
}
