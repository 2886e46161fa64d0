// The Jov board flashing window against the board fixture on a
// pseudo-terminal, to look at: run it under scripts/screenshot. The board
// takes its time to erase (a few seconds), then is programmed.
#include <filesystem>
#include <string>

#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/win/Timers.h"
#include "shell/FFlashNecs.h"
#include "tests/support/CarteNec.h"

int main(int argc, char** argv) {
  InitializeApplication(argc, argv);
  Application->Title = "Kalder";
  constexpr int kPort = 9;
  TCarteNec carte(kPort);
  carte.RetenirEffacement();
  std::string fichier = std::filesystem::temp_directory_path().string() + "/kalder-jov50.hex";
  std::string texte;
  for (int adresse = 0; adresse < 0x4000; adresse += 16) {
    int somme = 16 + (adresse >> 8) + (adresse & 0xFF);
    char ligne[64];
    std::snprintf(ligne, sizeof ligne, ":10%04X00", adresse);
    texte += ligne;
    for (int i = 0; i < 16; ++i) {
      int octet = (adresse + i * 5) & 0xFF;
      std::snprintf(ligne, sizeof ligne, "%02X", octet);
      texte += ligne;
      somme += octet;
    }
    std::snprintf(ligne, sizeof ligne, "%02X\r\n", (0x100 - somme % 256) % 256);
    texte += ligne;
  }
  WriteFileAtomic(fichier, texte + ":00000001FF\r\n");

  TMessageBoxHook reel = SetMessageBoxHook(nullptr);
  SetMessageBoxHook([&](const TMessageBoxRequest& r) {
    SetMessageBoxHook(reel);  // the user has placed the jumper
    return mrOk;
  });
  auto* fenetre = new TFFlashNec(nullptr, nullptr, "COM" + std::to_string(kPort));
  fenetre->SetBounds(60, 60, fenetre->Width(), fenetre->Height());
  fenetre->Show();
  fenetre->edFichier->SetText(fichier);
  fenetre->btProgrammer->SetEnabled(true);
  fenetre->btProgrammerClick(nullptr);
  TTimer relache(nullptr);
  relache.SetInterval(6000);
  relache.SetOnTimer([&](TComponent*) {
    relache.SetEnabled(false);
    carte.RelacherEffacement();
  });
  relache.SetEnabled(true);
  Application->Run();
  return 0;
}
