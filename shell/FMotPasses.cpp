/*
 * The password prompt's controls come from the "FMotPasse" resource. DemanderMotDePasse shows it
 * modally and returns the typed text only on OK.
 */
#include "shell/FMotPasses.h"

#include <memory>

#include "platform/forms/FormLoader.h"
#include "platform/win/Application.h"
#include "ui/TraductionsFormes.h"

TFMotPasse::TFMotPasse(TComponent* owner) : TForm(owner) {
  LoadFormFromResource("FMotPasse.dfm", this);
  lbMotDePasse = FormComponent<TLabel>(this, "lbMotDePasse");
  Password = FormComponent<TEdit>(this, "Password");
  btOK = FormComponent<TButton>(this, "btOK");
  btAnnuler = FormComponent<TButton>(this, "btAnnuler");

}

std::string DemanderMotDePasse() {
  // Without an application object the prompt has no owner, and the unique_ptr frees it either way.
  std::unique_ptr<TFMotPasse> prompt(new TFMotPasse(Application ? Application->MainForm() : nullptr));
  TraduireForme(prompt.get());
  if (prompt->ShowModal() != mrOk) return {};
  return prompt->Password->Text();
}
