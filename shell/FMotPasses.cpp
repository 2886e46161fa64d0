#include "shell/FMotPasses.h"

#include <memory>

#include "ui/TraductionsFormes.h"
#include "platform/win/Application.h"

TFMotPasse::TFMotPasse(TComponent* owner) : TForm(owner) {
  SetName("FMotPasse");
  SetCaption("Mot de passe");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetClientWidth(250);
  SetClientHeight(95);

  lbMotDePasse = new TLabel(this);
  lbMotDePasse->SetName("lbMotDePasse");
  lbMotDePasse->SetParent(this);
  lbMotDePasse->SetCaption("Mot de passe :");
  lbMotDePasse->SetBounds(12, 10, 226, 16);

  Password = new TEdit(this);
  Password->SetName("Password");
  Password->SetParent(this);
  Password->SetPasswordChar('*');
  Password->SetBounds(12, 28, 226, 22);
  Password->SetText("");

  btOK = new TButton(this);
  btOK->SetName("btOK");
  btOK->SetParent(this);
  btOK->SetCaption("OK");
  btOK->ModalResult = mrOk;
  btOK->SetDefault(true);
  btOK->SetBounds(44, 60, 75, 25);

  btAnnuler = new TButton(this);
  btAnnuler->SetName("btAnnuler");
  btAnnuler->SetParent(this);
  btAnnuler->SetCaption("Annuler");
  btAnnuler->ModalResult = mrCancel;
  btAnnuler->Cancel = true;
  btAnnuler->SetBounds(131, 60, 75, 25);

  SetActiveControl(Password);
}

std::string DemanderMotDePasse() {
  std::unique_ptr<TFMotPasse> prompt(new TFMotPasse(Application ? Application->MainForm() : nullptr));
  TraduireForme(prompt.get());
  if (prompt->ShowModal() != mrOk) return {};
  return prompt->Password->Text();
}
