#pragma once
// The device windows over a real line that fails under them: the program on
// a pty device (ProgrammeSurLigne), a window opened from the tree as the
// user opens it, and what the tests of those windows look at: whether a
// window class is still there, whether the main window named the lost line,
// and a way to let a modal form's loop run.
#include <functional>
#include <string>

#include "core/Noeud.h"
#include "platform/forms/Forms.h"
#include "platform/win/Messages.h"
#include "shell/Arbres.h"
#include "tests/shell/ProgrammeSurLigne.h"
#include "windows/FGraphs.h"
#include "windows/FMotDePasses.h"

class OperationsSurLigne : public ProgrammeSurLigne {
protected:
  using ProgrammeSurLigne::ProgrammeSurLigne;
  TNoeud* Carte() const {
    TKalder* racine = fenetre->FKalder;
    return racine->NbEnfants() ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr;
  }
  // The device's window of that class, opened from the tree.
  template <class T>
  T* OuvrirFenetre(const std::string& classe) {
    Ouvrir();
    DefinirCodeAcces(Carte() ? Carte()->Identification : std::string());  // the device's windows ask for its code
    auto* f = dynamic_cast<T*>(fenetre->OuvrirFiche(Carte(), ClasseFiche(classe), false));
    EXPECT_NE(f, nullptr) << classe;
    return f;
  }
  TFGraph* OuvrirCourbes() {
    TFGraph* graphe = OuvrirFenetre<TFGraph>("TFGraph");
    if (graphe) EXPECT_TRUE(ProcessEventsUntil([&] { return graphe->NbMesures() > 0; }));
    return graphe;
  }
  // Whether a window of that class is still there.
  template <class T>
  static bool Reste() {
    for (int i = 0; i < ScreenFormCount(); ++i)
      if (dynamic_cast<T*>(ScreenForms(i))) return true;
    return false;
  }
  // For an action inside a modal form: it runs from a posted message, so
  // the messages posted meanwhile (the port's among them) are dispatched
  // here as well.
  static bool DansLeDialogue(const std::function<bool()>& condition, int delaiMs = 5000) {
    return ProcessEventsUntil(
        [&] {
          DispatchPostedMessages();
          return condition();
        },
        delaiMs);
  }
  bool LignePerdueDite() const {
    return fenetre->Memo->Lines().Text().find("COM7 : liaison perdue") != std::string::npos;
  }
};
