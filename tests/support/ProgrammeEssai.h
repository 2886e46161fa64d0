#pragma once
// The program as a test meets it: the sample installation copied into the
// test's own program folder, its language file, settings made of the values
// the test gives only, message boxes answered and recorded, and the main
// window started with the command line the test gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Registres.h"
#include "core/Traductions.h"
#include "platform/comm/ComPorts.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/win/Registry.h"
#include "shell/FPrincipales.h"
#include "tests/support/Installation.h"

class ProgrammeEssai : public testing::Test {
protected:
  // `ports`: what COMn names (the two numbers that cannot be opened, unless
  // the test puts a line of its own there).
  explicit ProgrammeEssai(const TComPortTable& ports = PortsSansLigne()) {
    CopierInstallation(dossier);
    InitialiserTraductions({"kalder", "/COUNTRY:FR"}, dossier);
    SetComPortTable(ports);
    TRegistry registre;
    registre.DeleteKey(CLE_KALDER);
    registre.OpenKey(CLE_KALDER, true);
    precedent = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      boites.push_back(r.Text);
      parDefaut = r.DefaultButton;
      return reponse;
    });
  }
  ~ProgrammeEssai() override {
    delete fenetre;
    SetMessageBoxHook(precedent);
    ArgumentsProgramme.clear();
    TerminerTraductions();
  }

  // COM1 and COM10, which cannot be opened.
  static TComPortTable PortsSansLigne() {
    TComPortTable ports;
    ports.Build({}, {{1, "/nonexistent/ttyK1"}, {10, "/nonexistent/ttyK10"}});
    return ports;
  }

  // COM1 alone, which cannot be opened.
  static TComPortTable PortCom1() {
    TComPortTable ports;
    ports.Build({}, {{1, "/nonexistent/ttyK1"}});
    return ports;
  }

  // The remote installation simulated behind the modem, the history on.
  static void UniteSurModemAvecHistorique() {
    EcrireRegistre("Simulation", "TModemQuorvane");
    TRegistry registre;
    registre.OpenKey(CLE_KALDER, true);
    registre.WriteInteger("Historique", 1);
  }

  TFPrincipale* Demarrer(std::vector<std::string> arguments, const std::string& simulation) {
    ArgumentsProgramme = std::move(arguments);
    EcrireRegistre("Simulation", simulation);
    fenetre = new TFPrincipale(nullptr);
    fenetre->DoCreate();
    return fenetre;
  }

  std::string dossier = UserDataFolder() + "/programme/";
  TFPrincipale* fenetre = nullptr;
  std::vector<std::string> boites;
  TMsgDlgButtons parDefaut = 0;  // the button Enter presses in the last box
  TModalResult reponse = mrNo;
  TMessageBoxHook precedent;
};
