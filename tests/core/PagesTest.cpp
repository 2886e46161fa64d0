/*
 * Checks how TPage turns a pair of hexadecimal addresses into a bit range and three buffers of the
 * same byte count, and how read data and edits land in those buffers. It also checks how the write
 * right depends on the node's modem flag and how the mask is built from the writable variables.
 * Further cases cover how a page name starting with '%' is resolved through the root's
 * configuration, and how TListe loads its value/label pairs from a definition and a configuration.
 */
#include "core/Pages.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "platform/rtl/IniFiles.h"

namespace {

// The node has neither parent nor root. Pages are pushed into noeud.Pages.
class PageTest : public testing::Test {
protected:
  TPage* AjouterPage(const char* debut, const char* fin, uint8_t droits) {
    noeud.Pages.push_back(new TPage(&noeud, "P", TexteVersAdresse(debut), TexteVersAdresse(fin), droits));
    return noeud.Pages.back();
  }

  TNoeud noeud{nullptr, nullptr, "TEST", 0};
};

TEST_F(PageTest, AddressesInEitherOrderGiveTheSameRange) {
  // Bounds in reverse order are swapped. 0x20 to 0x40 inclusive is 33 bytes, from bit 0x100 to bit
  // 0x200.
  TPage* page = AjouterPage("0040", "0020", DROIT_R);
  EXPECT_EQ(page->PremierBit, 0x20 * 8);
  EXPECT_EQ(page->DernierBit, 0x40 * 8);
  EXPECT_EQ(page->NbOctets(), 33);
  EXPECT_EQ(page->Lecture, std::string(33, '\0'));
  EXPECT_EQ(page->Edition, std::string(33, '\0'));
  EXPECT_EQ(page->Masque, std::string(33, '\0'));
}

TEST_F(PageTest, ContientCoversUpToBit7OfTheLastByte) {
  TPage* page = AjouterPage("0020", "0040", DROIT_R);
  int32_t premier = page->PremierBit, dernier = page->DernierBit;
  struct Cas {
    int32_t bit, nbBits;
    bool contient;
  } cas[] = {
      {dernier + 7, 1, true}, {dernier + 8, 1, false}, {premier, 33 * 8, true}, {premier, 33 * 8 + 1, false},
      {premier - 1, 1, false}, {dernier + 4, 4, true}, {dernier + 4, 5, false},
  };
  // DernierBit is bit 0 of the last byte, so a range may end at DernierBit + 7. 33 * 8 bits from
  // PremierBit fit, but one more does not.
  for (const Cas& c : cas) EXPECT_EQ(page->Contient(c.bit, c.nbBits), c.contient) << c.bit << " " << c.nbBits;
}

TEST_F(PageTest, ReadDataGoesToBothBuffersEditsToEditionOnly) {
  TPage* page = AjouterPage("0020", "0021", DROIT_R | DROIT_W);
  // Read data fills Lecture and Edition and leaves Modifie false.
  page->SetOctet(TexteVersAdresse("21"), 0x81);
  EXPECT_EQ(page->Lecture[1], char(0x81));
  EXPECT_EQ(page->GetOctet(TexteVersAdresse("21.5")), 0x81);
  EXPECT_FALSE(noeud.Modifie);

  // SetBit changes only Edition: 0x81 with bit 7 cleared and bit 1 set is 0x03. GetOctet reads
  // that, while GetBit still reads Lecture.
  page->SetBit(TexteVersAdresse("21.7"), false);
  page->SetBit(TexteVersAdresse("21.1"), true);
  EXPECT_EQ(page->GetOctet(TexteVersAdresse("21")), 0x03);
  EXPECT_TRUE(page->GetBit(TexteVersAdresse("21.7")));  // still the value read
  EXPECT_FALSE(page->GetBit(TexteVersAdresse("21.1")));
  // An edit holds back polling like any other.
  EXPECT_TRUE(noeud.Modifie);
}

TEST_F(PageTest, WriteRightFollowsTheNodesMode) {
  struct Cas {
    uint8_t droits, drapeaux;
    bool modifiable;
  } cas[] = {
      {DROIT_LW, 0, true}, {DROIT_LW, DRAPEAU_MODEM, false}, {DROIT_MW, DRAPEAU_MODEM, true},
      {DROIT_MW, 0, false}, {DROIT_R, 0, false},
  };
  // DROIT_LW is writable only without the modem flag and DROIT_MW only with it. DROIT_R is never
  // writable.
  for (const Cas& c : cas) {
    TPage page(&noeud, "P", 0, 8, c.droits);
    noeud.Drapeaux = c.drapeaux;
    EXPECT_EQ(page.Modifiable(), c.modifiable) << int(c.droits) << " " << int(c.drapeaux);
  }
}

TEST_F(PageTest, MaskOfAReadOnlyPageMarksOnlyItsWritableVariables) {
  TPage* page = AjouterPage("0020", "0023", DROIT_R);
  new TVariableHexa(&noeud, "0021.2=Ecrite,3,H,+W");
  new TVariableHexa(&noeud, "0022=Lue,8,H");
  page->CalculerMasque();
  // On a read-only page only bits of +W variables are masked. Ecrite covers bits 2 to 4 of byte
  // 0x21, which is 0x1C. Lue has no +W and adds nothing.
  EXPECT_EQ(page->Masque, std::string("\0\x1C\0\0", 4));
  EXPECT_FALSE(page->Ecrivable(TexteVersAdresse("20")));
  EXPECT_TRUE(page->Ecrivable(TexteVersAdresse("21")));
  EXPECT_FALSE(page->Ecrivable(TexteVersAdresse("22")));

  TPage* ecrite = AjouterPage("0030", "0031", DROIT_R | DROIT_W);
  ecrite->CalculerMasque();
  // A read-write page is masked in full. Byte 0x32 lies outside it and is not writable.
  EXPECT_EQ(ecrite->Masque, "\xFF\xFF");
  EXPECT_FALSE(ecrite->Ecrivable(TexteVersAdresse("32")));
}

TEST_F(PageTest, PercentNameIsLookedUpInTheConfiguration) {
  TKalder kalder(nullptr);
  kalder.Config = std::make_unique<TKqdFile>("");
  kalder.Config->WriteString("Fiches", "%CABINE", "Cabine");
  TNoeud enfant(nullptr, &kalder, "TEST", 0);
  // A '%' name is looked up in the "Fiches" section of the root's configuration. An unknown key
  // keeps the name.
  EXPECT_EQ(TPage(&enfant, "%CABINE", 0, 8, 0).Nom, "Cabine");
  EXPECT_EQ(TPage(&enfant, "%GAINE", 0, 8, 0).Nom, "%GAINE");
  EXPECT_EQ(TPage(&noeud, "%CABINE", 0, 8, 0).Nom, "%CABINE");  // no root, no configuration
}

TEST(Liste, LabelsAndValues) {
  TListe liste("ETATS");
  TMemIniFile definition(""), config("");
  definition.WriteString("@ETATS", "1", "Arret");
  definition.WriteString("@ETATS", "3", "Marche");
  config.WriteString("@ETATS", "4", "Marche");
  config.WriteString("@AUTRE", "5", "Autre");

  // Only section "@ETATS" is read, from the definition and then the configuration, and equal
  // labels are both kept. ValeurDe returns the first match in any case.
  liste.Charger(&definition, &config);
  EXPECT_EQ(liste.Count(), 3);
  EXPECT_EQ(liste.ValeurDe("marche"), "3");  // first line, any case
  EXPECT_EQ(liste.ValeurDe("Inconnu"), "");
  EXPECT_EQ(liste.Libelle("3"), "Marche");
  EXPECT_EQ(liste.Libelle("03"), "");  // values compare as text
  EXPECT_EQ(liste.Libelles(), (std::vector<std::string>{"Arret", "Marche", "Marche"}));
  // A second Charger adds to what is loaded: 3 labels plus 1 from the configuration make 4.
  liste.Charger(nullptr, &config);
  EXPECT_EQ(liste.Libelles().size(), 4u);
}

}  // namespace
