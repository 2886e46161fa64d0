#include "windows/KalderForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Variables.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "tests/core/InstallationSimulee.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TwoScreens.h"
#include "tests/support/UserInput.h"
#include "tests/support/forms/TextContrast.h"

namespace {

TEST(LiaisonTexte, TakesTheBindingTextApart) {
  struct Cas {
    std::string texte;
    bool script;
    std::string scriptOuAdresse;
    bool masquer;
    std::string valeur;
  } cas[] = {
      {"F8CE", false, "0F8CE", false, ""},
      {"F8CE!", false, "0F8CE", true, ""},
      {"F81F=10", false, "0F81F", false, "10"},
      {"1A02.3=0", false, "1A02.3", false, "0"},
      {"0006.4!=1", false, "0006.4", true, "1"},
      {"#REMPLIR(0,E000,E001)", true, "REMPLIR(0,E000,E001)", false, ""},
      {"Bonjour", false, "0Bonjour", false, ""},
  };
  for (const auto& c : cas) {
    TTexteLiaison t = AnalyserLiaison(c.texte);
    EXPECT_EQ(t.EstScript, c.script) << c.texte;
    EXPECT_EQ(c.script ? t.Script : t.Adresse, c.scriptOuAdresse) << c.texte;
    EXPECT_EQ(t.MasquerZero, c.masquer) << c.texte;
    EXPECT_EQ(t.Valeur, c.valeur) << c.texte;
  }
}

TEST(Scrutation, MergesAddressesIntoSixteenByteBlocks) {
  std::vector<std::string> blocs;
  AjouterBlocs(blocs, {"F80A", "F800", "F80F", "F810", "F8F0"});
  EXPECT_EQ(blocs, (std::vector<std::string>{"F800", "F810", "F8F0"}));
  // A parameter address inside a RAM block is not read twice.
  AjouterBlocs(blocs, {"F805", "0006", "0000"});
  EXPECT_EQ(blocs, (std::vector<std::string>{"F800", "F810", "F8F0", "0000"}));
}

// Block indexes read, in order, and where refreshes fall ("|").
std::string Lectures(int ram, int blocs, int n, int ecritureApres = -1) {
  TCalendrierScrutation c;
  c.NbRam = ram;
  c.NbBlocs = blocs;
  std::string r;
  for (int i = 0; i < n; ++i) {
    r += std::to_string(c.Index);
    if (c.Suivant(i == ecritureApres)) r += "|";
  }
  return r;
}

TEST(Scrutation, ReadsParametersEveryTenthPassAndAfterAWrite) {
  EXPECT_EQ(Lectures(1, 2, 14), "01|0|0|0|0|0|0|0|0|0|01|0|");
  EXPECT_EQ(Lectures(2, 3, 7), "012|01|01|");
  EXPECT_EQ(Lectures(0, 2, 6), "01|01|01|");
  // A write is pending while block 0 is read: the parameter block follows.
  EXPECT_EQ(Lectures(1, 2, 6, 3), "01|0|01|0|");
}

const std::string kOrve = "Orve-V02 16/01/2003";

struct FenetreAppareil : testing::Test, InstallationSimulee {
  FenetreAppareil() {
    ancien = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      messages.push_back(r.Text);
      return mrOk;
    });
  }
  ~FenetreAppareil() override {
    delete fiche;
    SetMessageBoxHook(ancien);
  }

  TNoeud* Connecter() {
    simu = CreerSimulateur(racine.get(), kOrve);
    EXPECT_TRUE(racine->Connecter());
    Avancer(300);
    return racine->NbEnfants() ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr;
  }
  TKalderForm* Ouvrir(const std::string& chemin) { return OuvrirSur(Connecter(), chemin); }
  // Another window on a device already connected.
  TKalderForm* OuvrirSur(TNoeud* noeud, const std::string& chemin) {
    fiche = TKalderForm::CreerDepuisFichier(nullptr, chemin);
    fiche->Ouvrir(noeud);
    Avancer(3000);
    return fiche;
  }
  template <class T>
  T* Controle(const std::string& nom) {
    return dynamic_cast<T*>(fiche->FindComponent(nom));
  }
  int Ecritures() const {
    return int(std::count_if(trames.begin(), trames.end(), [](const std::string& t) { return t.rfind("\x02" "80", 0) == 0; }));
  }

  TMessageBoxHook ancien;
  std::vector<std::string> messages;
  TKalderForm* fiche = nullptr;
  TSimu* simu = nullptr;
};

TEST_F(FenetreAppareil, AGeneratedWindowShowsWholeValuesWithinTheScreenAndScrolls) {
  Ouvrir(dossier + "Orve.dfm");
  // Every value whole in its box, every name left of the values.
  TCanvas mesure;
  mesure.Font.Assign(fiche->Font());
  for (const char* nom : {"pTELEPHONE", "pIDENTIFIANT", "pNBNIVEAUX", "pETAGE"}) {
    auto* valeur = dynamic_cast<TWinControl*>(fiche->FindComponent(nom));
    ASSERT_NE(valeur, nullptr) << nom;
    EXPECT_LE(mesure.TextWidth(Trim(valeur->Text())), valeur->Width() - 4) << nom << " " << valeur->Text();
    auto* etiquette = dynamic_cast<TLabel*>(fiche->FindComponent("L" + std::string(nom + 1)));
    ASSERT_NE(etiquette, nullptr);
    EXPECT_LE(etiquette->Left() + mesure.TextWidth(etiquette->Caption()), valeur->Left()) << nom;
  }
  // Larger than the 320 x 240 of a new window, within the screen, the rest
  // reached by scrolling.
  TPoint etendue = fiche->ContentExtent();
  EXPECT_GT(fiche->ClientHeight(), 240);
  EXPECT_LE(fiche->Height(), ScreenWorkArea().Height());
  EXPECT_TRUE(fiche->AutoScroll());
  EXPECT_GE(fiche->ClientWidth(), etendue.X);
}

TEST_F(FenetreAppareil, GeneratesTheMissingFormFileShowsLiveValuesAndWritesNothing) {
  Ouvrir(dossier + "Orve.dfm");
  ASSERT_TRUE(FileExists(dossier + "Orve.dfm"));
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_TRUE(fiche->RafraichiUneFois);
  EXPECT_EQ(fiche->Information, nullptr);
  EXPECT_EQ(Ecritures(), 0);
  // Parameters are edits, memory read only is panels, bit fields one row per named bit.
  ASSERT_NE(Controle<TEdit>("pNBNIVEAUX"), nullptr);
  EXPECT_EQ(Controle<TEdit>("pNBNIVEAUX")->Text(), " " + fiche->Noeud->LireTexte("NbNiveaux"));
  ASSERT_NE(Controle<TPanel>("pETAGE"), nullptr);
  EXPECT_NE(Controle<TPanel>("pETAGE")->Caption(), "");
  EXPECT_EQ(Controle<TCheckBox>("OPTIONS7")->Caption(), "Parking");  // names from the highest bit down
  EXPECT_EQ(Controle<TCheckBox>("OPTIONS4"), nullptr);  // an unnamed bit
  EXPECT_NE(Controle<TPanel>("ENTREES7"), nullptr);
  ASSERT_NE(Controle<TLabel>("UNBNIVEAUX"), nullptr);
  EXPECT_EQ(Controle<TLabel>("UNBNIVEAUX")->Caption(), "niv.");
  EXPECT_EQ(Controle<TLabel>("LNBNIVEAUX")->Caption(), "NbNiveaux");

  // The file read back gives the same controls.
  std::vector<std::string> avant;
  for (int i = 0; i < fiche->ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(fiche->Component(i));
    if (c) avant.push_back(c->Name() + "|" + std::to_string(c->Left()) + "," + std::to_string(c->Top()));
  }
  delete fiche;
  fiche = TKalderForm::CreerDepuisFichier(nullptr, dossier + "Orve.dfm");
  EXPECT_TRUE(fiche->NomGeneration.empty());
  std::vector<std::string> apres;
  for (int i = 0; i < fiche->ComponentCount(); ++i) {
    auto* c = dynamic_cast<TControl*>(fiche->Component(i));
    if (c) apres.push_back(c->Name() + "|" + std::to_string(c->Left()) + "," + std::to_string(c->Top()));
  }
  EXPECT_EQ(apres, avant);
  EXPECT_EQ(Controle<TEdit>("pNBNIVEAUX")->Hint(), "0000");
}

TEST_F(FenetreAppareil, GeneratesIntoTheUserDataFolderWhenTheProgramFolderIsReadOnly) {
  Ouvrir("/proc/kalder-lecture-seule/Orve.dfm");
  EXPECT_EQ(fiche->FichierEcrit, UserDataFolder() + "/kalder/Orve.dfm");
  EXPECT_TRUE(FileExists(fiche->FichierEcrit));
  EXPECT_TRUE(messages.empty());
}

TEST_F(FenetreAppareil, TwoCheckBoxesOnOneByteWriteOneFrame) {
  Ouvrir(dossier + "Orve.dfm");
  auto* parking = Controle<TCheckBox>("OPTIONS7");
  auto* gong = Controle<TCheckBox>("OPTIONS1");
  ASSERT_TRUE(parking && gong);
  bool p = parking->Checked(), g = gong->Checked();
  // Ticked without a write of its own, then the other box is clicked.
  fiche->Affichage = true;
  gong->SetChecked(!g);
  fiche->Affichage = false;
  parking->SetChecked(!p);
  Avancer(1000);
  EXPECT_EQ(Ecritures(), 1);
  EXPECT_EQ(parking->Checked(), !p);
  EXPECT_EQ(gong->Checked(), !g);
  EXPECT_TRUE(parking->Enabled());
  auto* options = fiche->Noeud->TrouverVariable("Options");
  EXPECT_EQ(options->Page->GetBit(options->BitAdresse + 7), !p);
  EXPECT_EQ(options->Page->GetBit(options->BitAdresse + 1), !g);
}

// A box bound with "=0" is checked while its bit is clear, and writes it
// that way: ticking it clears the bit, and a click on another box of the
// same byte writes its bit back as the device has it.
TEST_F(FenetreAppareil, ABoxBoundToAClearBitWritesItsBitThatWay) {
  Ouvrir(dossier + "Orve.dfm");
  std::string texte = *ReadFileBytes(dossier + "Orve.dfm");
  size_t p = texte.find("Hint = '0006.1'");
  ASSERT_NE(p, std::string::npos);
  texte.replace(p, 15, "Hint = '0006.1=0'");
  WriteFileAtomic(dossier + "Inverse.dfm", texte);
  delete fiche;
  fiche = TKalderForm::CreerDepuisFichier(nullptr, dossier + "Inverse.dfm");
  fiche->Ouvrir(racine->NbEnfants() ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr);
  Avancer(3000);
  auto* parking = Controle<TCheckBox>("OPTIONS7");
  auto* gong = Controle<TCheckBox>("OPTIONS1");
  ASSERT_TRUE(parking && gong);
  auto* options = fiche->Noeud->TrouverVariable("Options");
  auto bit = [&](int k) { return options->Page->GetBit(options->BitAdresse + k); };
  const bool g = bit(1);
  EXPECT_EQ(gong->Checked(), !g);
  parking->SetChecked(!parking->Checked());
  Avancer(1000);
  EXPECT_GT(Ecritures(), 0);
  EXPECT_EQ(bit(1), g);
  EXPECT_EQ(gong->Checked(), !g);
  gong->SetChecked(g);  // the user ticks or unticks it
  Avancer(1000);
  EXPECT_EQ(bit(1), !g);
  EXPECT_EQ(gong->Checked(), g);
  EXPECT_TRUE(messages.empty());
}

TEST_F(FenetreAppareil, AnEditWritesOnlyANewAcceptedValue) {
  Ouvrir(dossier + "Orve.dfm");
  auto* niveaux = Controle<TEdit>("pNBNIVEAUX");
  std::string valeur = fiche->Noeud->LireTexte("NbNiveaux");
  // The same value again, with or without the display blank: nothing goes out.
  niveaux->SetText(valeur);
  niveaux->OnExit(niveaux);
  niveaux->SetText(" " + valeur);
  niveaux->OnExit(niveaux);
  Avancer(500);
  EXPECT_EQ(Ecritures(), 0);
  // A refused value: said with the reason, nothing written, the device's
  // value shown again.
  struct Refus {
    std::string texte, message;
  } refus[] = {
      {"abc", "'abc' n'est pas une valeur entière correcte"},
      {"999", "'999' n'est pas compris entre 0 et 255"},
      {"7.5", "'7.5' : la valeur se règle par pas de 1"},  // never 07
  };
  for (const Refus& r : refus) {
    messages.clear();
    niveaux->SetText(r.texte);
    niveaux->OnExit(niveaux);
    Avancer(500);
    EXPECT_EQ(Ecritures(), 0);
    EXPECT_EQ(messages, std::vector<std::string>{r.message});
    EXPECT_EQ(niveaux->Text(), " " + valeur);
  }
  // A new value: one frame, read back.
  niveaux->SetText("12");
  char entree = 13;
  niveaux->OnKeyPress(niveaux, entree);
  EXPECT_EQ(entree, 0);
  Avancer(1000);
  EXPECT_EQ(Ecritures(), 1);
  EXPECT_EQ(fiche->Noeud->LireTexte("NbNiveaux"), "12");
  EXPECT_EQ(niveaux->Text(), " 12");
  // Its own text again, as displayed: nothing more.
  niveaux->OnExit(niveaux);
  Avancer(500);
  EXPECT_EQ(Ecritures(), 1);
}

// A text box holds the text as typed, blanks included: written whole, or
// refused by name when it is longer than the variable. So does every box
// bound to a text (form file edit and combo box, generated window), as the
// grid does.
TEST_F(FenetreAppareil, ATextIsWrittenAsTypedBlanksIncludedOrRefusedWhenTooLong) {
  WriteFileAtomic(dossier + "Texte.dfm",
                  "object Texte: TForm\n"
                  "  object Edition: TEdit\n    Hint = '0010'\n  end\n"
                  "  object Liste: TComboBox\n    Top = 30\n    Hint = '0010'\n  end\n"
                  "end\n");
  struct Editeur {
    std::string formulaire, nom;
  } editeurs[] = {{"Texte.dfm", "Edition"}, {"Texte.dfm", "Liste"}, {"Orve.dfm", "pIDENTIFIANT"}};
  TNoeud* noeud = Connecter();
  for (const Editeur& e : editeurs) {
    SCOPED_TRACE(e.nom);
    OuvrirSur(noeud, dossier + e.formulaire);
    auto* boite = Controle<TWinControl>(e.nom);
    ASSERT_NE(boite, nullptr);
    const size_t debut = size_t((0x10 * 8 - simu->Page2Premier) / 8);
    auto appareil = [&] { return simu->Page2.substr(debut, 8); };
    // The box shows the device's text as it is: nothing to mistake for a blank of its own.
    EXPECT_EQ(boite->Text(), fiche->Noeud->LireTexte("Identifiant"));
    struct Cas {
      std::string texte, octets, message;
    } cas[] = {
        {"  AB", std::string("  AB\0\0\0\0", 8), ""},
        {"  BAT B  ", "", "'  BAT B  ' : 8 caractères au plus"},
        {" ABCDEFG", std::string(" ABCDEFG", 8), ""},
        {" ABCDEFGH", "", "' ABCDEFGH' : 8 caractères au plus"},
    };
    for (const Cas& c : cas) {
      messages.clear();
      const std::string avant = appareil();
      const int ecritures = Ecritures();
      boite->SetText(c.texte);
      char entree = 13;
      boite->OnKeyPress(boite, entree);
      Avancer(1000);
      if (c.message.empty()) {
        EXPECT_TRUE(messages.empty()) << "[" << c.texte << "] " << messages.front();
        EXPECT_EQ(appareil(), c.octets) << "[" << c.texte << "]";
        EXPECT_EQ(boite->Text(), c.texte);
      } else {
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_EQ(Ecritures(), ecritures) << "[" << c.texte << "]";
        EXPECT_EQ(appareil(), avant) << "[" << c.texte << "]";
      }
    }
    delete fiche;
    fiche = nullptr;
  }
}

// A box of a variable with a value list takes a label or a value of the
// list, as the grid's list editor does; any other value is refused by name
// and nothing is written.
TEST_F(FenetreAppareil, AValueOutsideItsListIsRefusedInADeviceWindow) {
  WriteFileAtomic(dossier + "Mode.dfm",
                  "object Mode: TForm\n"
                  "  object Choix: TComboBox\n    Hint = '0007'\n  end\n"
                  "end\n");
  TNoeud* noeud = Connecter();
  for (const std::string formulaire : {"Orve.dfm", "Mode.dfm"}) {
    SCOPED_TRACE(formulaire);
    OuvrirSur(noeud, dossier + formulaire);
    auto* boite = Controle<TWinControl>(formulaire == "Orve.dfm" ? "pMODESERVICE" : "Choix");
    ASSERT_NE(boite, nullptr);
    const size_t octet = size_t((0x07 * 8 - simu->Page2Premier) / 8);
    const uint8_t avant = uint8_t(simu->Page2.at(octet));
    ASSERT_LE(avant, 3);
    auto choisir = [&](const std::string& texte) {
      messages.clear();
      boite->SetText(texte);
      char entree = 13;
      boite->OnKeyPress(boite, entree);
      Avancer(1000);
    };
    const int ecritures = Ecritures();
    for (const std::string texte : {"9", "04", "FF"}) {
      choisir(texte);
      EXPECT_EQ(messages, std::vector<std::string>{"'" + texte + "' ne fait pas partie de la liste des valeurs"});
      EXPECT_EQ(Ecritures(), ecritures) << texte;
      EXPECT_EQ(uint8_t(simu->Page2.at(octet)), avant) << texte;
    }
    // A value and a label of the list are written.
    const uint8_t autre = avant == 1 ? 2 : 1;
    choisir(autre == 1 ? "1" : "inspection");
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(uint8_t(simu->Page2.at(octet)), autre);
    delete fiche;
    fiche = nullptr;
  }
}

TEST_F(FenetreAppareil, AHintThatIsNoAddressIsReportedAndTheControlLeftUnbound) {
  TNoeud* noeud = Connecter();
  fiche = new TKalderForm(nullptr);
  auto* texte = new TEdit(fiche);
  texte->SetName("Texte");
  texte->SetParent(fiche);
  texte->SetHint("Bonjour tout le monde");
  auto* niveaux = new TEdit(fiche);
  niveaux->SetName("Niveaux");
  niveaux->SetParent(fiche);
  niveaux->SetHint("0000");
  fiche->Ouvrir(noeud);
  Avancer(1000);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("non trouvée dans composant Texte"), std::string::npos) << messages[0];
  EXPECT_EQ(TKalderForm::LiaisonDe(texte)->Variable, nullptr);
  EXPECT_EQ(niveaux->Text(), " " + noeud->LireTexte("NbNiveaux"));
}

TEST_F(FenetreAppareil, NothingToPollRefreshesOnceAndClosesTheInformationBox) {
  TNoeud* noeud = Connecter();
  fiche = new TKalderForm(nullptr);
  noeud->Defaut.clear();
  fiche->Ouvrir(noeud);
  EXPECT_TRUE(fiche->RafraichiUneFois);
  EXPECT_EQ(fiche->Information, nullptr);
}

TEST_F(FenetreAppareil, ADisconnectedNodeEndsPollingSilentlyAndEditsGoNowhere) {
  Ouvrir(dossier + "Orve.dfm");
  auto* niveaux = Controle<TEdit>("pNBNIVEAUX");
  racine->Deconnecter();
  Avancer(1000);
  EXPECT_EQ(fiche->Noeud, nullptr);
  niveaux->SetText("3");
  niveaux->OnExit(niveaux);
  Avancer(500);
  EXPECT_EQ(Ecritures(), 0);
  EXPECT_TRUE(messages.empty());
}

}  // namespace

namespace {

TEST_F(FenetreAppareil, AFormFileThatCannotBeReadIsReportedAndOpensNothing) {
  const std::string chemin = dossier + "Mauvaise.dfm";
  WriteFileAtomic(chemin, "object Fiche: TKalderForm\n  object Truc: TClasseInconnue\n  end\nend\n");
  EXPECT_EQ(CreerKalderForm(nullptr, chemin), nullptr);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Mauvaise.dfm"), std::string::npos) << messages[0];
}

TEST_F(FenetreAppareil, KeepsWhatTheFormDisabledAndSurvivesAFaultyDisplayHook) {
  TNoeud* noeud = Connecter();
  fiche = new TKalderForm(nullptr);
  auto* fige = new TEdit(fiche);
  fige->SetName("Fige");
  fige->SetParent(fiche);
  fige->SetHint("0000");
  fige->SetEnabled(false);
  auto* libre = new TEdit(fiche);
  libre->SetName("Libre");
  libre->SetParent(fiche);
  libre->SetHint("0008");
  int affichages = 0;
  fiche->OnAffiche = [&](TComponent*) {
    ++affichages;
    throw Exception("panne");
  };
  fiche->Ouvrir(noeud);
  Avancer(1000);
  EXPECT_GT(affichages, 0);
  EXPECT_FALSE(fige->Enabled());
  EXPECT_FALSE(fiche->Affichage);
  // Edits still go out after the faulty hook.
  libre->SetText("-3");
  libre->OnExit(libre);
  Avancer(500);
  EXPECT_EQ(Ecritures(), 1);
}

TEST_F(FenetreAppareil, ClosingWithRequestsPendingReleasesThemAll) {
  Ouvrir(dossier + "Orve.dfm");
  auto* niveaux = Controle<TEdit>("pNBNIVEAUX");
  auto* temps = Controle<TEdit>("pTEMPSPORTE");
  niveaux->SetText("11");
  niveaux->OnExit(niveaux);
  temps->SetText("7");
  temps->OnExit(temps);
  delete fiche;
  fiche = nullptr;
  Avancer(1000);  // the answers come back to no window (the sanitizer watches)
  EXPECT_TRUE(messages.empty());
}

}  // namespace

namespace {

TEST_F(FenetreAppareil, AScriptButtonFillsSeveralVariablesInOneWrite) {
  TNoeud* noeud = Connecter();
  fiche = new TKalderForm(nullptr);
  auto* bouton = new TBitBtn(fiche);
  bouton->SetName("Raz");
  bouton->SetParent(fiche);
  bouton->SetHint("#remplir(3,0000,0001)");
  fiche->Ouvrir(noeud);
  Avancer(1000);
  EXPECT_EQ(bouton->Hint(), "");  // no tooltip for a script
  bouton->Click();
  Avancer(1000);
  EXPECT_EQ(Ecritures(), 2);  // the two bytes changed
  EXPECT_EQ(std::stoi(noeud->LireTexte("NbNiveaux")), 3);
  EXPECT_EQ(std::stoi(noeud->LireTexte("NiveauPrincipal")), 3);
  EXPECT_FALSE(bouton->Enabled());  // a bound button stays disabled
}

}  // namespace

namespace {

TEST_F(FenetreAppareil, AWriteTheDeviceRefusesIsReportedOnceTheAnswerIsDone) {
  Ouvrir(dossier + "Orve.dfm");
  auto* niveaux = Controle<TEdit>("pNBNIVEAUX");
  simu->Page2Dernier = -8;  // the device now takes no write
  niveaux->SetText("9");
  niveaux->OnExit(niveaux);
  Avancer(3000);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("criture"), std::string::npos) << messages[0];
}

}  // namespace

namespace {

TEST_F(FenetreAppareil, TheStatusBarShowsTheDevicesFault) {
  SimulerDefaut("F8F0");
  TNoeud* noeud = Connecter();
  fiche = new TKalderForm(nullptr);
  auto* barre = new TStatusBar(fiche);
  barre->SetName("StatusBar");
  barre->SetParent(fiche);
  barre->AddPanel();
  barre->AddPanel();
  fiche->Ouvrir(noeud);
  Avancer(1000);
  ASSERT_NE(fiche->CodeDefaut, -1);
  // The simulator gives the fault byte a new random value at each read:
  // each refresh shows the code when it is a whole number, else the text.
  int avecCode = 0, sansCode = 0;
  fiche->OnAffiche = [&](TComponent*) {
    std::string affichage = noeud->LireAffichage(noeud->Defaut), texte = noeud->LireTexte(noeud->Defaut);
    bool entier = !texte.empty() && std::all_of(texte.begin(), texte.end(), ::isdigit) && std::stoi(texte) >= 1;
    (entier ? avecCode : sansCode)++;
    EXPECT_EQ(barre->Panels(1)->Text, entier ? "Défaut " + std::to_string(std::stoi(texte)) + " : " + affichage
                                             : affichage) << texte;
  };
  Avancer(5000);
  EXPECT_GT(avecCode, 0);
  EXPECT_GT(sansCode, 0);
}

}  // namespace

namespace {

TEST_F(FenetreAppareil, TheWindowsOwnBindingPicksItsIcon) {
  TNoeud* noeud = Connecter();
  fiche = new TKalderForm(nullptr);
  // Bit 7 of the inputs (the first named, "Arret"), and its inverse.
  for (const char* lien : {"F802.7", "F802.7=0"}) {
    delete fiche;
    fiche = new TKalderForm(nullptr);
    fiche->SetHint(lien);
    fiche->Ouvrir(noeud);
    Avancer(500);
    auto* entrees = noeud->TrouverVariable("Entrees");
    bool bit = entrees->Page->GetBit(entrees->BitAdresse + 7);
    EXPECT_EQ(fiche->IconeRouge, std::string(lien).find('=') == std::string::npos ? bit : !bit) << lien;
  }
}

}  // namespace

TEST_F(FenetreAppareil, OnTwoScreensAGeneratedWindowIsSizedToTheMonitorItIsOn) {
  if (!OnTwoScreens()) GTEST_SKIP() << "needs two screens: run as two_screens.*";
  // Restored on the second, smaller monitor before it is filled.
  TNoeud* noeud = Connecter();
  fiche = TKalderForm::CreerDepuisFichier(nullptr, dossier + "Orve.dfm");
  const TRect second = SecondScreen().workArea;
  fiche->SetBounds(second.Left + 220, second.Top + 100, fiche->Width(), fiche->Height());
  fiche->Ouvrir(noeud);
  Avancer(3000);
  ASSERT_GT(fiche->ContentExtent().Y, FirstScreen().workArea.Height());
  EXPECT_EQ(fiche->ClientHeight(), second.Height() * 8 / 10);
}

TEST_F(FenetreAppareil, OnTwoScreensAGeneratedWindowAtADefaultPlaceIsSizedToTheMonitorItOpensOn) {
  if (!OnTwoScreens()) GTEST_SKIP() << "needs two screens: run as two_screens.*";
  // Opened from a window on the second, smaller monitor, as the tree opens it.
  const TRect second = SecondScreen().workArea;
  TForm principale(nullptr);
  principale.SetBounds(second.Left + 120, second.Top + 100, 354, 250);
  ASSERT_TRUE(ShowAndActivate(&principale));
  TNoeud* noeud = Connecter();
  fiche = TKalderForm::CreerDepuisFichier(nullptr, dossier + "Orve.dfm");
  fiche->SetPosition(poDefaultPosOnly);
  fiche->Ouvrir(noeud);
  Avancer(3000);
  ASSERT_GT(fiche->ContentExtent().Y, FirstScreen().workArea.Height());
  EXPECT_EQ(fiche->ClientHeight(), second.Height() * 8 / 10);
}

TEST_F(FenetreAppareil, OnTwoScreensTheReadingBoxIsCentredOnItsDeviceWindowOnceThatIsPlaced) {
  if (!OnTwoScreens()) GTEST_SKIP() << "needs two screens: run as two_screens.*";
  TNoeud* noeud = Connecter();
  auto centre = [](TRect r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; };
  auto dedans = [](TRect r, TRect ecran) {
    return r.Left >= ecran.Left && r.Top >= ecran.Top && r.Right <= ecran.Right && r.Bottom <= ecran.Bottom;
  };
  const struct {
    const char* quoi;
    TRect travail, autre;
  } bureaux[] = {{"working on the second", SecondScreen().workArea, FirstScreen().workArea},
                 {"working on the first", FirstScreen().workArea, SecondScreen().workArea}};
  for (const auto& b : bureaux) {
    TForm principale(nullptr);
    principale.SetBounds(b.travail.Left + 100, b.travail.Top + 100, 354, 250);
    for (bool sauvee : {false, true}) {
      SCOPED_TRACE(std::string(b.quoi) + (sauvee ? ", at its saved place on the other" : ", at a default place"));
      ASSERT_TRUE(ShowAndActivate(&principale));
      // As the tree opens it: the box is up while the window takes its node,
      // before the window has a place.
      fiche = TKalderForm::CreerDepuisFichier(nullptr, dossier + "Orve.dfm");
      fiche->SetPosition(poDefaultPosOnly);
      fiche->Ouvrir(noeud);
      ASSERT_NE(fiche->Information, nullptr);
      // Wider than the box, which is then centred on it whole.
      if (sauvee)
        fiche->SetBounds(b.autre.Left + 50, b.autre.Top + 40, 500, 400);
      else
        fiche->SetBounds(fiche->Left(), fiche->Top(), 500, 400);
      fiche->Show();
      TRect boite, cadre;
      auto centree = [&] {
        boite = fiche->Information->FrameBounds();
        cadre = fiche->FrameBounds();
        return std::abs(centre(boite).X - centre(cadre).X) + std::abs(centre(boite).Y - centre(cadre).Y) <= 2;
      };
      EXPECT_TRUE(ProcessEventsUntil(centree)) << "box centred at " << centre(boite).X << "," << centre(boite).Y
                                               << ", window at " << centre(cadre).X << "," << centre(cadre).Y;
      EXPECT_TRUE(dedans(cadre, sauvee ? b.autre : b.travail));
      EXPECT_TRUE(dedans(boite, sauvee ? b.autre : b.travail));
      delete fiche;
      fiche = nullptr;
    }
  }
}

namespace {

TEST_F(FenetreAppareil, ATypedValueIsWrittenOnceAndShownBackWhereTheFocusStayed) {
  WriteFileAtomic(dossier + "Saisie.dfm",
                  "object Saisie: TForm\n"
                  "  object Niveaux: TSpinEdit\n    Hint = '0000'\n    MaxValue = 255\n  end\n"
                  "  object Principal: TEdit\n    Top = 30\n    Hint = '0001'\n  end\n"
                  "  object Correction: TComboBox\n    Top = 60\n    Hint = '0008'\n  end\n"
                  "end\n");
  Ouvrir(dossier + "Saisie.dfm");
  ASSERT_TRUE(ShowAndActivate(fiche));
  const int avant = Ecritures();
  // Typed otherwise than the device gives it back: the box shows the device's.
  struct Cas {
    const char *nom, *tape, *variable;
  } cas[] = {{"Niveaux", "12", "NbNiveaux"},
             {"Principal", "12", "NiveauPrincipal"},
             {"Correction", "012", "CorrectionNiveau"}};
  for (auto [nom, tape, variable] : cas) {
    SCOPED_TRACE(nom);
    auto* c = Controle<TWinControl>(nom);
    ASSERT_TRUE(UserFocus(c));
    UserSelectAll(c);
    UserType(c, std::string(tape) + "\r");
    Avancer(1000);
    EXPECT_EQ(std::stoi(fiche->Noeud->LireTexte(variable)), 12);
    EXPECT_EQ(Trim(c->Text()), fiche->Noeud->LireTexte(variable));
    EXPECT_TRUE(c->Focused());
  }
  // Each box left as the device's value shows in it: nothing written again.
  ASSERT_TRUE(UserFocus(Controle<TWinControl>("Niveaux")));
  Avancer(1000);
  EXPECT_EQ(Ecritures(), avant + 3);
}

// A spin box whose limits the device's value passes shows that value, not
// its limit; a number typed in it is still kept within the limits.
TEST_F(FenetreAppareil, ASpinBoxShowsTheDevicesValueBeyondItsLimits) {
  WriteFileAtomic(dossier + "Borne.dfm",
                  "object Borne: TForm\n"
                  "  object Niveaux: TSpinEdit\n    Hint = '0000'\n    MinValue = 1\n    MaxValue = 4\n  end\n"
                  "end\n");
  Ouvrir(dossier + "Borne.dfm");
  auto* niveaux = Controle<TSpinEdit>("Niveaux");
  const std::string tenu = fiche->Noeud->LireTexte("NbNiveaux");
  ASSERT_GT(std::stoi(tenu), 4);
  EXPECT_EQ(niveaux->Value(), std::stoi(tenu));
  EXPECT_EQ(niveaux->Text(), std::to_string(std::stoi(tenu)));
  ASSERT_TRUE(ShowAndActivate(fiche));
  ASSERT_TRUE(UserFocus(niveaux));
  UserSelectAll(niveaux);
  UserType(niveaux, "9\r");
  Avancer(1000);
  EXPECT_EQ(std::stoi(fiche->Noeud->LireTexte("NbNiveaux")), 4);
  EXPECT_EQ(niveaux->Value(), 4);
}

// The box that has the focus as the window opens (the first control of a
// form file) shows the device's value like every other and follows the
// device until the user types; then what is typed stays.
TEST_F(FenetreAppareil, TheBoxWithTheFocusShowsTheDevicesValueUntilTheUserTypes) {
  TNoeud* noeud = Connecter();
  const int32_t octet = (8 - simu->Page2Premier) / 8;  // byte 0001
  for (std::string classe : {"TEdit", "TComboBox"}) {
    SCOPED_TRACE(classe);
    simu->Page2[size_t(octet)] = char(4);
    WriteFileAtomic(dossier + classe + ".dfm",
                    "object Focus: TForm\n"
                    "  object Principal: " + classe + "\n    Hint = '0001'\n  end\n"
                    "  object Niveaux: TEdit\n    Top = 30\n    Hint = '0000'\n  end\n"
                    "end\n");
    fiche = TKalderForm::CreerDepuisFichier(nullptr, dossier + classe + ".dfm");
    fiche->Ouvrir(noeud);
    auto* principal = Controle<TWinControl>("Principal");
    ASSERT_TRUE(ShowAndActivate(fiche));
    ASSERT_TRUE(UserFocus(principal));
    Avancer(1000);
    EXPECT_EQ(Trim(principal->Text()), "004");

    simu->Page2[size_t(octet)] = char(5);
    Avancer(1000);
    EXPECT_EQ(noeud->LireTexte("NiveauPrincipal"), "005");
    EXPECT_EQ(Trim(principal->Text()), "005");
    EXPECT_TRUE(principal->Focused());

    UserType(principal, "1");
    const std::string tape = principal->Text();
    simu->Page2[size_t(octet)] = char(6);
    Avancer(1000);
    EXPECT_EQ(noeud->LireTexte("NiveauPrincipal"), "006");
    EXPECT_EQ(principal->Text(), tape);
    EXPECT_EQ(Trim(Controle<TEdit>("Niveaux")->Text()), noeud->LireTexte("NbNiveaux"));
    delete fiche;
    fiche = nullptr;
  }
}

}  // namespace

namespace {

// The live values of the sample board, in the installation's form-file
// window and in the window generated for it, on a dark desktop and a light
// one.
struct ValeursLisibles : FenetreAppareil,
                         testing::WithParamInterface<std::tuple<std::string, TDesktopPalette>> {};

TEST_P(ValeursLisibles, EveryTextReadsOnItsOwnBackground) {
  auto [fichier, palette] = GetParam();
  UseDesktopPalette(palette);
  Ouvrir(dossier + fichier);
  ASSERT_TRUE(ShowAndActivate(fiche));
  std::vector<TTextContrast> textes = TextContrasts(*fiche);
  EXPECT_GE(textes.size(), 3u);
  for (const TTextContrast& t : textes)
    if (t.enabled) EXPECT_GE(t.contrast, 4.5) << t.control << " \"" << t.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Orve, ValeursLisibles,
    testing::Combine(testing::Values("OrveCabine.dfm", "Orve.dfm"),
                     testing::ValuesIn(kBothPalettes)),
    [](const testing::TestParamInfo<std::tuple<std::string, TDesktopPalette>>& info) {
      std::string nom = std::filesystem::path(std::get<0>(info.param)).stem().string();
      return nom + "_" + PaletteName(std::get<1>(info.param));
    });

// The device kinds of the sample installation: one definition file each.
std::vector<std::string> SortesAppareils() {
  std::vector<std::string> sortes;
  for (const auto& f : std::filesystem::directory_iterator(std::string(KALDER_SOURCE_DIR) + "/data"))
    if (f.path().extension() == ".kqd" && f.path().stem() != "Kalder")
      sortes.push_back(f.path().stem().string());
  std::sort(sortes.begin(), sortes.end());
  return sortes;
}

struct FenetreGeneree : testing::TestWithParam<std::string>, InstallationSimulee {
  ~FenetreGeneree() override { delete fiche; }
  TKalderForm* fiche = nullptr;
};

// The window generated for a device of that kind, on a dark desktop and a
// light one: its values, the names the program colours and its units read
// on the background each is drawn on.
TEST_P(FenetreGeneree, EveryTextReadsOnItsOwnBackgroundOnADarkAndALightDesktop) {
  racine->Repertoire = dossier;
  racine->Identifications.Add(GetParam() + "=" + GetParam() + ".kqd");
  TKalder::TrierIdentifications(racine->Identifications);
  auto* noeud = CreerNoeud<TNoeud>(racine.get(), racine.get(), GetParam(), 1);
  racine->AjouterEnfant(noeud);
  for (TDesktopPalette palette : kBothPalettes) {
    SCOPED_TRACE(PaletteName(palette));
    UseDesktopPalette(palette);
    // A file of its own each time: the window is generated, not read back.
    fiche = TKalderForm::CreerDepuisFichier(
        nullptr, dossier + GetParam() + "-" + PaletteName(palette) + ".dfm");
    fiche->Ouvrir(noeud);
    ASSERT_TRUE(ShowAndActivate(fiche));
    std::vector<TTextContrast> textes = TextContrasts(*fiche);
    // A kind whose memory is all in the boards it carries has nothing to show.
    EXPECT_EQ(textes.empty(), noeud->NbVariables() == 0);
    for (const TTextContrast& t : textes)
      if (t.enabled) EXPECT_GE(t.contrast, 4.5) << t.control << " \"" << t.text << "\"";
    delete fiche;
    fiche = nullptr;
  }
}

INSTANTIATE_TEST_SUITE_P(Installation, FenetreGeneree, testing::ValuesIn(SortesAppareils()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string nom = info.param;
                           std::replace(nom.begin(), nom.end(), '-', '_');
                           return nom;
                         });

}  // namespace
