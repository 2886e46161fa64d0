/*
 * Checks the CAN supervision decoders: reading a frame text into identifier, length and bytes,
 * sorting identifiers into configuration and frame kinds for one lift or several, building a
 * configuration from three frames, decoding the main status and writing call frames. Texte frames
 * a payload as the board reports it, and Octets turns hexadecimal pairs into bytes.
 */
#include "supervision/DecodeursCan.h"

#include <gtest/gtest.h>

#include "tests/supervision/EnsemblesEtages.h"

namespace {

// A frame text as the board reports it: STX, "07", then the payload, EOT.
std::string Texte(const std::string& payload) { return "\x02" "07" + payload + "\x04"; }

// Reads two hex digits at a time with no separator; an odd last digit is ignored.
std::string Octets(const std::string& hexa) {
  std::string octets;
  for (size_t i = 0; i + 1 < hexa.size(); i += 2) octets += char(std::stoi(hexa.substr(i, 2), nullptr, 16));
  return octets;
}

}  // namespace

// Among the rejects, a non-hex digit in the identifier or the data, data shorter than the length
// given (four bytes for 8) and a text without the STX and EOT markers each return false.
TEST(DecodeursCan, FrameTexts) {
  TTrameSupervision t;
  ASSERT_TRUE(LireTexteCan(Texte("3018" "0011210000000000"), t));
  EXPECT_EQ(t.Identifiant, "301");
  EXPECT_EQ(t.Longueur, 8);
  EXPECT_EQ(t.Donnees, Octets("0011210000000000"));
  EXPECT_EQ(SlotCan(t, false), 1);
  EXPECT_EQ(SlotCan(t, true), 0);
  // No frame: dropped rather than read as lift -1.
  for (const std::string& mauvais : {Texte("30G8" "0011210000000000"), Texte("3018" "00112100000000Z0"),
                                     Texte("3018" "00112100"), std::string(24, 'x')})
    EXPECT_FALSE(LireTexteCan(mauvais, t)) << mauvais;
}

// Each identifier is checked both as a configuration frame and as a frame to decode, in the mode
// given; 010 and 305 are tcServi and tcEtat at once, while 0FF is tcAutre in both kinds.
TEST(DecodeursCan, FrameKindsOfEachMode) {
  struct Cas {
    const char* id;
    bool unSeul;
    TTypeCan configuration, trame;
  } cas[] = {
      {"010", true, tcServi, tcEtat},       {"032", true, tcMontee, tcAutre},    {"033", true, tcDescente, tcAutre},
      {"028", true, tcFeux0, tcFeux0},      {"029", true, tcFeux32, tcFeux32},   {"024", true, tcAutre, tcCabine},
      {"02C", true, tcAutre, tcPalierMontee}, {"02D", true, tcAutre, tcPalierDescente},
      {"034", true, tcAutre, tcMasque4},    {"035", true, tcAutre, tcMasque5},   {"0FF", true, tcAutre, tcAutre},
      {"305", false, tcServi, tcEtat},      {"325", false, tcMontee, tcAutre},   {"335", false, tcDescente, tcAutre},
      {"285", false, tcFeux0, tcFeux0},     {"295", false, tcFeux32, tcFeux32},  {"115", false, tcAutre, tcCabine},
      {"065", false, tcAutre, tcGroupeMonteeOu}, {"075", false, tcAutre, tcGroupeDescenteOu},
      {"185", false, tcAutre, tcGroupeMonteeEt}, {"095", false, tcAutre, tcGroupeDescenteEt},
      {"045", false, tcAutre, tcMasque4},   {"A55", false, tcAutre, tcMasque5},
  };
  for (const Cas& c : cas) {
    TTrameSupervision t;
    t.Identifiant = c.id;
    EXPECT_EQ(TypeConfigurationCan(t, c.unSeul), c.configuration) << c.id;
    EXPECT_EQ(TypeTrameCan(t, c.unSeul), c.trame) << c.id;
  }
}

// Up 0x7E and down 0xFC give served 0x7E | 0xFC = 0xFE, lowest up bit 1 and highest down bit 7, so
// 8 floors; the address is byte 2 of the first frame.
TEST(DecodeursCan, ConfigurationFromThreeFrames) {
  uint8_t adresse = 0;
  // Several lifts, one-sided: address byte 0x21; up floors 1-6, down 2-7.
  TParametresAscenseur p = ConfigurationCan(Octets("0000210000000000"), Octets("7E00000000000000"),
                                            Octets("FC00000000000000"), false, adresse);
  EXPECT_EQ(adresse, 0x21);
  EXPECT_FALSE(p.DeuxFaces);
  EXPECT_EQ(p.EtageBas, 1);
  EXPECT_EQ(p.EtageHaut, 7);
  EXPECT_EQ(p.NbEtages, 8);
  EXPECT_EQ(p.DesserviA, E({0xFE, 0, 0, 0, 0, 0, 0, 0}));

  // One lift, two-sided (bit 28 of the served frame): side A in bits 0-31.
  p = ConfigurationCan(Octets("0000001000000000"), Octets("0700000003000000"), Octets("0E00000006000000"), true,
                       adresse);
  // In one-lift mode the address is written as 0. Side B sits in bytes 4 to 7: up 07 and down 0E
  // give side A 0F, up 03 and down 06 give side B 07.
  EXPECT_EQ(adresse, 0);
  EXPECT_TRUE(p.DeuxFaces);
  EXPECT_EQ(p.NbEtages, 4);
  EXPECT_EQ(p.MonteeA, E({0x07, 0, 0, 0}));
  EXPECT_EQ(p.MonteeB, E({0x03, 0, 0, 0}));
  EXPECT_EQ(p.DesserviA, E({0x0F, 0, 0, 0}));
  EXPECT_EQ(p.DesserviB, E({0x07, 0, 0, 0}));
}

TEST(DecodeursCan, MainStatus) {
  struct Cas {
    const char* nom;
    const char* donnees;
    bool unSeul;
    int etage;
    uint8_t mode;
    bool porte, mouvement;
  } cas[] = {
      // One lift: floor in byte 0; bits 32 and 39: fire fighters win over the fault.
      {"pompier", "0300000081000000", true, 3, maPompier, false, false},
      // Several lifts: floor in byte 1; bit 40 alone: door open; running bit 6.
      {"porte", "4005000000010000", false, 5, maNormal, true, true},
      {"defaut", "0002000000000500", false, 2, maDefaut, false, false},
      {"entretien", "0001000000000080", false, 1, maEntretien, false, false},
      {"hs", "0001000002000000", false, 1, maHS, false, false},
  };
  // Each case starts from a fresh state, so only what the bytes carry is compared.
  for (const Cas& c : cas) {
    TEtatAscenseur e;
    DecoderEtatCan(Octets(c.donnees), c.unSeul, false, false, e);
    EXPECT_EQ(e.Etage, c.etage) << c.nom;
    EXPECT_EQ(e.Mode, c.mode) << c.nom;
    EXPECT_EQ(e.PorteAOuverte, c.porte) << c.nom;
    EXPECT_EQ(e.Mouvement, c.mouvement) << c.nom;
  }
}

// Floor 3 sets bit 3 (0x08) in byte 0, or in byte 4 with the third argument false; in one-lift
// mode floor 9 is bit 1 of byte 1, and the identifier changes with the mode.
TEST(DecodeursCan, CallFrames) {
  EXPECT_EQ(TexteAppelCabineCan(0x21, false, true, 3), "\x02" "3B18" "0800000000000000" "\x04");
  EXPECT_EQ(TexteAppelCabineCan(0x21, false, false, 3), "\x02" "3B18" "0000000008000000" "\x04");
  EXPECT_EQ(TexteAppelCabineCan(0, true, true, 9), "\x02" "0228" "0002000000000000" "\x04");
  EXPECT_EQ(TexteAppelPalierCan(0x21, false, true, Octets("04")), "\x02" "3618" "0400000000000000" "\x04");
  EXPECT_EQ(TexteAppelPalierCan(0, true, false, Octets("04")), "\x02" "0318" "0400000000000000" "\x04");
}
