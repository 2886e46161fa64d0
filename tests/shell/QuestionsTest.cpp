// Every question whose "Oui" (or "OK") destroys something: a file written
// over or deleted, a board erased, an update cut, an alarm acknowledged.
// Enter presses the box's default button: for each, that must be the way out
// ("Non", "Annuler"), and pressing it must leave everything as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/KqdFiles.h"
#include "core/Registres.h"
#include "core/Noeud.h"
#include "core/Simulateurs.h"
#include "desktop/dskFileOperations.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "shell/FFlashNecs.h"
#include "shell/FFlashs.h"
#include "shell/FJournals.h"
#include "shell/FSams.h"
#include "shell/FPreferences.h"
#include "shell/FichiersSam.h"
#include "tests/core/InstallationSimulee.h"
#include "tests/support/ReponsesInvites.h"
#include "tests/support/UserInput.h"
#include "windows/ContexteFenetres.h"
#include "windows/FModules.h"

namespace {

TModalResult Bouton(TMsgDlgButtons bouton) {
  switch (bouton) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    default: return mrCancel;
  }
}

// Answers every box as Enter does, and keeps what was asked.
class Entree {
public:
  Entree() {
    ancien_ = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      Boites.push_back(r);
      return Bouton(r.DefaultButton);
    });
  }
  ~Entree() { SetMessageBoxHook(ancien_); }
  std::vector<TMessageBoxRequest> Boites;

private:
  TMessageBoxHook ancien_;
};

std::string Dossier(const std::string& nom) {
  std::string dossier = UserDataFolder() + "/questions/" + nom + "/";
  std::filesystem::create_directories(dossier);
  return dossier;
}

std::string Ecrit(const std::string& chemin, const std::string& texte) {
  WriteFileAtomic(chemin, texte);
  return chemin;
}

bool Contient(const std::string& chemin, const std::string& texte) { return ReadFileBytes(chemin) == texte; }

// The DOS file `dos` converted under the identification `id`, in a folder
// whose configuration registers "Orve" for the existing orve.kqd; whether
// the folder holds the same two files as before, unchanged.
bool ConversionDos(const std::string& dos, const std::string& id) {
  std::string dossier = Dossier("conversion/" + dos);
  std::string config = Ecrit(dossier + "kalder.ini", "[Fichiers]\nOrve=orve.kqd\n");
  std::string orve = Ecrit(dossier + "orve.kqd", "[Kalder]\nID=Orve\n");
  std::string source = Ecrit(Dossier("anciens") + dos, "Ram_min=F000\nRam_max=F0FF\n");
  TFPreference dialogue(nullptr);
  dialogue.FichierConfig = [config] { return config; };
  TDialogHook ancien = SetDialogHook([source](TCommonDialog& d) {
    static_cast<TOpenDialog&>(d).FileName = source;
    return true;
  });
  {
    Reponses r({id, "Carte"});
    dialogue.BTConversionClick(dialogue.BTConversion);
  }
  SetDialogHook(ancien);
  return Contient(config, "[Fichiers]\nOrve=orve.kqd\n") && Contient(orve, "[Kalder]\nID=Orve\n") &&
         std::distance(std::filesystem::directory_iterator(dossier), {}) == 2;
}

// "Programmer" in "Mise à jour programme" with a SAM file for the board
// connected; whether the board was left alone.
bool MiseAJour() {
  InstallationSimulee installation;
  const std::string identite = "Orve-V02 16/01/2003";
  auto* simu = new TSimu(installation.racine.get(), identite);
  simu->Identite = identite;
  installation.racine->SetSimu(simu);
  if (!installation.racine->Connecter()) return false;
  installation.Avancer(300);
  std::unique_ptr<TForm> fenetre(CreerFFlash(nullptr));
  auto* flash = static_cast<TFFlash*>(fenetre.get());
  PostMessage(flash->Handle(), WM_USER + 256, 0, reinterpret_cast<LPARAM>(installation.racine->Enfant(0)));
  installation.Avancer(10);
  std::string sam = Dossier("flash") + "orve.sam";
  EcrireFichierSam(sam, 0x1234, "Carte Orve V3", {}, {{0x1000, std::string(40, '\x5A')}});
  flash->edFichier->SetText(sam);
  installation.trames.clear();
  flash->btProgrammerClick(nullptr);
  installation.Avancer(3000);
  return installation.trames.empty() && simu->ImageFlash.empty() && flash->btProgrammer->Enabled();
}

// "Coup de clef" in a Bix module's window; whether nothing was logged nor
// written to the transmitter.
bool Acquittement() {
  InstallationSimulee installation;
  CreerSimulateur(installation.racine.get(), "ZRK-V01 050203");
  if (!installation.racine->Connecter()) return false;
  installation.Avancer(1000);
  std::vector<std::string> journal;
  DefinirContexteFenetres({[&](const std::string& texte) {
                             journal.push_back(texte);
                             return true;
                           },
                           nullptr});
  bool intact = false;
  {
    TFBix fenetre(nullptr);
    fenetre.Ouvrir(dynamic_cast<TNoeud*>(installation.racine->Enfant(0)));
    installation.Avancer(3000);
    installation.trames.clear();
    fenetre.btClef->Click();
    installation.Avancer(3000);
    intact = journal.empty();
    for (const std::string& trame : installation.trames)
      if (trame.find("\x02" "8") != std::string::npos) intact = false;  // a write
  }
  DefinirContexteFenetres({});
  return intact;
}

// "Programmer" in "Flash Jov50"; whether no run started.
bool Jov50() {
  std::unique_ptr<TKalder> racine(CreerNoeud<TKalder>(nullptr));
  std::string hex = Ecrit(Dossier("jov50") + "jov50.hex", ":020100000102FA\r\n:00000001FF\r\n");
  auto* fenetre = new TFFlashNec(nullptr, racine.get(), "COM1");
  fenetre->Show();
  fenetre->edFichier->SetText(hex);
  fenetre->btProgrammer->SetEnabled(true);
  fenetre->btProgrammerClick(nullptr);
  bool intact = fenetre->btProgrammer->Enabled() && fenetre->ProgressBar->Position() == 0;
  delete fenetre;
  return intact;
}

// "Créer" in "Création d'un fichier SAM" beside a SAM file already made;
// whether that file is unchanged.
bool EncodeurSam() {
  std::string dossier = Dossier("sam");
  std::string sam = Ecrit(dossier + "jov.sam", "fichier d'avant");
  TFSam fenetre(nullptr);
  fenetre.OuvrirEditeur = [](const std::string&, std::function<void()>) { return true; };
  fenetre.edSource->SetText(Ecrit(dossier + "jov.mhx", "S107100000010203E2\r\nS9030000FC\r\n"));
  fenetre.btCreationClick(nullptr);
  return Contient(sam, "fichier d'avant");
}

// "Effacer" in the journal; whether the journal and its setting still hold
// their entry.
bool EffacerJournal() {
  const std::string entree = "01/02/2026 10:00:00=Martin";
  EcrireRegistre("Journal", entree + "\r");
  TFJournal journal(nullptr);
  journal.FormShow(&journal);
  UserClick(journal.btEfface);
  return LireRegistre("Journal") == entree + "\r" && journal.ValueListEditor->Strings().Count() == 1;
}

struct Question {
  const char* debut;  // how the question starts
  std::function<bool()> poser;  // asks it; whether everything is as it was
};

}  // namespace

TEST(QuestionsQuiDetruisent, EnterAnswersNoAndLeavesEverythingAsItWas) {
  const Question questions[] = {
      {"Supprimer",
       [] {
         std::string fichier = Ecrit(Dossier("supprimer") + "a.par", "a");
         TdskFileOperation op(nullptr);
         op.Operation = fotDelete;
         op.Options = fofNoErrorUI;
         op.FileList.Add(fichier);
         op.Execute();
         return Contient(fichier, "a");
       }},
      {"Remplacer",
       [] {
         std::string source = Ecrit(Dossier("remplacer") + "b.par", "nouveau");
         std::string cible = Ecrit(Dossier("remplacer/copies") + "b.par", "ancien");
         TdskFileOperation op(nullptr);
         op.Options = fofNoErrorUI;
         op.FileList.Add(source);
         op.DestFolder = ExtractFilePath(cible);
         op.Execute();
         return Contient(cible, "ancien");
       }},
      {"Le fichier", [] { return ConversionDos("orve.txt", "Orve2"); }},
      {"L'identification « Orve »", [] { return ConversionDos("neuf.txt", "Orve"); }},
      {"Ce fichier est destiné à", MiseAJour},
      {"La mise à jour est en cours",
       [] {
         TForm fenetre(nullptr);
         return !ConfirmerAbandonMiseAJour(&fenetre, [] { return true; });
       }},
      {"Voulez vous acquitter l'alarme", Acquittement},
      {"Placer le cavalier", Jov50},
      {"Le fichier", EncodeurSam},
      {"Effacer toutes les entrées", EffacerJournal},
  };
  for (const Question& q : questions) {
    SCOPED_TRACE(q.debut);
    Entree entree;
    EXPECT_TRUE(q.poser()) << "Enter destroyed something";
    const TMessageBoxRequest* question = nullptr;
    for (const TMessageBoxRequest& b : entree.Boites)
      if (b.Text.rfind(q.debut, 0) == 0) question = &b;
    ASSERT_NE(question, nullptr) << "not asked";
    EXPECT_TRUE(question->DefaultButton == mbNo || question->DefaultButton == mbCancel) << question->Text;
  }
}
