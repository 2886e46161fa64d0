/*
 * The automation console window. The constructor registers its memo handlers, loads the form and
 * keeps a sample script. It routes the main window's replies here through the global FAutomation,
 * then shows itself. Enter sends the memo's last line to the interpreter. A double click moves the
 * next script line into the memo and sends it. Replies come back through OnMessage into
 * AfficherReponses.
 */
#include "shell/FAutomations.h"

#include "platform/forms/Controls.h"
#include "platform/forms/FormLoader.h"
#include "shell/FPrincipales.h"

TFAutomation* FAutomation = nullptr;

namespace {

const char* const kScript =
    "Cache\r"
    "ChargeNumero 0123456789\r"
    "ChargeCode 4602\r"
    "Ouvre\r"
    "EcritParametres 0,0F818:FF,0F819:FF\r"
    "LitParametres 0,0F913,0F90E,0F914,0F80C,0F876,0F804,CODASC\r"
    "LitVersFichier 0,Parametres,c:\\windows\\bureau\\bix.txt\r"
    "LitVersFichier 1,Parametres,c:\\windows\\bureau\\orlu1.txt\r"
    "LitVersFichier 2,Parametres,c:\\windows\\bureau\\orlu2.txt\r"
    "LitVersFichier 2.1,Parametres,c:\\windows\\bureau\\asc1.txt\r"
    "Ferme\r";

}  // namespace

TFAutomation::TFAutomation(TComponent* owner, TFPrincipale* principale) : TForm(owner), principale_(principale) {
  // Handlers are defined before the form is loaded, so the form file's event names find them.
  DefineMethod("MemoKeyPress", TKeyPressEvent([this](TComponent*, char& key) {
                 if (key == '\r') EnvoyerDerniereLigne();
               }));
  DefineMethod("MemoDblClick", TNotifyEvent([this](TComponent*) { LigneSuivante(); }));
  LoadFormFromResource("FAutomation.dfm", this);
  Memo = FormComponent<TMemo>(this, "Memo");
  // The window frees itself on close; the destructor then clears the global.
  OnClose = [](TComponent*, TCloseAction& action) { action = caFree; };
  FScript = kScript;
  // Through the global: the console may go first, the main window keeps
  // the handler.
  if (principale_)
    principale_->OnMessage = [](TComponent* s) {
      if (FAutomation) FAutomation->AfficherReponses(s);
    };
  FAutomation = this;
  Show();
}

TFAutomation::~TFAutomation() {
  // The global is cleared only if it still points to this window.
  if (FAutomation == this) FAutomation = nullptr;
}

void TFAutomation::AfficherReponses(TComponent*) {
  if (!principale_) return;
  Memo->Lines().Add(principale_->LireResultat());
}

void TFAutomation::EnvoyerDerniereLigne() {
  int n = Memo->Lines().Count();
  if (n > 0 && principale_) principale_->ExecuterCommande(Memo->Lines()[n - 1]);
}

void TFAutomation::LigneSuivante() {
  if (FScript.empty()) return;
  // "A\rB\r" gives line "A" and leaves "B\r"; a last line without CR takes the rest and empties
  // the script.
  size_t fin = FScript.find('\r');
  std::string ligne = FScript.substr(0, fin);
  FScript.erase(0, fin == std::string::npos ? std::string::npos : fin + 1);
  Memo->Lines().Add(ligne);
  EnvoyerDerniereLigne();
}
