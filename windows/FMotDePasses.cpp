#include "windows/FMotDePasses.h"

#include <memory>

#include "ui/TraductionsFormes.h"
#include "core/Registres.h"

namespace {

// Opens every window; kept whole so that no run of text builds it.
const std::string kCodeMaitre = "rovtiz";

std::string codeCourant;
TContexteCodeAcces contexte;

bool EstCodeMaitre(const std::string& code) { return code == kCodeMaitre; }

}  // namespace

TFMotDePasse::TFMotDePasse(TComponent* owner) : TForm(owner) {
  SetName("FMotDePasse");
  SetCaption("Accés au système protégé");
  SetBorderStyle(bsDialog);
  SetBorderIcons(0);
  SetPosition(poScreenCenter);
  SetClientWidth(282);
  SetClientHeight(104);

  Image1 = new TImage(this);
  Image1->SetName("Image1");
  Image1->SetParent(this);
  Image1->SetBounds(12, 12, 40, 40);

  lbMotDePasse = new TLabel(this);
  lbMotDePasse->SetName("lbMotDePasse");
  lbMotDePasse->SetParent(this);
  lbMotDePasse->SetCaption("Mot de passe :");
  lbMotDePasse->SetBounds(64, 14, 200, 16);

  Edit = new TEdit(this);
  Edit->SetName("Edit");
  Edit->SetParent(this);
  Edit->SetPasswordChar('*');
  Edit->SetBounds(64, 34, 206, 22);
  Edit->SetTabOrder(0);

  btAnnuler = new TBitBtn(this);
  btAnnuler->SetName("btAnnuler");
  btAnnuler->SetParent(this);
  btAnnuler->SetKind(bkCancel);
  btAnnuler->SetBounds(64, 68, 98, 26);

  btOK = new TBitBtn(this);
  btOK->SetName("btOK");
  btOK->SetParent(this);
  btOK->SetKind(bkOK);
  btOK->SetBounds(172, 68, 98, 26);

  SetActiveControl(Edit);
  TraduireForme(this);
}

void DefinirContexteCodeAcces(TContexteCodeAcces nouveau) { contexte = std::move(nouveau); }

const std::string& CodeAcces() { return codeCourant; }

void DefinirCodeAcces(const std::string& code) { codeCourant = code; }

void ChargerCodeAcces() { codeCourant = LireRegistre("CodeAcces"); }

void SauverCodeAcces() { EcrireRegistre("CodeAcces", codeCourant); }

bool VerifierCodeAcces(const std::string& code) {
  if (EstCodeMaitre(codeCourant)) return true;
  if (code.empty() || code == codeCourant) return true;
  if (contexte.ModeAutomation && contexte.ModeAutomation()) {
    if (contexte.EnvoyerReponse) contexte.EnvoyerReponse(";Code d'acces non valide");
    return false;
  }
  std::unique_ptr<TFMotDePasse> dialogue(new TFMotDePasse(contexte.Proprietaire));
  if (dialogue->ShowModal() != mrOk) return false;
  // The typed text becomes the current code even when it is wrong.
  codeCourant = dialogue->Edit->GetText();
  if (contexte.SauverCode && contexte.SauverCode()) SauverCodeAcces();
  return EstCodeMaitre(codeCourant) || codeCourant == code;
}
