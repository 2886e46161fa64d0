/*
 * A dialog built in code rather than loaded from a resource: a read-only memo without word wrap
 * sits above two buttons. One button saves the memo's lines to a chosen text file and the other
 * closes the window. The captions are translated once construction ends.
 */
#include "shell/FMemos.h"

#include "core/TraductionsFormes.h"

TFMemo* FMemo = nullptr;

TFMemo::TFMemo(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(706);
  SetClientHeight(501);

  Memo = new TMemo(this);
  Memo->SetName("Memo");
  Memo->SetParent(this);
  Memo->SetBounds(0, 0, 706, 456);
  Memo->SetAlign(alTop);
  Memo->SetReadOnly(true);
  Memo->SetWordWrap(false);
  Memo->SetScrollBars(ssBoth);

  btEnregistrer = new TButton(this);
  btEnregistrer->SetName("btEnregistrer");
  btEnregistrer->SetParent(this);
  btEnregistrer->SetCaption("Enregi&strer");
  btEnregistrer->SetBounds(246, 466, 100, 25);
  btEnregistrer->OnClick = [this](TComponent* sender) { btEnregistrerClick(sender); };

  btFermer = new TButton(this);
  btFermer->SetName("btFermer");
  btFermer->SetParent(this);
  btFermer->SetCaption("&Fermer");
  btFermer->SetBounds(360, 466, 100, 25);
  // Escape clicks this button and closes the window.
  btFermer->Cancel = true;
  btFermer->OnClick = [this](TComponent* sender) { bbQuitterClick(sender); };

  dgEnregistrer = new TSaveDialog(this);
  dgEnregistrer->SetName("dgEnregistrer");
  // A name typed without an extension gets ".txt".
  dgEnregistrer->DefaultExt = "txt";
  dgEnregistrer->Filter = "Fichiers textes (*.txt)|*.txt";

  OnCreate = [this](TComponent* sender) { FormCreate(sender); };
  // OnCreate is set last and fired here, so that FormCreate translates controls that already
  // exist.
  DoCreate();
}

void TFMemo::btEnregistrerClick(TComponent*) {
  if (!dgEnregistrer->Execute()) return;
  try {
    Memo->Lines().ToStringList().SaveToFile(dgEnregistrer->FileName);
  } catch (const std::exception& e) {
    // The lines are still there: the user may choose another file.
    MessageDlg(e.what(), mtError, mbOK);
  }
}

void TFMemo::bbQuitterClick(TComponent*) {
  Close();
}

void TFMemo::FormCreate(TComponent*) {
  TraduireForme(this);
}
