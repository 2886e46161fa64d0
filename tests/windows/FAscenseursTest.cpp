#include "windows/FAscenseurs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Variables.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Numbers.h"
#include "tests/core/InstallationSimulee.h"
#include "tests/support/UserInput.h"

namespace {

struct FenetreAscenseur : testing::Test, InstallationSimulee {
  FenetreAscenseur() {
    ancien = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      messages.push_back(r.Text);
      return mrOk;
    });
  }
  ~FenetreAscenseur() override {
    delete f;
    SetMessageBoxHook(ancien);
  }
  // `lecture`: the time the window is given to read the controller;
  // `preparer` sets the controller's memory first.
  void Ouvrir(const std::string& nom = "VEXA32-V01 12/03/2004", int lecture = 5000,
              const std::function<void()>& preparer = {}) {
    simu = CreerSimulateur(racine.get(), nom);
    ASSERT_TRUE(racine->Connecter());
    Avancer(1000);
    if (preparer) preparer();
    auto* noeud = dynamic_cast<TNoeud*>(racine->Enfant(0));
    ASSERT_NE(noeud, nullptr);
    f = new TFAscenseur(nullptr);
    f->Ouvrir(noeud);
    Avancer(lecture);
  }
  // The controller's memory, as the simulator holds it.
  char& Memoire(int32_t adresse) { return simu->Page2.at(size_t(adresse * 8 - simu->Page2Premier) / 8); }
  void SetMemoire(int32_t adresse, uint8_t octet) { Memoire(adresse) = char(octet); }
  // Each floor display holds its own code, scrolling or not, as the
  // controller keeps them after a restart: the window has written none.
  void Afficheurs(bool defilant) {
    for (int i = 0; i < 32; ++i) SetMemoire(0xE028 + i, uint8_t(i % 20 | (defilant ? 0x40 : 0)));
  }
  void ExpectAfficheurs(bool defilant) {
    for (int i = 0; i < 32; ++i)
      EXPECT_EQ(uint8_t(Memoire(0xE028 + i)), uint8_t(i % 20 | (defilant ? 0x40 : 0)))
          << "E0" << IntToHex(uint32_t(0x28 + i), 2);
  }
  template <class T>
  T* Rangee(const std::string& modele, int niveau) {
    return dynamic_cast<T*>(f->Controle(modele, niveau));
  }
  std::vector<std::string> Ecritures(size_t depuis) const {
    std::vector<std::string> r;
    for (size_t i = depuis; i < trames.size(); ++i)
      if (trames[i].rfind("\x02" "8", 0) == 0) r.push_back(trames[i]);
    return r;
  }
  // The device's value changes and the window hears of it.
  void Appareil(const std::string& nom, const std::string& texte) {
    TNoeud* n = f->Noeud;
    n->EcrireTexte(nom, texte);
    for (TPage* p : n->Pages) p->Lecture = p->Edition;
    f->Rafraichir();
  }

  TMessageBoxHook ancien;
  std::vector<std::string> messages;
  TFAscenseur* f = nullptr;
  TSimu* simu = nullptr;
};

TEST_F(FenetreAscenseur, VersionFromTheNameGivesTheFloorsTheResetAndTheGroups) {
  Ouvrir();
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(f->Modele.Version, 32);
  EXPECT_NE(Rangee<TComboBox>("rAff", 15), nullptr);
  EXPECT_EQ(Rangee<TComboBox>("rAff", 16), nullptr);
  EXPECT_EQ(TKalderForm::LiaisonDe(f->btReset)->Script, "REMPLIR(0,E000,E001,E07E,E07F)");
  EXPECT_EQ(f->cbGroupe->Items().Count(), 5);
  EXPECT_FALSE(f->tsGroupe->TabVisible());
  EXPECT_EQ(f->NIVSUP->Value(), 9);
  // One row per floor from the lowest to the top one, each bound to its own address.
  for (int niveau = 0; niveau <= 15; ++niveau) {
    SCOPED_TRACE(niveau);
    EXPECT_EQ(Rangee<TComboBox>("rAff", niveau)->Visible(), niveau <= 9);
    EXPECT_EQ(TKalderForm::LiaisonDe(Rangee<TComboBox>("rAff", niveau))->Variable->BitAdresse, (0xE028 + niveau) * 8);
    EXPECT_EQ(TKalderForm::LiaisonDe(Rangee<TEdit>("rTempo", niveau))->Variable->BitAdresse,
              (0xE080 + 2 * niveau) * 8);
    EXPECT_EQ(f->Rangee(Rangee<TCheckBox>("rCab", niveau))->Niveau, niveau);  // not in the Tag
  }
  EXPECT_EQ(Rangee<TComboBox>("rAff", 0)->Text(), "-1");
  EXPECT_EQ(Rangee<TComboBox>("rAff", 9)->Text(), "9");
  EXPECT_EQ(Rangee<TComboBox>("rPorte", 0)->Text(), "03=Portes A et B");
  EXPECT_TRUE(Rangee<TCheckBox>("rCab", 9)->Checked());
  EXPECT_FALSE(Rangee<TCheckBox>("rMontee", 9)->Checked());
  EXPECT_EQ(Rangee<TEdit>("rTempo", 1)->Text(), " 005.5");
}

TEST_F(FenetreAscenseur, RaisingTheTopFloorAddsOneRowPerFloorAndClampsToTheController) {
  Ouvrir();
  Appareil("NIVSUP", "12");
  EXPECT_TRUE(Rangee<TComboBox>("rAff", 12)->Visible());
  EXPECT_FALSE(Rangee<TComboBox>("rAff", 13)->Visible());
  EXPECT_EQ(Rangee<TComboBox>("rAff", 12)->Top(), Rangee<TComboBox>("rAff", 11)->Top() - 25);
  // Beyond the controller's sixteen floors: all of them, no more.
  Appareil("NIVSUP", "40");
  EXPECT_TRUE(Rangee<TComboBox>("rAff", 15)->Visible());
  Appareil("NIVINF", "3");
  EXPECT_FALSE(Rangee<TComboBox>("rAff", 2)->Visible());
  EXPECT_EQ(Rangee<TComboBox>("rAff", 3)->Top(), Rangee<TComboBox>("rAff", 15)->Top() + 12 * 25);
}

TEST_F(FenetreAscenseur, PackingBindsFourFloorsPerByte) {
  Ouvrir();
  auto adresse = [&](const std::string& m, int n) { return TKalderForm::LiaisonDe(Rangee<TCheckBox>(m, n))->Adresse; };
  EXPECT_EQ(adresse("rCab", 5), "0E010.5");
  f->cbCompacte->SetChecked(true);
  EXPECT_EQ(adresse("rCab", 5), "0E011.1");
  EXPECT_EQ(adresse("rParking", 5), "0E01A.5");  // never packed
  EXPECT_EQ(TKalderForm::LiaisonDe(Rangee<TCheckBox>("rCab", 5))->Variable->Nom(), "AppelsCabine");
}

TEST_F(FenetreAscenseur, PackingShowsTheSecondGroupInTheHighHalfOfEachByte) {
  Ouvrir();
  auto adresse = [&](const std::string& m, int n) { return TKalderForm::LiaisonDe(Rangee<TCheckBox>(m, n))->Adresse; };
  struct Cas {
    const char* modele;
    int niveau;
    const char* attendue;
  };
  const Cas cas[] = {
      {"rCabBis", 0, "0E010.4"},     {"rCabBis", 3, "0E010.7"},     {"rCabBis", 5, "0E011.5"},
      {"rMonteeBis", 0, "0E013.4"},  {"rMonteeBis", 9, "0E015.5"},  {"rDescenteBis", 4, "0E017.4"},
      {"rDescenteBis", 7, "0E017.7"},
  };
  // Without packing the high halves belong to the first group's floors: not shown.
  EXPECT_FALSE(Rangee<TCheckBox>("rCabBis", 0)->Visible());
  f->cbCompacte->SetChecked(true);
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.modele) + " " + std::to_string(c.niveau));
    EXPECT_EQ(adresse(c.modele, c.niveau), c.attendue);
    EXPECT_TRUE(Rangee<TCheckBox>(c.modele, c.niveau)->Visible());
  }
  // First and second groups of a packed byte never share a bit.
  EXPECT_EQ(adresse("rCab", 3), "0E010.3");
  EXPECT_FALSE(Rangee<TCheckBox>("rCabBis", 12)->Visible());  // above the top floor
  f->cbCompacte->SetChecked(false);
  EXPECT_FALSE(Rangee<TCheckBox>("rMonteeBis", 0)->Visible());
  EXPECT_EQ(adresse("rMonteeBis", 0), "0E013.4");
}

TEST_F(FenetreAscenseur, PackedFloorsBeyondTheirTableShowNothingRatherThanTheNextTable) {
  Ouvrir();
  Appareil("NIVSUP", "15");
  f->cbCompacte->SetChecked(true);
  // Twelve floors fit in a packed 24-bit table; the next ones would read
  // the calls of the table after it.
  EXPECT_TRUE(Rangee<TCheckBox>("rCab", 11)->Visible());
  for (const char* modele : {"rCab", "rMontee", "rCabBis", "rDescenteBis"}) {
    SCOPED_TRACE(modele);
    EXPECT_FALSE(Rangee<TCheckBox>(modele, 12)->Visible());
    auto* l = TKalderForm::LiaisonDe(Rangee<TCheckBox>(modele, 12));
    EXPECT_TRUE(!l || !l->Variable);
  }
  f->cbCompacte->SetChecked(false);
  EXPECT_TRUE(Rangee<TCheckBox>("rCab", 12)->Visible());
  EXPECT_EQ(TKalderForm::LiaisonDe(Rangee<TCheckBox>("rCab", 12))->Variable->Nom(), "AppelsCabine");
}

TEST_F(FenetreAscenseur, FloorDisplayCodesRoundTrip) {
  Ouvrir();
  auto* aff = Rangee<TComboBox>("rAff", 0);
  // A scrolling display (bit 6) on the French list.
  Appareil("Aff00", "45");
  EXPECT_EQ(aff->ItemIndex(), 5);
  EXPECT_TRUE(f->cbDefilant->Checked());
  size_t depuis = trames.size();
  aff->SetItemIndex(6);
  f->Changer(aff);
  Avancer(2000);
  EXPECT_EQ(Ecritures(depuis), std::vector<std::string>{"\x02" "802846\x03"});
  // No choice: refused, nothing written.
  depuis = trames.size();
  aff->SetItemIndex(-1);
  f->Changer(aff);
  Avancer(2000);
  EXPECT_TRUE(Ecritures(depuis).empty());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Choisissez une valeur de la liste.");
  // Beyond the 48 hexadecimal codes: nothing chosen rather than a wrong one.
  f->cbPaysRept->SetItemIndex(0);
  f->cbPaysReptChange();
  Appareil("Aff00", "45");
  EXPECT_EQ(aff->ItemIndex(), -1);
}

TEST_F(FenetreAscenseur, MainFloorIsChosenAmongTheLevelsOfTheLift) {
  Ouvrir();  // the lift's top floor is 9
  ASSERT_EQ(f->NIVRAU->Items().Count(), 10);
  EXPECT_EQ(f->NIVRAU->Items()[9], "9");
  Appareil("NIVRAU", "7");
  EXPECT_EQ(f->NIVRAU->ItemIndex(), 7);
  // The top floor raised: its levels follow at once, the level chosen stays.
  f->NIVSUP->SetValue(12);
  EXPECT_EQ(f->NIVRAU->Items().Count(), 13);
  EXPECT_EQ(f->NIVRAU->Text(), "7");
  Avancer(2000);
  // A level the controller holds beyond the lift's: shown as it is.
  Appareil("NIVRAU", "38");
  EXPECT_EQ(f->NIVRAU->Text(), "38");
  Appareil("NIVSUP", "4");
  EXPECT_EQ(f->NIVRAU->Text(), "38");
  EXPECT_EQ(f->NIVRAU->Items()[4], "4");
  EXPECT_EQ(f->NIVRAU->Items().Count(), 6);
  size_t depuis = trames.size();
  f->NIVRAU->SetItemIndex(3);
  f->Changer(f->NIVRAU);
  Avancer(2000);
  EXPECT_EQ(Ecritures(depuis), std::vector<std::string>{"\x02" "800403\x03"});
  // Read from the controller again: its top floor, and the level written.
  EXPECT_EQ(f->NIVRAU->Text(), "3");
  EXPECT_EQ(f->NIVRAU->Items().Count(), std::stoi(f->Noeud->LireTexte("NIVSUP")) + 1);
}

TEST_F(FenetreAscenseur, TheTempoConsultedIsShownForEveryLevelOfTheController) {
  Ouvrir();
  Appareil("Tempo15", "12.5");
  Appareil("NivConsulte", "15");
  EXPECT_EQ(f->lbTempoNiveau->Caption(), f->Noeud->LireAffichage("Tempo15"));
  EXPECT_FALSE(f->lbTempoNiveau->Caption().empty());
  Appareil("NivConsulte", "16");  // beyond the controller's sixteen levels
  EXPECT_EQ(f->lbTempoNiveau->Caption(), "");
}

// "Afficheurs défilants" ticked or unticked: bit 6 into every floor display
// E028 to E047, each keeping its code, in one write read back at once; the
// box stays as the user left it meanwhile.
TEST_F(FenetreAscenseur, ScrollingDisplaysAreWrittenIntoEveryFloorDisplayKeepingTheirCodes) {
  Ouvrir();
  ASSERT_FALSE(f->cbDefilant->Checked());
  const int codes[] = {Rangee<TComboBox>("rAff", 0)->ItemIndex(), Rangee<TComboBox>("rAff", 9)->ItemIndex()};
  auto octets = [&] {
    std::vector<uint8_t> v;
    for (int i = 0; i < 32; ++i)
      v.push_back(uint8_t(f->Noeud->TrouverVariable("0" + IntToHex(uint32_t(0xE028 + i), 4))->GetBuffer()[0]));
    return v;
  };
  for (bool defilant : {true, false}) {
    SCOPED_TRACE(defilant);
    const std::vector<uint8_t> avant = octets();
    const size_t depuis = trames.size();
    f->cbDefilant->SetChecked(defilant);
    f->Rafraichir();  // a refresh while the write is out
    EXPECT_EQ(f->cbDefilant->Checked(), defilant);
    Avancer(5000);
    std::vector<std::string> attendues;
    for (int i = 0; i < 32; ++i) {
      const uint8_t apres = uint8_t(defilant ? avant[size_t(i)] | 0x40 : avant[size_t(i)] & ~0x40);
      EXPECT_EQ(octets()[size_t(i)], apres) << i;
      if (apres != avant[size_t(i)])
        attendues.push_back("\x02" "80" + IntToHex(uint32_t(0x28 + i), 2) + IntToHex(apres, 2) + "\x03");
    }
    EXPECT_EQ(Ecritures(depuis), attendues);
    // One write: its frames one after the other, then its read-back.
    auto premiere = std::find(trames.begin() + long(depuis), trames.end(), attendues.front());
    ASSERT_LE(premiere + long(attendues.size()), trames.end());
    EXPECT_EQ(std::vector<std::string>(premiere, premiere + long(attendues.size())), attendues);
    ASSERT_LT(premiere + long(attendues.size()), trames.end());
    EXPECT_EQ(*(premiere + long(attendues.size())), "\x02" "30E028\x03");
    EXPECT_EQ(f->cbDefilant->Checked(), defilant);
    EXPECT_EQ(Rangee<TComboBox>("rAff", 0)->ItemIndex(), codes[0]);
    EXPECT_EQ(Rangee<TComboBox>("rAff", 9)->ItemIndex(), codes[1]);
  }
}

// After a restart the window has written no display: those of the floors
// beyond the lift (E038 to E047, no row shows them) are read all the same,
// and ticking or unticking rewrites all 32, each with the code it holds.
class AfficheursApresRedemarrage : public FenetreAscenseur, public testing::WithParamInterface<bool> {};

TEST_P(AfficheursApresRedemarrage, ScrollingReachesAllThirtyTwoDisplays) {
  const bool defilant = GetParam();
  Ouvrir("VEXA32-V01 12/03/2004", 5000, [&] { Afficheurs(!defilant); });
  ASSERT_TRUE(f->AfficheursLus());
  ASSERT_EQ(f->cbDefilant->Checked(), !defilant);
  f->cbDefilant->SetChecked(defilant);
  Avancer(5000);
  ExpectAfficheurs(defilant);
  EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(DansLesDeuxSens, AfficheursApresRedemarrage, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Coche" : "Decoche"; });

// Ticked before the displays have been read: the choice waits, shown as it
// was made, and goes whole once they have been read.
TEST_F(FenetreAscenseur, AScrollingChoiceMadeBeforeTheDisplaysAreReadWaitsForThem) {
  Ouvrir("VEXA32-V01 12/03/2004", 0, [&] { Afficheurs(false); });
  ASSERT_FALSE(f->AfficheursLus());
  const size_t depuis = trames.size();
  f->cbDefilant->SetChecked(true);
  EXPECT_TRUE(f->DefilantEnAttente());
  Avancer(300);
  EXPECT_TRUE(Ecritures(depuis).empty()) << "no display written with a code not read";
  EXPECT_TRUE(f->cbDefilant->Checked());
  Avancer(8000);
  EXPECT_FALSE(f->DefilantEnAttente());
  ExpectAfficheurs(true);
  EXPECT_TRUE(f->cbDefilant->Checked());
}

// A value left in a box, the window then closed: written as leaving the box
// would write it, into the controller's memory.
struct ValeurLaissee {
  const char* nom;
  const char* controle;
  // What the user does in the box, the focus in it.
  std::function<void(TFAscenseur* f, TWinControl* c)> saisir;
  int32_t adresse;
  // The byte expected, from the one the controller held.
  std::function<uint8_t(uint8_t avant)> attendu;
};

void PrintTo(const ValeurLaissee& c, std::ostream* os) { *os << c.nom; }

class ValeursLaissees : public FenetreAscenseur, public testing::WithParamInterface<ValeurLaissee> {
protected:
  // The window shown, the control's page in front and the focus in it.
  TWinControl* Saisir() {
    const ValeurLaissee& c = GetParam();
    Ouvrir();
    EXPECT_TRUE(ShowAndActivate(f));
    auto* controle = dynamic_cast<TWinControl*>(f->FindComponent(c.controle));
    for (TWinControl* p = controle ? controle->Parent() : nullptr; p; p = p->Parent())
      if (auto* ts = dynamic_cast<TTabSheet*>(p); ts && ts->PageControl()) ts->PageControl()->SetActivePage(ts);
    EXPECT_TRUE(controle && UserFocus(controle)) << c.controle;
    avant = uint8_t(Memoire(c.adresse));
    if (controle) c.saisir(f, controle);
    return controle;
  }
  uint8_t avant = 0;
};

TEST_P(ValeursLaissees, AreWrittenWhenTheWindowCloses) {
  const ValeurLaissee& c = GetParam();
  ASSERT_NE(Saisir(), nullptr);
  Avancer(2000);
  ASSERT_EQ(uint8_t(Memoire(c.adresse)), avant) << "nothing written while the box keeps the focus";
  f->Close();
  Avancer(3000);
  EXPECT_EQ(uint8_t(Memoire(c.adresse)), c.attendu(avant));
  EXPECT_TRUE(messages.empty()) << messages.front();
}

const ValeurLaissee kValeursLaissees[] = {
    {"ListeAuClavier", "rAff2",
     [](TFAscenseur*, TWinControl* c) {
       UserPressKey(c, VK_DOWN, 0);
       UserPressKey(c, VK_DOWN, 0);
     },
     0xE02A, [](uint8_t a) { return uint8_t(a + 2); }},
    {"TexteSansEntree", "TPRAU",
     [](TFAscenseur*, TWinControl* c) {
       UserSelectAll(c);
       UserType(c, "20");
     },
     0xE007, [](uint8_t) { return uint8_t(20); }},
    {"NombreSansEntree", "NIVSUP",
     [](TFAscenseur*, TWinControl* c) {
       UserSelectAll(c);
       UserType(c, "12");
     },
     0xE002, [](uint8_t) { return uint8_t(12); }},
};

INSTANTIATE_TEST_SUITE_P(Boites, ValeursLaissees, testing::ValuesIn(kValeursLaissees),
                         [](const testing::TestParamInfo<ValeurLaissee>& i) { return std::string(i.param.nom); });

// A text the value refuses, left in its box: the close says so, writes
// nothing, and the window closes.
TEST_F(FenetreAscenseur, ARefusedValueLeftInItsBoxIsToldAtTheClose) {
  Ouvrir();
  ASSERT_TRUE(ShowAndActivate(f));
  auto* tprau = dynamic_cast<TEdit*>(f->FindComponent("TPRAU"));
  ASSERT_NE(tprau, nullptr);
  for (TWinControl* p = tprau->Parent(); p; p = p->Parent())
    if (auto* ts = dynamic_cast<TTabSheet*>(p); ts && ts->PageControl()) ts->PageControl()->SetActivePage(ts);
  ASSERT_TRUE(UserFocus(tprau));
  const uint8_t avant = uint8_t(Memoire(0xE007));
  UserSelectAll(tprau);
  UserType(tprau, "2x");
  const size_t depuis = trames.size();
  f->Close();
  Avancer(2000);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(Ecritures(depuis).empty());
  EXPECT_EQ(uint8_t(Memoire(0xE007)), avant);
  EXPECT_FALSE(f->Visible());
}

// Closed for good (freed) right after the scrolling choice: the window goes
// only once its 32 displays are written.
TEST_F(FenetreAscenseur, AWindowClosedForGoodGoesOnceItsWriteIsWhole) {
  Ouvrir("VEXA32-V01 12/03/2004", 5000, [&] { Afficheurs(false); });
  bool liberee = false;
  f->OnDestroy = [&](TComponent*) { liberee = true; };
  f->OnClose = [](TComponent*, TCloseAction& action) { action = caFree; };
  f->cbDefilant->SetChecked(true);
  f->Close();
  Avancer(5000);
  EXPECT_TRUE(liberee);
  if (liberee) f = nullptr;
  ExpectAfficheurs(true);
}

TEST_F(FenetreAscenseur, CopyButtonFillsTheTableWithTheFirstFloorsValue) {
  Ouvrir();
  size_t depuis = trames.size();
  f->btCopie2->Click();
  Avancer(5000);
  // Floor 0 has doors A and B (03); floors 1 to 9 have 01, 10 to 15 nothing yet.
  std::vector<std::string> attendu;
  for (int niveau = 1; niveau <= 15; ++niveau)
    attendu.push_back("\x02" "80" + IntToHex(uint32_t(0x48 + niveau), 2) + "03\x03");
  EXPECT_EQ(Ecritures(depuis), attendu);
}

TEST_F(FenetreAscenseur, OptionsShownByStateAndVersion) {
  Ouvrir();
  EXPECT_FALSE(f->APCL->Visible());  // blocking and duplex are on in the sample
  f->BLOCAG->SetChecked(false);
  f->DPLX->SetChecked(false);
  EXPECT_TRUE(f->APCL->Visible());
  f->TRAPM->SetChecked(true);
  EXPECT_EQ(f->UTPRAU->Caption(), "s");
  EXPECT_EQ(f->UTPRAU2->Caption(), "s");
  Avancer(3000);  // the boxes' writes are read back
  Appareil("NBOPER", "0");
  EXPECT_EQ(f->NBOPER->Value(), 0);
  EXPECT_FALSE(f->tsOper1->TabVisible());
  Appareil("NBOPER", "2");
  EXPECT_TRUE(f->tsOper2->TabVisible());
}

// The window shown, the focus in the top floor's box and its number
// selected, ready for a new one.
struct SaisieNiveaux : FenetreAscenseur {
  void SetUp() override {
    Ouvrir();
    ASSERT_TRUE(ShowAndActivate(f));
    ASSERT_TRUE(UserFocus(f->NIVSUP));
    UserSelectAll(f->NIVSUP);
    depuis = trames.size();
  }
  size_t depuis = 0;
};

TEST_F(SaisieNiveaux, ATypedNumberIsWrittenOnceWholeAndTheFocusStaysInItsBox) {
  UserType(f->NIVSUP, "12");
  Avancer(2000);
  EXPECT_TRUE(Ecritures(depuis).empty()) << "nothing half typed reaches the controller";
  EXPECT_TRUE(Rangee<TComboBox>("rAff", 9)->Visible()) << "the floors stay as they are";
  UserType(f->NIVSUP, "\r");
  EXPECT_EQ(f->ActiveControl(), f->NIVSUP);
  EXPECT_FALSE(f->NIVINF->Focused());
  Avancer(2000);
  EXPECT_EQ(Ecritures(depuis), std::vector<std::string>{"\x02" "80020C\x03"});
  EXPECT_EQ(f->Noeud->LireTexte("NIVSUP"), "12");
  EXPECT_TRUE(f->NIVSUP->Enabled());
  EXPECT_TRUE(f->NIVSUP->Focused());
  EXPECT_TRUE(Rangee<TComboBox>("rAff", 12)->Visible());
}

TEST_F(SaisieNiveaux, LeavingTheBoxWritesTheTypedNumberAndTheFocusGoesOn) {
  UserType(f->NIVSUP, "12");
  ASSERT_TRUE(UserFocus(f->NIVINF));
  Avancer(2000);
  EXPECT_EQ(Ecritures(depuis), std::vector<std::string>{"\x02" "80020C\x03"});
  EXPECT_TRUE(f->NIVINF->Focused());
}

TEST_F(SaisieNiveaux, EscapeWritesNothingEvenWhenTheBoxIsLeft) {
  UserType(f->NIVSUP, "12\x1b");
  ASSERT_TRUE(UserFocus(f->NIVINF));
  Avancer(2000);
  EXPECT_TRUE(Ecritures(depuis).empty());
  EXPECT_EQ(f->NIVSUP->Value(), 9);
}

// A text typed over the top floor's 9 (floors 0 to 15 on this controller),
// then Enter, Tab to the next box or Escape: the number the box shows is
// the one written, once.
struct NombreTape {
  const char* nom;
  const char* tape;
  const char* fin;
  int montre;
  std::vector<std::string> ecrites;
};

void PrintTo(const NombreTape& c, std::ostream* os) { *os << c.nom; }

class NombresTapes : public SaisieNiveaux, public testing::WithParamInterface<NombreTape> {};

TEST_P(NombresTapes, TheNumberShownIsTheOneWritten) {
  const NombreTape& c = GetParam();
  UserType(f->NIVSUP, c.tape);
  if (std::string(c.fin) == "\t")
    ASSERT_TRUE(UserFocus(f->NIVINF));
  else
    UserType(f->NIVSUP, c.fin);
  Avancer(3000);
  EXPECT_EQ(Ecritures(depuis), c.ecrites);
  EXPECT_EQ(f->NIVSUP->Value(), c.montre);
  EXPECT_EQ(std::stoi(f->Noeud->LireTexte("NIVSUP")), c.montre);
  EXPECT_TRUE(messages.empty());
}

const NombreTape kNombresTapes[] = {
    {"VingtEntree", "20", "\r", 15, {"\x02" "80020F\x03"}},
    {"VingtTab", "20", "\t", 15, {"\x02" "80020F\x03"}},
    {"QuatreVingtDixNeuf", "99", "\r", 15, {"\x02" "80020F\x03"}},
    {"Sept", "7", "\r", 7, {"\x02" "800207\x03"}},
    {"MoinsTrois", "-3", "\r", 0, {"\x02" "800200\x03"}},
    {"Lettres", "abc", "\r", 9, {}},
    {"LettresTab", "abc", "\t", 9, {}},
    {"Vide", "\b", "\r", 9, {}},
    {"VingtEchap", "20", "\x1b", 9, {}},
};

INSTANTIATE_TEST_SUITE_P(Niveaux, NombresTapes, testing::ValuesIn(kNombresTapes),
                         [](const testing::TestParamInfo<NombreTape>& i) { return std::string(i.param.nom); });

TEST_F(SaisieNiveaux, StepsTakenWhileAWriteGoesOutAreWrittenOnceItIsReadBack) {
  const std::pair<const char*, std::function<void()>> facons[] = {
      {"Up key", [&] { UserPressKey(f->NIVSUP, VK_UP, 0); }},
      {"up arrow button", [&] { UserClickArrow(f->NIVSUP, true); }},
  };
  for (const auto& [facon, monter] : facons) {
    SCOPED_TRACE(facon);
    const int avant = f->NIVSUP->Value();
    depuis = trames.size();
    for (int i = 0; i < 3; ++i) monter();  // all three before the first write is read back
    EXPECT_EQ(f->NIVSUP->Value(), avant + 3) << "the box shows every step";
    Avancer(3000);
    EXPECT_EQ(Ecritures(depuis), (std::vector<std::string>{"\x02" "8002" + IntToHex(uint32_t(avant + 1), 2) + "\x03",
                                                           "\x02" "8002" + IntToHex(uint32_t(avant + 3), 2) + "\x03"}));
    EXPECT_EQ(f->NIVSUP->Value(), avant + 3);
    EXPECT_EQ(std::stoi(f->Noeud->LireTexte("NIVSUP")), avant + 3);
    EXPECT_TRUE(Rangee<TComboBox>("rAff", avant + 3)->Visible());
    EXPECT_TRUE(f->NIVSUP->Focused());
  }
}

TEST_F(SaisieNiveaux, EachArrowStepIsWrittenAtOnce) {
  UserPressKey(f->NIVSUP, VK_UP, 0);
  Avancer(2000);
  UserPressKey(f->NIVSUP, VK_UP, 0);
  Avancer(2000);
  EXPECT_EQ(Ecritures(depuis), (std::vector<std::string>{"\x02" "80020A\x03", "\x02" "80020B\x03"}));
  EXPECT_TRUE(f->NIVSUP->Focused());
}

}  // namespace
