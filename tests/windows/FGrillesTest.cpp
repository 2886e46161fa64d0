#include "windows/FGrilles.h"
#include "windows/FGrilleOptions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Utils.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Printers.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "platform/win/Resources.h"
#include "core/Traductions.h"
#include "tests/core/InstallationSimulee.h"
#include "tests/support/PendantModal.h"
#include "tests/support/UserInput.h"
#include "ui/FMemos.h"
#include "windows/FDefauts.h"
#include "windows/FParametres.h"
#include "windows/FichiersParametres.h"

namespace {

// A pixel of a text drawn in purple: smoothed edges blend it with the
// background, but red and blue stay level and well above green, where a
// black text's pixels are grey.
bool Violet(TColor pixel) {
  int r = GetRValue(pixel), g = GetGValue(pixel), b = GetBValue(pixel);
  return std::abs(r - b) < 8 && r - g > 40;
}

const std::string kOrve = "Orve-V02 16/01/2003";

struct FenetreGrille : testing::Test, InstallationSimulee {
  FenetreGrille() {
    ancien = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      messages.push_back(r.Text);
      return mrOk;
    });
    DefinirContexteGrilles({[this] { return automation; },
                            [this](const std::string& l) { reponses.push_back(l); },
                            [] { return false; }});
  }
  ~FenetreGrille() override {
    delete fenetre;
    DefinirContexteGrilles({});
    SetMessageBoxHook(ancien);
  }

  // Opened as the main window opens every window of the tree.
  void Ouvrir() {
    simu = CreerSimulateur(racine.get(), kOrve);
    ASSERT_TRUE(racine->Connecter());
    Avancer(300);
    ASSERT_GT(racine->NbEnfants(), 0);
    noeud = dynamic_cast<TNoeud*>(racine->Enfant(0));
    ASSERT_NE(noeud, nullptr);
    OuvrirFenetre();
  }
  void OuvrirFenetre() {
    trames.clear();
    fenetre = static_cast<TFGrille*>(CreerFGrille(nullptr));
    PostMessage(fenetre->Handle(), WM_USER + 256, 0, reinterpret_cast<LPARAM>(noeud));
    Avancer(3000);
  }
  int Ecritures() const {
    return int(std::count_if(trames.begin(), trames.end(),
                             [](const std::string& t) { return t.rfind("\x02" "80", 0) == 0; }));
  }
  TGrille* Parametres() { return fenetre->Grilles.at(1); }
  // Drives the page-read dialog that a save or a print opens, on the
  // simulated clock; keeps the picture it shows.
  struct LecturePage {
    explicit LecturePage(FenetreGrille& t)
        : pendant([&t, this](TForm* f) {
            if (auto* image = dynamic_cast<TImage*>(f->FindComponent("Image"))) picture.Assign(image->Picture());
            for (int ms = 0; ms < 120000 && f->ModalResult() == mrNone; ms += 100) t.Avancer(100);
          }) {}
    TPicture picture;
    PendantModal pendant;
  };
  int Ligne(TGrille* g, const std::string& nom) {
    for (int r = 1; r < g->Grille->RowCount(); ++r)
      if (Trim(g->Grille->Cells(1, r).substr(std::min<size_t>(1, g->Grille->Cells(1, r).size()))) == nom ||
          g->Grille->Cells(1, r) == nom)
        return r;
    return 0;
  }
  // Runs a grid command until it is answered (or the time runs out).
  std::vector<std::string> Commande(const std::string& ligne, int ms = 5000) {
    reponses.clear();
    fenetre->ExecuterCommande(ligne);
    for (int t = 0; t < ms && (reponses.empty() || reponses.back()[0] == ';'); t += 100) Avancer(100);
    return reponses;
  }

  TMessageBoxHook ancien;
  std::vector<std::string> messages;
  std::vector<std::string> reponses;
  bool automation = false;
  TSimu* simu = nullptr;
  TNoeud* noeud = nullptr;
  TFGrille* fenetre = nullptr;
};

TEST_F(FenetreGrille, OpensOneGridPerPageReadingOnlyAndShowsTheValues) {
  Ouvrir();
  ASSERT_EQ(fenetre->Grilles.size(), 2u);
  EXPECT_EQ(Ecritures(), 0);
  EXPECT_GT(trames.size(), 0u);
  EXPECT_TRUE(messages.empty());
  // The sample board is a healthy lift: it names no fault variable (the
  // simulator would answer it with random bytes), so no fault is shown.
  EXPECT_EQ(fenetre->ValeurDefaut, -1);
  EXPECT_TRUE(fenetre->TexteDefaut.empty());
  TGrille* p = Parametres();
  EXPECT_TRUE(p->EstParametres);
  EXPECT_FALSE(fenetre->Grilles[0]->EstParametres);
  // Two equal columns side by side.
  EXPECT_EQ(fenetre->Grilles[0]->Left(), 0);
  EXPECT_EQ(p->Left(), fenetre->Grilles[0]->Width());
  // Row 0 is the captions; rows are the node's listing of the page.
  auto* g = p->Grille;
  EXPECT_EQ(g->Cells(0, 0), "Adresse");
  EXPECT_EQ(g->Cells(3, 0), "type");
  TStringList liste;
  noeud->Lister(liste, p->Page->PremierBit, p->Page->DernierBit, false);
  EXPECT_EQ(g->RowCount(), liste.Count() + 1);
  int r = Ligne(p, "NbNiveaux");
  ASSERT_GT(r, 0);
  EXPECT_EQ(g->Cells(0, r), "0000");
  EXPECT_EQ(g->Cells(3, r), "D8");
  EXPECT_FALSE(g->Cells(2, r).empty());
  EXPECT_EQ(g->Cells(2, r), noeud->LireAffichage("NbNiveaux"));
  int o = Ligne(p, "Options");
  ASSERT_GT(o, 0);
  EXPECT_EQ(g->Cells(1, o), "+Options");
  EXPECT_EQ(g->Cells(2, o), noeud->LireTexte("Options"));
}

TEST_F(FenetreGrille, AnEditIsWrittenAndReadBack) {
  Ouvrir();
  TGrille* p = Parametres();
  auto* g = p->Grille;
  int r = Ligne(p, "NbNiveaux");
  std::string avant = noeud->LireTexte("NbNiveaux");
  std::string nouveau = avant == "7" ? "9" : "7";
  ASSERT_TRUE(g->FocusCell(2, r));
  ASSERT_TRUE(g->ShowEditor());
  ASSERT_EQ(g->Editor(), p->EditeurTexte);
  p->EditeurTexte->Edit()->SetText(nouveau);
  EXPECT_TRUE(fenetre->TravailNonEnregistre()) << "the program closes it no more";
  char enter = '\r';
  p->EditeurTexte->InplaceKeyPress(enter);
  EXPECT_FALSE(fenetre->TravailNonEnregistre());
  trames.clear();
  Avancer(2000);
  EXPECT_GT(Ecritures(), 0);
  EXPECT_TRUE(messages.empty());
  // The device holds it, and the cell shows what was read back.
  EXPECT_EQ(StrToIntDef(noeud->LireTexte("NbNiveaux"), -1), StrToIntDef(nouveau, -2));
  EXPECT_EQ(g->Cells(2, r), noeud->LireAffichage("NbNiveaux"));
  EXPECT_FALSE(noeud->Modifie);
}

// A value typed or chosen in a cell without Enter (the text editor, the list
// editor), the window then closed for good (its title bar): taken as Enter
// takes it, written whole before the window goes; a value refused is said in
// a box and nothing is written.
TEST_F(FenetreGrille, AValueLeftInACellIsWrittenOrToldWhenTheWindowCloses) {
  Ouvrir();
  struct Cas {
    const char* nom;
    const char* texte;
    const char* ecrit;  // as read back; none when refused
  } cas[] = {{"TempsPorte", "7.5", "007.5"}, {"TempsPorte", "12.34", nullptr}, {"ModeService", "3", "03"}};
  ASSERT_NE(noeud->LireTexte("ModeService"), "03");
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.nom) + " " + c.texte);
    if (!fenetre) OuvrirFenetre();
    TGrille* p = Parametres();
    const int r = Ligne(p, c.nom);
    const std::string avant = noeud->LireTexte(c.nom);
    ASSERT_TRUE(p->Grille->FocusCell(2, r));
    ASSERT_TRUE(p->Grille->ShowEditor());
    auto* editeur = dynamic_cast<TMetaCellEditor*>(p->Grille->Editor());
    ASSERT_NE(editeur, nullptr);
    editeur->Inplace()->SetText(c.texte);
    bool liberee = false;
    fenetre->OnDestroy = [&](TComponent*) { liberee = true; };
    fenetre->OnClose = [](TComponent*, TCloseAction& action) { action = caFree; };
    messages.clear();
    trames.clear();
    fenetre->Close();
    Avancer(3000);
    ASSERT_TRUE(liberee);
    fenetre = nullptr;
    EXPECT_EQ(Ecritures() > 0, c.ecrit != nullptr);
    EXPECT_EQ(messages.size(), c.ecrit ? 0u : 1u);
    EXPECT_EQ(noeud->LireTexte(c.nom), c.ecrit ? std::string(c.ecrit) : avant);
  }
}

// A bit row takes "0" or "1": any other text is refused with a box naming
// it, nothing is written and the cell shows the device's bit again.
TEST_F(FenetreGrille, ABitRowTakesZeroOrOneAndRefusesAnyOtherText) {
  Ouvrir();
  TGrille* p = Parametres();
  auto* g = p->Grille;
  int o = Ligne(p, "Options");
  p->Developper(o);
  const int r = o + 1;
  ASSERT_EQ(g->Cells(1, r), " Anti-nuisance");
  const int32_t bit = TexteVersAdresse(g->Cells(0, r));
  auto appareil = [&] { return uint8_t(simu->Page2.at(size_t((bit - simu->Page2Premier) / 8))); };
  auto saisir = [&](const std::string& texte) {
    messages.clear();
    trames.clear();
    ASSERT_TRUE(g->FocusCell(2, r));
    ASSERT_TRUE(g->ShowEditor());
    ASSERT_EQ(g->Editor(), p->EditeurTexte);
    p->EditeurTexte->Edit()->SetText(texte);
    char enter = '\r';
    p->EditeurTexte->InplaceKeyPress(enter);
    Avancer(2000);
  };
  const uint8_t octet = appareil();
  const std::string montre = (octet & 1) ? "1" : "0";
  ASSERT_EQ(g->Cells(2, r), montre);
  struct Cas {
    std::string texte, message;
  } refus[] = {
      {"abc", "'abc' : un bit ne vaut que 0 ou 1"},
      {"2", "'2' : un bit ne vaut que 0 ou 1"},
      {"01", "'01' : un bit ne vaut que 0 ou 1"},
      {"", "Aucune valeur saisie"},
  };
  for (const Cas& c : refus) {
    saisir(c.texte);
    EXPECT_EQ(messages, std::vector<std::string>{c.message}) << "[" << c.texte << "]";
    EXPECT_EQ(Ecritures(), 0) << "[" << c.texte << "]";
    EXPECT_EQ(appareil(), octet) << "[" << c.texte << "]";
    EXPECT_EQ(g->Cells(2, r), montre) << "[" << c.texte << "]";
    EXPECT_FALSE(noeud->Modifie) << "[" << c.texte << "]";
  }
  // The other value, blanks around it, is the bit's new value; the rest of
  // the byte stays as the device has it.
  saisir(" " + std::string(octet & 1 ? "0" : "1") + " ");
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_GT(Ecritures(), 0);
  EXPECT_EQ(appareil(), uint8_t(octet ^ 1));
  EXPECT_EQ(g->Cells(2, r), (octet & 1) ? "0" : "1");
}

// The list editor offers the list's values: a value it does not hold is
// refused with a box naming it and nothing is written. A script may still
// write it: a saved file may hold a value read from a device.
TEST_F(FenetreGrille, TheListEditorRefusesAValueOutsideTheList) {
  Ouvrir();
  TGrille* p = Parametres();
  auto* g = p->Grille;
  const int r = Ligne(p, "ModeService");  // 00 to 03
  ASSERT_GT(r, 0);
  const int32_t octet = TexteVersAdresse("0007");
  auto appareil = [&] { return uint8_t(simu->Page2.at(size_t((octet - simu->Page2Premier) / 8))); };
  auto choisir = [&](const std::string& texte) {
    messages.clear();
    trames.clear();
    ASSERT_TRUE(g->FocusCell(2, r));
    ASSERT_TRUE(g->ShowEditor());
    ASSERT_EQ(g->Editor(), p->EditeurListe);
    p->EditeurListe->Combo()->SetText(texte);
    char enter = '\r';
    p->EditeurListe->InplaceKeyPress(enter);
    Avancer(2000);
  };
  const uint8_t avant = appareil();
  ASSERT_LE(avant, 3);
  const std::string montre = g->Cells(2, r);
  for (const std::string texte : {"09", "4", "FF"}) {
    choisir(texte);
    EXPECT_EQ(messages, std::vector<std::string>{"'" + texte + "' ne fait pas partie de la liste des valeurs"});
    EXPECT_EQ(Ecritures(), 0) << texte;
    EXPECT_EQ(appareil(), avant) << texte;
    EXPECT_EQ(g->Cells(2, r), montre) << texte;
    EXPECT_FALSE(noeud->Modifie) << texte;
  }
  // A label and a value of the list are written.
  const uint8_t autre = avant == 1 ? 2 : 1;
  choisir(autre == 1 ? "pompiers" : "2");
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(appareil(), autre);
  EXPECT_EQ(g->Cells(2, r), autre == 1 ? "Pompiers" : "Inspection");

  automation = true;
  EXPECT_EQ(Commande("EcritParametres 1,ModeService:09").back(), ".EcritParametres ModeService=09");
  EXPECT_EQ(appareil(), 0x09);
}

// The grid's text editor writes a text as typed, blanks included, or
// refuses it by name when longer than its variable (8 characters here).
TEST_F(FenetreGrille, ATextIsWrittenAsTypedBlanksIncludedOrRefusedWhenTooLong) {
  Ouvrir();
  TGrille* p = Parametres();
  auto* g = p->Grille;
  const int r = Ligne(p, "Identifiant");
  ASSERT_GT(r, 0);
  const size_t debut = size_t((0x10 * 8 - simu->Page2Premier) / 8);
  auto appareil = [&] { return simu->Page2.substr(debut, 8); };
  struct Cas {
    std::string texte, octets, message;
  } cas[] = {
      {"  AB", std::string("  AB\0\0\0\0", 8), ""},
      {"  BAT B  ", "", "'  BAT B  ' : 8 caractères au plus"},
      {" ABCDEFG", " ABCDEFG", ""},
  };
  for (const Cas& c : cas) {
    messages.clear();
    trames.clear();
    const std::string avant = appareil();
    ASSERT_TRUE(g->FocusCell(2, r));
    ASSERT_TRUE(g->ShowEditor());
    ASSERT_EQ(g->Editor(), p->EditeurTexte);
    p->EditeurTexte->Edit()->SetText(c.texte);
    char enter = '\r';
    p->EditeurTexte->InplaceKeyPress(enter);
    Avancer(2000);
    if (c.message.empty()) {
      EXPECT_TRUE(messages.empty()) << "[" << c.texte << "] " << messages.front();
      EXPECT_EQ(appareil(), c.octets) << "[" << c.texte << "]";
    } else {
      EXPECT_EQ(messages, std::vector<std::string>{c.message}) << "[" << c.texte << "]";
      EXPECT_EQ(Ecritures(), 0) << "[" << c.texte << "]";
      EXPECT_EQ(appareil(), avant) << "[" << c.texte << "]";
    }
  }
}

TEST_F(FenetreGrille, BinaryVariablesOpenIntoTheirNamedBitsAndClose) {
  Ouvrir();
  TGrille* p = Parametres();
  auto* g = p->Grille;
  int lignes = g->RowCount();
  int o = Ligne(p, "Options");
  p->Developper(o);
  EXPECT_EQ(g->Cells(1, o), "-Options");
  // Named bits only, in ascending order; bit 0 carries ".0".
  std::vector<std::pair<std::string, std::string>> attendus = {
      {"0006.0", " Anti-nuisance"}, {"0006.1", " Gong"}, {"0006.2", " Synthese vocale"},
      {"0006.3", " Double acces"},  {"0006.7", " Parking"}};
  ASSERT_EQ(g->RowCount(), lignes + 5);
  for (size_t k = 0; k < attendus.size(); ++k) {
    EXPECT_EQ(g->Cells(0, o + 1 + int(k)), attendus[k].first);
    EXPECT_EQ(g->Cells(1, o + 1 + int(k)), attendus[k].second);
    EXPECT_EQ(g->Cells(3, o + 1 + int(k)), "B1");
  }
  EXPECT_EQ(g->Cells(0, o + 6), "0007");
  EXPECT_EQ(g->Cells(2, o + 1), p->Page->GetBit(0x30) ? "1" : "0");
  // A search inside the bit names of a closed variable opens it.
  p->Reduire(o);
  EXPECT_EQ(g->Cells(1, o), "+Options");
  EXPECT_EQ(g->RowCount(), lignes);
  EXPECT_EQ(g->Cells(0, o + 1), "0007");
  EXPECT_EQ(p->Rechercher("gong", true), o);
  EXPECT_EQ(g->Row(), o + 2);
  // A name with a hyphen or a blank is found as it is written.
  const struct {
    const char* nom;
    bool exact;
    int rang;  // of the bit under "Options"; 0: not found
  } noms[] = {{"Anti-nuisance", true, 1}, {"synthese vocale", true, 3}, {"Double acces", false, 4},
              {"Anti-nuis", false, 1}, {"Anti-nuis", true, 0}, {"+", false, 0}};
  for (const auto& n : noms) {
    SCOPED_TRACE(n.nom);
    p->Reduire(o);
    EXPECT_EQ(p->Rechercher(n.nom, n.exact), n.rang ? o : 0);
    if (n.rang) EXPECT_EQ(g->Row(), o + n.rang);
  }
  p->Reduire(o);
  EXPECT_EQ(p->Rechercher("0009", true), Ligne(p, "Code"));
  EXPECT_EQ(p->Rechercher("Tempo", false), Ligne(p, "Temporisation"));
  EXPECT_EQ(p->Rechercher("Inconnue", false), 0);
}

TEST_F(FenetreGrille, TheHandOpensAndClosesBinaryVariablesAndMovesToTheEnds) {
  Ouvrir();
  TGrille* p = Parametres();
  auto* g = p->Grille;
  fenetre->PageCourante = 1;
  int lignes = g->RowCount();
  int o = Ligne(p, "Options");
  auto ouvert = [&] { return g->Cells(1, o) == "-Options" && g->RowCount() == lignes + 5; };
  auto ferme = [&] { return g->Cells(1, o) == "+Options" && g->RowCount() == lignes; };
  auto doubleClic = [&](int col) {
    TRect r = g->CellRect(col, o);
    UserDoubleClick(g, r.Left + 3, r.Top + 3);
  };
  struct Cas {
    const char* geste;
    std::function<void()> faire;
    bool ouvre;
  };
  const Cas cas[] = {
      {"double click on the name", [&] { doubleClic(1); }, true},
      {"double click on the name again", [&] { doubleClic(1); }, false},
      {"double click on the address", [&] { doubleClic(0); }, true},
      {"Alt+Enter", [&] { UserPressKey(g, VK_RETURN, ssAlt); }, false},
      {"Alt+Enter again", [&] { UserPressKey(g, VK_RETURN, ssAlt); }, true},
      {"Alt+Up", [&] { UserPressKey(g, VK_UP, ssAlt); }, false},
      {"Alt+Down", [&] { UserPressKey(g, VK_DOWN, ssAlt); }, true},
      {"double click on the value edits it", [&] { doubleClic(2); }, true},
  };
  ASSERT_TRUE(g->FocusCell(2, o));
  for (const Cas& c : cas) {
    c.faire();
    EXPECT_TRUE(c.ouvre ? ouvert() : ferme()) << c.geste;
    EXPECT_EQ(g->Row(), o) << c.geste;
    EXPECT_TRUE(messages.empty()) << c.geste;
  }
  // Home and End belong to the edit while a value is edited.
  ASSERT_TRUE(p->EnEdition());
  UserPressKey(g, VK_END, 0);
  EXPECT_EQ(g->Row(), o);
  char echap = 27;
  p->EditeurTexte->InplaceKeyPress(echap);
  ASSERT_FALSE(p->EnEdition());
  p->Reduire(o);

  UserPressKey(g, VK_END, 0);
  EXPECT_EQ(g->Row(), g->RowCount() - 1);
  UserPressKey(g, VK_HOME, 0);
  EXPECT_EQ(g->Row(), 1);

  // A "+" row made current opens by itself a second later, and closes once
  // the current row has left it; the current row stays on its variable.
  ASSERT_TRUE(g->FocusCell(2, o));
  Avancer(500);
  EXPECT_TRUE(ferme());
  Avancer(600);
  EXPECT_TRUE(ouvert());
  int niveaux = Ligne(p, "NbNiveaux");
  ASSERT_LT(niveaux, o);
  ASSERT_TRUE(g->FocusCell(2, niveaux));
  Avancer(1100);
  EXPECT_TRUE(ferme());
  EXPECT_EQ(g->Row(), niveaux);
  int code = Ligne(p, "Code");
  ASSERT_GT(code, o);
  ASSERT_TRUE(g->FocusCell(2, o));
  Avancer(1100);
  ASSERT_TRUE(ouvert());
  ASSERT_TRUE(g->FocusCell(2, code + 5));
  Avancer(1100);
  EXPECT_TRUE(ferme());
  EXPECT_EQ(g->Cells(1, g->Row()), "Code");  // still on its variable after the rows above went
}

TEST_F(FenetreGrille, BitNamesAreDrawnInPurple) {
  Ouvrir();
  TGrille* p = Parametres();
  auto* g = p->Grille;
  int o = Ligne(p, "Options");
  p->Developper(o);
  TBitmap image = GetControlImage(g);
  auto violet = [&](int ligne) {
    TRect r = g->CellRect(1, ligne);
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (Violet(image.Pixel(x, y))) return true;
    return false;
  };
  EXPECT_TRUE(violet(o + 1));  // " Anti-nuisance"
  EXPECT_FALSE(violet(o));     // "-Options"
}

TEST_F(FenetreGrille, GridCommandsReplyWithTheirKeyword) {
  automation = true;
  Ouvrir();
  // What the grid shows once read, as the core renders it.
  auto valeur = [&](const std::string& nom) { return Trim(noeud->LireAffichage(nom)); };
  struct Cas {
    std::string commande;
    std::vector<std::string> reponses;
  } cas[] = {
      {"LitParametres 1,NbNiveaux,Code", {}},
      {"LitParametres 1,NbNiveaux,Inconnu", {";Parametre inconnu: Inconnu", "!LitParametres"}},
      {"LitParametres", {"!LitParametres"}},
      {"EcritParametres 1,Inconnu:3", {";Parametre inconnu: Inconnu", "!EcritParametres"}},
      {"LitVersFichier 1,Parametres,", {"!LitVersFichier"}},
      {"LitVersFichier 1,Absente," + dossier + "x.par", {"!LitVersFichier"}},
      {"LitVersFichier 1,Parametres," + dossier + "p.par", {".LitVersFichier"}},
  };
  for (auto& c : cas) {
    auto r = Commande(c.commande);
    if (c.reponses.empty())
      c.reponses = {".LitParametres NbNiveaux=" + valeur("NbNiveaux") + ",Code=" + valeur("Code")};
    EXPECT_EQ(r, c.reponses) << c.commande;
  }
  EXPECT_EQ(valeur("Code"), "12-34");  // the simulated device's, not the empty buffer's
  EXPECT_TRUE(FileExists(dossier + "p.par"));
  EXPECT_TRUE(fenetre->Commande.empty());
}

TEST_F(FenetreGrille, AWriteIsAnsweredWithItsReadBackOneAfterTheOther) {
  automation = true;
  Ouvrir();
  std::string n = noeud->LireTexte("NbNiveaux") == "6" ? "8" : "6";
  trames.clear();
  auto r = Commande("EcritParametres 1,NbNiveaux:" + n + ",NiveauPrincipal:2");
  std::string niveaux = Trim(noeud->LireAffichage("NbNiveaux"));
  EXPECT_EQ(r, (std::vector<std::string>{".EcritParametres NbNiveaux=" + niveaux + ",NiveauPrincipal=" +
                                         Trim(noeud->LireAffichage("NiveauPrincipal"))}));
  EXPECT_EQ(StrToIntDef(niveaux.substr(0, 2), -1), StrToIntDef(n, -2));
  EXPECT_EQ(StrToIntDef(noeud->LireTexte("NiveauPrincipal"), -1), 2);
  EXPECT_EQ(Ecritures(), 2);
}

TEST_F(FenetreGrille, AWriteIsNotAnsweredFromAReadThatEndsBeforeItIsSent) {
  automation = true;
  Ouvrir();
  std::string n = noeud->LireTexte("NbNiveaux") == "6" ? "8" : "6";
  ASSERT_TRUE(noeud->EnAttente());  // the grids' polling has a read on the line
  trames.clear();
  reponses.clear();
  fenetre->ExecuterCommande("EcritParametres 1,NbNiveaux:" + n);
  // That read ends before the write leaves: it says nothing of the new value.
  int trameLecture = int(trames.size());
  horloge.Advance(100);
  ASSERT_GT(int(trames.size()), trameLecture);  // the next read went out: the one on the line ended
  EXPECT_TRUE(reponses.empty()) << reponses.front();
  EXPECT_EQ(Ecritures(), 0);
  for (int t = 0; t < 5000 && reponses.empty(); t += 100) Avancer(100);
  ASSERT_EQ(reponses.size(), 1u);
  EXPECT_EQ(reponses[0], ".EcritParametres NbNiveaux=" + Trim(noeud->LireAffichage("NbNiveaux")));
  EXPECT_EQ(StrToIntDef(noeud->LireTexte("NbNiveaux"), -1), StrToIntDef(n, -2));
  EXPECT_EQ(Ecritures(), 1);
}

TEST_F(FenetreGrille, ARefusedValueIsAnsweredAndLeavesNothingEdited) {
  automation = true;
  Ouvrir();
  const int32_t bit = TexteVersAdresse("0006.1");  // Gong, a bit of Options
  auto appareil = [&] { return uint8_t(simu->Page2.at(size_t((bit - simu->Page2Premier) / 8))); };
  const uint8_t octet = appareil();
  struct Cas {
    std::string item, raison;  // raison: "" for any
  } cas[] = {
      {"NbNiveaux:abc", ""},
      {"Gong:abc", "'abc' : un bit ne vaut que 0 ou 1"},
      {"Gong:2", "'2' : un bit ne vaut que 0 ou 1"},
      {"Code:1G2", "'1G2' : « G » n'est pas un chiffre hexadécimal (0 à 9, A à F)"},  // never 00-12
      {"TempsPorte:12.34", "'12.34' : la valeur se règle par pas de 0.1"},
  };
  for (const Cas& c : cas) {
    trames.clear();
    auto r = Commande("EcritParametres 1," + c.item);
    ASSERT_EQ(r.size(), 2u) << c.item;
    EXPECT_EQ(r[0][0], ';') << c.item;
    if (!c.raison.empty()) EXPECT_EQ(r[0], ";" + c.raison);
    EXPECT_EQ(r[1], "!EcritParametres") << c.item;
    EXPECT_FALSE(noeud->Modifie) << c.item;
    EXPECT_EQ(Ecritures(), 0) << c.item;
    EXPECT_EQ(appareil(), octet) << c.item;
  }
}

TEST_F(FenetreGrille, AFailedReadAnswersThePendingCommandsKeyword) {
  automation = true;
  Ouvrir();
  delete simu;  // the device falls silent
  simu = nullptr;
  auto r = Commande("EcritParametres 1,NbNiveaux:5", 30000);
  EXPECT_EQ(r, (std::vector<std::string>{"!EcritParametres"}));
  EXPECT_TRUE(fenetre->Commande.empty());
}

TEST_F(FenetreGrille, ACommandThatCannotBeAnsweredFailsAfterItsTimeLimit) {
  automation = true;
  Ouvrir();
  // Its page no longer shown, the parameter is never read: no answer can come.
  Parametres()->SetVisible(false);
  auto r = Commande("LitParametres 1,Code", 2 * int(fenetre->DelaiCommande));
  EXPECT_EQ(r, (std::vector<std::string>{"!LitParametres"}));
  EXPECT_TRUE(fenetre->Commande.empty());
}

TEST_F(FenetreGrille, ACommandThatGoesOnReadingHasItsTimeForEachValue) {
  automation = true;
  Ouvrir();
  const std::vector<std::string> noms = {"NbNiveaux", "NiveauPrincipal", "TempsPorte", "VitesseNominale",
                                         "ModeService", "CorrectionNiveau", "Code", "Identifiant", "Telephone"};
  std::string commande = "LitParametres 1";
  for (const std::string& n : noms) commande += "," + n;
  // Shorter than the reads of all the values, longer than the read of one.
  fenetre->DelaiCommande = 1500;
  auto r = Commande(commande, 30000);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].substr(0, 15), ".LitParametres ") << r[0];
  for (const std::string& n : noms)
    EXPECT_NE(r[0].find(n + "=" + Trim(noeud->LireAffichage(n))), std::string::npos) << n << ": " << r[0];
}

TEST_F(FenetreGrille, AWindowClosedUnderACommandAnswersIt) {
  automation = true;
  Ouvrir();
  const std::string fichier = dossier + "p.par";
  struct Cas {
    std::string commande;
    std::string reponse;
  } cas[] = {
      {"LitParametres 1,Code", "!LitParametres"},
      {"EcritParametres 1,NbNiveaux:5", "!EcritParametres"},
      {"LitVersFichier 1,Parametres," + fichier, "!LitVersFichier"},
  };
  for (const Cas& c : cas) {
    if (!fenetre) OuvrirFenetre();
    // Its page no longer shown, the parameter is not read before the close.
    Parametres()->SetVisible(false);
    reponses.clear();
    fenetre->ExecuterCommande(c.commande);
    ASSERT_TRUE(reponses.empty()) << c.commande << ": " << reponses.front();
    delete fenetre;
    fenetre = nullptr;
    EXPECT_EQ(reponses, std::vector<std::string>{c.reponse}) << c.commande;
    Avancer(1000);
    EXPECT_EQ(Ecritures(), 0) << c.commande;  // a write answered as failed never leaves
  }
  EXPECT_FALSE(FileExists(fichier));
}

void EcrireFichierTest(const std::string& nom, const std::string& contenu) {
  FILE* f = std::fopen(nom.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(contenu.data(), 1, contenu.size(), f);
  std::fclose(f);
}

TMenuItem* Article(TMenuItem* menu, const std::string& titre) {
  for (int i = 0; i < menu->Count(); ++i)
    if (menu->Items(i)->Caption() == titre) return menu->Items(i);
  return nullptr;
}

TEST_F(FenetreGrille, PageItemsShowAndHidePagesAndOpenTheirBits) {
  Ouvrir();
  ASSERT_NE(fenetre->Menu(), nullptr);
  TMenuItem* page1 = Article(fenetre->miFenetre, "&" + Parametres()->Page->Nom);
  ASSERT_NE(page1, nullptr);
  EXPECT_EQ(page1->ShortCut(), ShortCut('2', ssCtrl));
  EXPECT_EQ(fenetre->miFenetre->Items(0)->ShortCut(), ShortCut('1', ssCtrl));
  EXPECT_EQ(fenetre->miCreer->Count(), 2);
  EXPECT_EQ(fenetre->miImprimer->Count(), 2);
  // Hidden: the other page takes the whole width, and the hidden one is no longer read.
  page1->OnClick(page1);
  EXPECT_FALSE(Parametres()->Visible());
  EXPECT_EQ(fenetre->Grilles[0]->Width(), fenetre->ClientWidth());
  // The user opens the menu: a check mark on each page shown.
  QMenu* menu = fenetre->miFenetre->Action()->menu();
  menu->popup(QPoint(0, 0));
  EXPECT_TRUE(fenetre->miFenetre->Items(0)->Action()->isChecked());
  EXPECT_FALSE(page1->Action()->isChecked());
  menu->hide();
  page1->OnClick(page1);
  EXPECT_TRUE(Parametres()->Visible());
  menu->popup(QPoint(0, 0));
  EXPECT_TRUE(page1->Action()->isChecked());
  menu->hide();
  // Open / close every binary variable of the current page.
  fenetre->PageCourante = 1;
  int o = Ligne(Parametres(), "Options");
  fenetre->miDevelopper->OnClick(fenetre->miDevelopper);
  EXPECT_EQ(Parametres()->Grille->Cells(1, o), "-Options");
  fenetre->miReduire->OnClick(fenetre->miReduire);
  EXPECT_EQ(Parametres()->Grille->Cells(1, o), "+Options");
  EXPECT_TRUE(messages.empty());
}

TEST_F(FenetreGrille, TheSearchDialogFindsAcrossPagesOrNothingWhenCancelled) {
  Ouvrir();
  struct Cas {
    std::string texte;
    bool confirme;
    int page;
    std::string nom;
  } cas[] = {{"tempo", true, 1, "Temporisation"}, {"Code", false, 0, ""}};
  for (const auto& c : cas) {
    fenetre->PageCourante = 0;
    Parametres()->Grille->SetRow(1);
    PendantModal reponse([&](TForm* f) {
      // Asked over the grid window.
      EXPECT_EQ(f->Owner(), fenetre);
      EXPECT_EQ(f->Position(), poOwnerFormCenter);
      auto* edit = Premier<TEdit>(f);
      ASSERT_NE(edit, nullptr);
      edit->SetText(c.texte);
      Premier<TButton>(f, c.confirme ? 0 : 1)->Click();
    });
    fenetre->miRParametre->OnClick(fenetre->miRParametre);
    EXPECT_TRUE(reponse.Fait());
    EXPECT_EQ(fenetre->PageCourante, c.page) << c.texte;
    EXPECT_EQ(Parametres()->Grille->Row(), c.confirme ? Ligne(Parametres(), c.nom) : 1);
  }
}

TEST_F(FenetreGrille, APageSavedFromThePopupReadsBackWithoutDifference) {
  Ouvrir();
  std::string nom = dossier + "sauve.par";
  std::string donne = nom;
  int filtre = 0;
  auto ancienDialogue = SetDialogHook([&](TCommonDialog& d) {
    auto& o = static_cast<TOpenDialog&>(d);
    filtre = o.FilterIndex;
    o.FileName = donne;
    return !donne.empty();
  });
  fenetre->PageCourante = 1;
  {
    LecturePage lecture(*this);
    fenetre->pmCreerFichier->OnClick(fenetre->pmCreerFichier);
    EXPECT_TRUE(lecture.pendant.Fait());  // the page was read first
  }
  EXPECT_EQ(filtre, 1);  // a parameter page is offered as ".par"
  ASSERT_TRUE(FileExists(nom));
  auto lignes = ChargerFichierParametres(nom);
  TRangeesPage rangees(*noeud, *Parametres()->Page);
  EXPECT_EQ(VerifierFichier(rangees, lignes), "");
  EXPECT_TRUE(messages.empty());
  // A variable page is offered as ".var"; a cancelled dialog writes nothing.
  donne = "";
  fenetre->miCreer->Items(0)->OnClick(fenetre->miCreer->Items(0));
  EXPECT_EQ(filtre, 2);
  EXPECT_TRUE(messages.empty());
  SetDialogHook(ancienDialogue);
}

// A PDF file as a reader sees it: per page, its lines of words (left to
// right, top to bottom), each word with its height in points.
struct MotPdf {
  std::string texte;
  double haut, bas;
};
using LignePdf = std::vector<MotPdf>;
using PagePdf = std::vector<LignePdf>;

double Attribut(const std::string& balise, const std::string& nom) {
  size_t p = balise.find(" " + nom + "=\"");
  return p == std::string::npos ? 0 : std::atof(balise.c_str() + p + nom.size() + 3);
}

std::string SansEntites(std::string texte) {
  for (auto [entite, car] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
    texte = ReplaceAll(texte, entite, car);
  return texte;
}

std::vector<PagePdf> LirePdf(const std::string& pdf) {
  std::string html;
  if (FILE* f = popen(("pdftotext -bbox '" + pdf + "' -").c_str(), "r")) {
    char bloc[4096];
    for (size_t n; (n = fread(bloc, 1, sizeof bloc, f)) > 0;) html.append(bloc, n);
    pclose(f);
  }
  // The reader gives the words column by column: put back in lines by
  // their place on the page.
  struct Place {
    MotPdf mot;
    double gauche;
  };
  std::vector<std::vector<Place>> mots;
  for (size_t p = 0; (p = html.find('<', p)) != std::string::npos;) {
    size_t fin = html.find('>', p);
    std::string balise = html.substr(p, fin - p);
    if (balise.rfind("<page ", 0) == 0) mots.emplace_back();
    if (balise.rfind("<word ", 0) == 0 && !mots.empty()) {
      size_t fermante = html.find("</word>", fin);
      mots.back().push_back({{SansEntites(html.substr(fin + 1, fermante - fin - 1)), Attribut(balise, "yMin"),
                              Attribut(balise, "yMax")},
                             Attribut(balise, "xMin")});
    }
    p = fin;
  }
  std::vector<PagePdf> pages;
  for (std::vector<Place>& page : mots) {
    // Words of one line share their top.
    auto ligne = [](const Place& m) { return std::lround(m.mot.haut * 10); };
    std::stable_sort(page.begin(), page.end(), [&](const Place& a, const Place& b) {
      return ligne(a) != ligne(b) ? ligne(a) < ligne(b) : a.gauche < b.gauche;
    });
    PagePdf lignes;
    for (size_t i = 0; i < page.size(); ++i) {
      const Place& m = page[i];
      if (i == 0 || ligne(m) != ligne(page[i - 1])) lignes.emplace_back();
      lignes.back().push_back(m.mot);
    }
    pages.push_back(std::move(lignes));
  }
  return pages;
}

std::vector<std::string> Mots(const std::string& ligne) {
  std::vector<std::string> mots;
  for (size_t p = 0; (p = ligne.find_first_not_of(' ', p)) != std::string::npos;) {
    size_t fin = std::min(ligne.find(' ', p), ligne.size());
    mots.push_back(ligne.substr(p, fin - p));
    p = fin;
  }
  return mots;
}

std::vector<std::string> Mots(const LignePdf& ligne) {
  std::vector<std::string> mots;
  for (const MotPdf& m : ligne) mots.push_back(m.texte);
  return mots;
}

TEST_F(FenetreGrille, PrintingAPageGivesAPdfWithItsRowsWhereNoPrinterIsSetUp) {
  Ouvrir();
  if (!Printer()->Printers().empty()) GTEST_SKIP() << "this machine has a printer";
  struct Cas {
    const char* quoi;
    std::string fichierNomme;  // the program's own choice, else the user's in the dialog
    bool accepte;
  };
  const Cas cas[] = {
      {"file named by the program", "nomme.pdf", true},
      {"file chosen in the dialog", "", true},
      {"dialog cancelled", "", false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    std::string pdf = dossier + (c.fichierNomme.empty() ? std::string("choisi.pdf") : c.fichierNomme);
    std::remove(pdf.c_str());
    messages.clear();
    int dialogues = 0;
    auto ancien = SetDialogHook([&](TCommonDialog& d) {
      ++dialogues;
      static_cast<TOpenDialog&>(d).FileName = pdf;
      return c.accepte;
    });
    if (!c.fichierNomme.empty()) Printer()->OutputFileName = pdf;
    fenetre->PageCourante = 1;
    {
      LecturePage lecture(*this);
      fenetre->pmImprimer->OnClick(fenetre->pmImprimer);
    }
    Printer()->OutputFileName.clear();
    SetDialogHook(ancien);
    EXPECT_TRUE(messages.empty());  // a cancel is no error
    EXPECT_EQ(dialogues, c.fichierNomme.empty() ? 1 : 0);
    if (!c.accepte) {
      EXPECT_FALSE(FileExists(pdf));
      continue;
    }
    ASSERT_TRUE(FileExists(pdf));
    EXPECT_EQ(ReadFileBytes(pdf).value_or("").substr(0, 4), "%PDF");
    TPage& page = *fenetre->Grilles[1]->Page;
    const std::vector<std::string> titre = Mots(fenetre->Noeud->Nom + " (" + page.Nom + ")");
    const std::vector<std::string> listage = ListeFichierParametres(*fenetre->Noeud, page, fenetre->OptionBinaire);
    std::vector<PagePdf> pages = LirePdf(pdf);
    ASSERT_FALSE(pages.empty());
    // Every page opens with the title; the listing follows, line by line,
    // without the file's header lines, over as many full pages as it needs.
    std::vector<std::vector<std::string>> imprimees;
    for (size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      ASSERT_FALSE(pages[p].empty());
      EXPECT_EQ(Mots(pages[p][0]), titre);
      for (size_t l = 1; l < pages[p].size(); ++l) imprimees.push_back(Mots(pages[p][l]));
      // Glyphs of a 10-point font stand about 10 points high on paper.
      for (const LignePdf& ligne : pages[p])
        for (const MotPdf& m : ligne) {
          EXPECT_GT(m.bas - m.haut, 8.0) << m.texte;
          EXPECT_LT(m.bas - m.haut, 14.0) << m.texte;
        }
    }
    ASSERT_EQ(imprimees.size(), listage.size());
    for (size_t i = 0; i < listage.size(); ++i) EXPECT_EQ(imprimees[i], Mots(listage[i])) << "line " << i;
    size_t parPage = pages[0].size() - 1;
    EXPECT_GT(pages.size(), 1u);
    EXPECT_EQ(pages.size(), (listage.size() + parPage - 1) / parPage);
  }
}

TEST_F(FenetreGrille, DifferencesAfterATransferAreOfferedThenShownInTheTextViewer) {
  Ouvrir();
  TGrille* p = Parametres();
  const std::string erreurs = "Erreur! adresse 0000, paramètre NbNiveaux, ecrit : 09, relu 08\r"
                              "Erreur! adresse 0009, paramètre Code, ecrit : 1235, relu 1234";
  for (TModalResult reponse : {mrNo, mrYes}) {
    SCOPED_TRACE(reponse == mrYes ? "yes" : "no");
    int o = Ligne(p, "Options");
    p->Developper(o);
    std::vector<std::string> questions;
    auto ancien = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
      questions.push_back(r.Text);
      return reponse;
    });
    std::string titre, texte;
    PendantModal pendant([&](TForm* f) {
      auto* memo = dynamic_cast<TFMemo*>(f);
      ASSERT_NE(memo, nullptr);
      titre = memo->Caption();
      texte = memo->Memo->Text();
      EXPECT_EQ(p->Grille->Cells(1, o), "+Options");  // variables, not bits
    });
    fenetre->MontrerDifferences(p->Page, erreurs);
    SetMessageBoxHook(ancien);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Des erreurs on été détectées lors du transfert.\nvoulez vous les consulter ?");
    EXPECT_EQ(pendant.Fait(), reponse == mrYes);
    if (reponse == mrYes) {
      EXPECT_EQ(titre, "Valeurs des paramètres relus après le transfert");
      EXPECT_NE(texte.find("relu 08"), std::string::npos);
      EXPECT_NE(texte.find("relu 1234"), std::string::npos);
    }
    p->Reduire(o);
  }
}

// A device that hears everything and answers nothing.
class SimuMuet : public TSimu {
public:
  using TSimu::TSimu;
  void Recevoir(const std::string&) override {}
};

TEST_F(FenetreGrille, ASaveOrAPrintReadsThePageFirstAndStopsWhenTheReadFails) {
  Ouvrir();
  auto ancienDialogue = SetDialogHook([&](TCommonDialog& d) {
    static_cast<TOpenDialog&>(d).FileName = dossier + "lue.par";
    return true;
  });
  struct Cas {
    bool impression;
    bool muet;
    const char* image;
  } cas[] = {
      {false, false, "pictures/grille-sauvegarde.bmp"},
      {true, false, "pictures/grille-impression.bmp"},
      {false, true, "pictures/grille-sauvegarde.bmp"},
      {true, true, "pictures/grille-impression.bmp"},
  };
  fenetre->PageCourante = 1;
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.image) + (c.muet ? " muet" : ""));
    std::string pdf = dossier + "lue.pdf";
    std::error_code ignore;
    std::filesystem::remove(dossier + "lue.par", ignore);
    std::filesystem::remove(pdf, ignore);
    Printer()->OutputFileName = pdf;
    if (c.muet) racine->SetSimu(new SimuMuet(racine.get(), kOrve));
    messages.clear();
    trames.clear();
    TPicture attendue;
    ASSERT_TRUE(attendue.LoadFromStream(ReadResource(c.image).value_or("")));
    {
      LecturePage lecture(*this);
      if (c.impression) fenetre->pmImprimer->OnClick(fenetre->pmImprimer);
      else fenetre->pmCreerFichier->OnClick(fenetre->pmCreerFichier);
      ASSERT_TRUE(lecture.pendant.Fait());
      ASSERT_EQ(lecture.picture.Width(), attendue.Width());
      const TBitmap& vue = lecture.picture.Bitmap();
      EXPECT_EQ(vue.Pixel(vue.Width() / 2, vue.Height() / 2),
                attendue.Bitmap().Pixel(attendue.Width() / 2, attendue.Height() / 2));
    }
    Printer()->OutputFileName.clear();
    // The whole page was asked for, the rows in view or not.
    EXPECT_FALSE(trames.empty());
    EXPECT_EQ(FileExists(c.impression ? pdf : dossier + "lue.par"), !c.muet);
    if (c.muet) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], MessageTraduit(132));
      simu = CreerSimulateur(racine.get(), kOrve);
    } else {
      EXPECT_TRUE(messages.empty()) << messages.front();
    }
  }
  SetDialogHook(ancienDialogue);
}

struct TransfertGrille : FenetreGrille {
  // Transfers the named file through the menu item, the dialog's loop
  // driven by the simulated clock; returns the item's result.
  bool Transferer(TMenuItem* item, const std::string& nom) {
    auto ancienDialogue = SetDialogHook([&](TCommonDialog& d) {
      static_cast<TOpenDialog&>(d).FileName = nom;
      return true;
    });
    PendantModal pendant([&](TForm* f) {
      auto* image = dynamic_cast<TImage*>(f->FindComponent("Image"));
      auto* barre = dynamic_cast<TProgressBar*>(f->FindComponent("ProgressBar"));
      EXPECT_TRUE(image && image->Picture().Width() == 98);  // the transfer's picture
      for (int t = 0; t < 120000 && f->ModalResult() == mrNone; t += 100) {
        Avancer(100);
        if (barre) positions.push_back(barre->Position());
      }
    });
    bool ok = item == fenetre->miTransfererTout ? fenetre->TransfererFichier(false)
                                                : fenetre->TransfererFichier(true);
    SetDialogHook(ancienDialogue);
    return ok;
  }
  std::vector<int> positions;
};

TEST_F(FenetreGrille, PagesHaveTheirBackgroundUnlessTheOptionIsOff) {
  Ouvrir();
  EXPECT_FALSE(Parametres()->Grille->Background().Empty());
  EXPECT_FALSE(fenetre->Grilles.at(0)->Grille->Background().Empty());
  EXPECT_NE(Parametres()->Grille->Background().Pixel(0, 0),
            fenetre->Grilles.at(0)->Grille->Background().Pixel(0, 0));
  fenetre->FondEcran = false;
  fenetre->AppliquerOptions();
  EXPECT_TRUE(Parametres()->Grille->Background().Empty());
}

TEST_F(TransfertGrille, ASavedPageTransfersBackWithoutDifference) {
  Ouvrir();
  std::string nom = dossier + "aller.par";
  // The page as saved, its read-only variable ("Relais", -W) included.
  ASSERT_TRUE(fenetre->SauverPage(1, nom));
  EXPECT_EQ(fenetre->miTransfererTout->ShortCut(), ShortCut('O', ssCtrl));
  EXPECT_EQ(fenetre->miTransfererDif->Tag, 1);
  for (TMenuItem* item : {fenetre->miTransfererTout, fenetre->miTransfererDif}) {
    messages.clear();
    positions.clear();
    EXPECT_TRUE(Transferer(item, nom)) << item->Caption();
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_TRUE(messages.empty()) << item->Caption() << ": " << (messages.empty() ? "" : messages[0]);
    EXPECT_FALSE(noeud->Modifie);
  }
}

TEST_F(TransfertGrille, ABadFileChangesNothingAndIsReported) {
  Ouvrir();
  std::string bon = dossier + "bon.par";
  ASSERT_TRUE(fenetre->SauverPage(1, bon));
  auto lignes = ChargerFichierParametres(bon);
  std::string corps;
  for (size_t k = 0; k < lignes.size(); ++k) corps += (k == 3 ? std::string("0000|mauvais") : lignes[k]) + "\r\n";
  std::string entete = lignes.at(0);
  struct Cas {
    std::string nom, contenu, raison;
  } cas[] = {
      {"mauvais.par", corps, "Erreur! fichier incorrect (ligne 4)"},
      {"absente.par", ";" + noeud->Nom + " (PAGEABSENTE)\r\n;#Version 2\r\n", "PAGEABSENTE"},
      // Another kind of file chosen by mistake: a firmware file.
      {"orve.sam", ">Carte Orve\r\nS0000\r\nA00000000\r\nMCA99CD532855\r\n", "Erreur! fichier incorrect (ligne 1)"},
      {"", "", "Aucun nom de fichier"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    if (!c.nom.empty()) EcrireFichierTest(dossier + c.nom, c.contenu);
    messages.clear();
    trames.clear();
    EXPECT_FALSE(Transferer(fenetre->miTransfererTout, c.nom.empty() ? "" : dossier + c.nom));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(c.raison), std::string::npos) << messages[0];
    if (!c.nom.empty()) EXPECT_NE(messages[0].find(dossier + c.nom), std::string::npos) << messages[0];
    EXPECT_EQ(Ecritures(), 0);
    EXPECT_FALSE(noeud->Modifie);
  }
}

TEST_F(TransfertGrille, AWindowClosedForGoodDuringTheTransferDialogGoesOnceTheTransferIsOver) {
  Ouvrir();
  std::string nom = dossier + "ferme.par";
  ASSERT_TRUE(fenetre->SauverPage(0, nom));
  auto ancienDialogue = SetDialogHook([&](TCommonDialog& d) {
    static_cast<TOpenDialog&>(d).FileName = nom;
    return true;
  });
  bool vivante = false;
  PendantModal pendant([&](TForm*) {
    // As a disconnect closes it: freed when its release is handled.
    fenetre->OnClose = [](TComponent*, TCloseAction& a) { a = caFree; };
    fenetre->Close();
    Application->ProcessMessages();
    vivante = fenetre->Grilles.size() > 1;
  });
  EXPECT_FALSE(fenetre->TransfererFichier(false));
  EXPECT_TRUE(pendant.Fait());
  EXPECT_TRUE(vivante) << "not freed under the transfer";
  SetDialogHook(ancienDialogue);
  EXPECT_FALSE(noeud->Modifie);
  EXPECT_EQ(fenetre->Noeud, nullptr);
  DispatchPostedMessages();
  EXPECT_EQ(ScreenFormCount(), 0);
  fenetre = nullptr;
}

// Offered only when the fault variable has a label list (the simulated
// device's has none): then the item is hidden and does nothing.
TEST_F(FenetreGrille, TheFaultListIsOfferedOnlyWithItsLabels) {
  Ouvrir();
  bool disponible = ListeDefautsDisponible(noeud);
  EXPECT_EQ(fenetre->miListeDefauts->Visible(), disponible);
  // The help menu holds nothing else: without the list it is not shown.
  EXPECT_EQ(fenetre->miListeDefauts->Parent()->Action()->isVisible(), disponible);
  bool vu = false;
  PendantModal pendant([&](TForm* f) { vu = dynamic_cast<TFDefaut*>(f) != nullptr; });
  fenetre->miListeDefauts->OnClick(fenetre->miListeDefauts);
  DispatchPostedMessages();
  EXPECT_EQ(vu, disponible);
}

}  // namespace

TEST_F(FenetreGrille, TransferOffersTheLastFileOfTheDeviceType) {
  Ouvrir();
  MemoriserFichierTransfere(noeud->TypeNoeud, dossier + "derniere.par");
  std::string propose;
  auto ancien = SetDialogHook([&](TCommonDialog& d) {
    propose = static_cast<TOpenDialog&>(d).FileName;
    return false;  // the user cancels
  });
  EXPECT_FALSE(fenetre->TransfererFichier(false));
  SetDialogHook(ancien);
  EXPECT_EQ(propose, dossier + "derniere.par");
  EXPECT_EQ(fenetre->DgOuvrir->InitialDir, fenetre->dgEnregistrer->InitialDir);  // the options' folder
}

TEST_F(FenetreGrille, AParameterSentByTheSearchIsFoundOnItsPage) {
  Ouvrir();
  Parametres()->Grille->SetRow(1);
  EnvoyerParametre(fenetre->Handle(), {"Orve", "Temporisation", "0020"});
  DispatchPostedMessages();
  EXPECT_EQ(Parametres()->Grille->Row(), Ligne(Parametres(), "Temporisation"));
  EXPECT_NE(Parametres()->Grille->Row(), 1);
  // Its keyword search opens on this device's tree.
  fenetre->miRRapide->Click();
  ASSERT_NE(RechercheParametres(), nullptr);
  EXPECT_EQ(RechercheParametres()->CBCarte->Items().Count(), 1);
  delete RechercheParametres();
}
