/*
 * Keeps the current access code in one process-wide string, loaded and saved under the name
 * "CodeAcces", and decides whether a window's required code is met. `VerifierCodeAcces` lets it
 * through at once when the current code is the master code or matches, and when the required code
 * is empty. Otherwise, in automation mode it only replies an error; else it shows the password
 * dialog, whose text replaces the current code, is saved when the context asks, and is checked
 * once more. `DefinirContexteCodeAcces` supplies the dialog's owner and callbacks; any callback
 * left unset counts as off.
 */
#include "windows/FMotDePasses.h"

#include <memory>

#include "core/Registres.h"
#include "core/Traductions.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FormLoader.h"
#include "ui/TraductionsFormes.h"

namespace {

// Opens every window; kept whole so that no run of text builds it.
const std::string kCodeMaitre = "rovtiz";

std::string codeCourant;
TContexteCodeAcces contexte;

bool EstCodeMaitre(const std::string& code) { return code == kCodeMaitre; }

}  // namespace

TFMotDePasse::TFMotDePasse(TComponent* owner) : TForm(owner) {
  LoadFormFromResource("FMotDePasse.dfm", this);
  Image1 = FormComponent<TImage>(this, "Image1");
  lbMotDePasse = FormComponent<TLabel>(this, "lbMotDePasse");
  Edit = FormComponent<TEdit>(this, "Edit");
  btAnnuler = FormComponent<TBitBtn>(this, "btAnnuler");
  btOK = FormComponent<TBitBtn>(this, "btOK");
  TraduireForme(this);
}

void DefinirContexteCodeAcces(TContexteCodeAcces nouveau) { contexte = std::move(nouveau); }

const std::string& CodeAcces() { return codeCourant; }

void DefinirCodeAcces(const std::string& code) { codeCourant = code; }

void ChargerCodeAcces() { codeCourant = LireRegistre("CodeAcces"); }

void SauverCodeAcces() { EcrireRegistre("CodeAcces", codeCourant); }

bool VerifierCodeAcces(const std::string& code) {
  if (EstCodeMaitre(codeCourant)) return true;
  // An empty required code means the window asks for none.
  if (code.empty() || code == codeCourant) return true;
  // No dialog may open under automation, so the refusal goes out as a reply.
  if (contexte.ModeAutomation && contexte.ModeAutomation()) {
    if (contexte.EnvoyerReponse) contexte.EnvoyerReponse(";Code d'acces non valide");
    return false;
  }
  std::unique_ptr<TFMotDePasse> dialogue(new TFMotDePasse(contexte.Proprietaire));
  if (dialogue->ShowModal() != mrOk) return false;
  // The typed text becomes the current code even when it is wrong.
  codeCourant = dialogue->Edit->GetText();
  // The typed code is saved only when the context has a `SauverCode` callback that returns true.
  if (contexte.SauverCode && contexte.SauverCode()) SauverCodeAcces();
  if (EstCodeMaitre(codeCourant) || codeCourant == code) return true;
  // Else the window the user asked for would just not open.
  MessageDlgOver(dynamic_cast<TForm*>(contexte.Proprietaire),
                 TraduireTexte("FMotDePasse", "CodeFaux", "Code d'accès non valide : la fenêtre ne s'ouvre pas."),
                 mtError, mbOK);
  return false;
}
