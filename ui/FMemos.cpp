/*
 * Builds the text viewer from its form resource and names its two button handlers before loading
 * it, because the resource refers to them by name. Saving goes through the save dialog, and the
 * lines are written only when the dialog returns with a file.
 */
#include "ui/FMemos.h"

#include "platform/forms/FormLoader.h"
#include "ui/TraductionsFormes.h"

TFMemo* FMemo = nullptr;

TFMemo::TFMemo(TComponent* owner) : TForm(owner) {
  DefineMethod("btEnregistrerClick", TNotifyEvent([this](TComponent* sender) { btEnregistrerClick(sender); }));
  DefineMethod("bbQuitterClick", TNotifyEvent([this](TComponent* sender) { bbQuitterClick(sender); }));
  LoadFormFromResource("FMemo.dfm", this);
  Memo = FormComponent<TMemo>(this, "Memo");
  btEnregistrer = FormComponent<TButton>(this, "btEnregistrer");
  btFermer = FormComponent<TButton>(this, "btFermer");
  dgEnregistrer = FormComponent<TSaveDialog>(this, "dgEnregistrer");

  OnCreate = [this](TComponent* sender) { FormCreate(sender); };
  // FormCreate is set as OnCreate just before this call, so the form is translated before the
  // caller sets the caption and the lines.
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
