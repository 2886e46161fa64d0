/*
 * Checks the serial decoders of the three controller families: the family from type and
 * identification, status answers by family and length, a configuration read through a byte-reading
 * callback, start counters, fire floors, forbidden-floor bytes and the request frames. The status
 * test compares whole states, so a field changed by mistake shows up.
 */
#include "supervision/DecodeursSerie.h"

#include <gtest/gtest.h>

#include "tests/supervision/EnsemblesEtages.h"

#include <map>

namespace {

// An answer as the controller sends it, its hexadecimal text decoded.
std::string Octets(const std::string& hexa) {
  std::string octets;
  // Steps by three over pairs separated by one space, as in "02 47 15"; an empty text gives no
  // bytes.
  for (size_t i = 0; i + 1 < hexa.size(); i += 3) octets += char(std::stoi(hexa.substr(i, 2), nullptr, 16));
  return octets;
}

}  // namespace

TEST(DecodeursSerie, FamiliesFromTypeAndIdentification) {
  EXPECT_EQ(FamilleDe("ZRN", "ZRN-V02"), famZ);
  EXPECT_EQ(FamilleDe("zrw", "ZRW-V02"), famZ);
  EXPECT_EQ(FamilleDe("QX73", "QX73-V1"), famQ);
  EXPECT_EQ(FamilleDe("QX58", "QX58 B"), famQ);
  EXPECT_EQ(FamilleDe("AXIOR", "AXIOR-V03 110203"), famE);
}

TEST(DecodeursSerie, StatusAnswersOfEachFamily) {
  struct Cas {
    const char* nom;
    TFamille famille;
    const char* reponse;
    TEtatAscenseur attendu;
  };
  TEtatAscenseur depart;  // what the lift showed before the answer
  depart.Defaut = 9;
  // Fault 9 and a car call at floor 4 hold before the answer; the 3-byte Z answer carries neither,
  // so Z3 expects both kept.
  MettreEtage(depart.AppelsCabineA, 4, true);

  // E, 7 bytes: floor 2, closed, running up towards a target.
  TEtatAscenseur e7 = depart;
  e7.Etage = 2;
  e7.Defaut = 0;
  e7.Indicateurs[0] = e7.Indicateurs[1] = e7.Indicateurs[2] = true;
  e7.Fleche1 = true;
  e7.PorteBOuverte = true;
  e7.FlecheRouge = e7.Mouvement = e7.Marche1 = true;
  e7.AppelsCabineA = E({0x20});
  e7.PalierMonteeA = E({0x00});
  e7.PalierDescenteA = E({0x80});

  // E, 10 bytes: the second bytes of the call sets; fault 0x9F seen as 31.
  TEtatAscenseur e10 = depart;
  // E10 interleaves its two-byte sets: car from bytes 4 and 7 (00, 02), up from 5 and 8 (01, 00),
  // down from 6 and 9 (00, 04).
  e10.Etage = 9;
  e10.Defaut = 31;
  e10.Mode = maDefaut;
  e10.Indicateurs[0] = true;
  e10.PorteAOuverte = e10.PorteBOuverte = true;
  e10.NiveauVert = e10.NiveauJaune = true;
  e10.AppelsCabineA = E({0x00, 0x02});
  e10.PalierMonteeA = E({0x01, 0x00});
  e10.PalierDescenteA = E({0x00, 0x04});

  // Z, 3 bytes: floor, status and doors only; arrows follow the running bits.
  TEtatAscenseur z3 = depart;
  z3.Etage = 5;
  z3.Mode = maPanne;
  z3.Indicateurs[0] = z3.Indicateurs[1] = true;
  z3.PorteAOuverte = z3.PorteBOuverte = true;
  z3.Marche2 = z3.Fleche2 = true;
  z3.Mouvement = z3.FlecheRouge = true;

  // Q, 16 bytes: three contiguous 24-floor sets.
  TEtatAscenseur q16 = depart;
  // Q16 takes its three-byte sets in a row: car from bytes 4 to 6, up from 7 to 9, down from 10 to
  // 12.
  q16.Etage = 1;
  q16.Defaut = 127;
  q16.Mode = maRappel;
  q16.PorteAOuverte = q16.PorteBOuverte = true;
  q16.AppelsCabineA = E({0x01, 0x00, 0x10});
  q16.PalierMonteeA = E({0x02, 0x00, 0x00});
  q16.PalierDescenteA = E({0x04, 0x80, 0x00});

  // Q, 13 bytes with a fire floor known: the state says fire.
  TEtatAscenseur q13 = depart;
  q13.Etage = 0;
  q13.Defaut = 0;
  q13.Mode = maIncendie;
  q13.PorteBOuverte = true;
  q13.AppelsCabineA = E({0, 0, 0});
  q13.PalierMonteeA = E({0, 0, 0});
  q13.PalierDescenteA = E({0, 0, 0});

  Cas cas[] = {
      {"E7", famE, "02 47 15 00 20 00 80", e7},
      {"E10", famE, "49 01 C0 9F 00 01 00 02 00 04", e10},
      {"Z3", famZ, "05 8B 06", z3},
      {"Q16", famQ, "C1 30 00 FF 01 00 10 02 00 00 04 80 00 00 00 00", q16},
      {"Q13", famQ, "00 00 10 00 00 00 00 00 00 00 00 00 00", q13},
  };
  for (const Cas& c : cas) {
    TContexteEtat contexte;
    contexte.Famille = c.famille;
    contexte.UnEtageEnFeu = std::string(c.nom) == "Q13";
    // Each decode starts from depart and is compared as a whole state, so any field the answer
    // does not carry must stay as it was.
    TEtatAscenseur etat = depart;
    ASSERT_TRUE(DecoderEtat(Octets(c.reponse), contexte, etat)) << c.nom;
    EXPECT_EQ(etat, c.attendu) << c.nom;
  }
}

TEST(DecodeursSerie, AnswersOfAnotherLengthChangeNothing) {
  for (const char* reponse : {"", "01 02", "01 02 03 04", "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11"}) {
    TEtatAscenseur etat;
    etat.Etage = 4;
    EXPECT_FALSE(DecoderEtat(Octets(reponse), TContexteEtat{}, etat)) << reponse;
    EXPECT_EQ(etat.Etage, 4);
  }
}

TEST(DecodeursSerie, StateWaitsForTheFirstFireRead) {
  TContexteEtat contexte;
  contexte.FeuxEnAttente = true;
  TEtatAscenseur etat;
  etat.Mode = maDeconnecte;
  // While the first fire read is awaited the mode stays as it was, yet the floor from byte 0 is
  // still taken.
  ASSERT_TRUE(DecoderEtat(Octets("03 08 00 00 00 00 00"), contexte, etat));
  EXPECT_EQ(etat.Mode, maDeconnecte);
  EXPECT_EQ(etat.Etage, 3);
}

TEST(DecodeursSerie, TwoSidedCallsAreSplit) {
  TContexteEtat contexte;
  contexte.DeuxFaces = true;
  contexte.NbEtages = 8;
  TEtatAscenseur etat;
  // Two-sided sets split by nibble: 0x21 gives car A 0x01 and car B 0x02, and 0x80 gives up B 0x08
  // with nothing on side A.
  ASSERT_TRUE(DecoderEtat(Octets("00 00 00 00 21 80 00"), contexte, etat));
  EXPECT_EQ(etat.AppelsCabineA, E({0x01}));
  EXPECT_EQ(etat.AppelsCabineB, E({0x02}));
  EXPECT_EQ(etat.PalierMonteeA, E({0x00}));
  EXPECT_EQ(etat.PalierMonteeB, E({0x08}));
}

TEST(DecodeursSerie, ConfigurationOfEachFamily) {
  std::map<int32_t, uint8_t> memoire = {
      // E: top 7, bottom 1, served 0-7, up 1-6, down 2-7.
      {0xE004, 7}, {0xE005, 1}, {0xE010, 0xFF}, {0xE013, 0x7E}, {0xE016, 0xFC},
      // ZRN: top 5, bottom 1.
      {0xF897, 5}, {0xF896, 1},
      // Q, two-sided: top 3, served floors 0-3 on both sides.
      {0x402, 3}, {0x403, 0}, {0x400, 4}, {0x4E0, 0xFF}, {0x4E8, 0x77}, {0x4F0, 0xEE}};
  TLireOctet lire = [&](int32_t a) -> std::optional<uint8_t> {
    auto it = memoire.find(a);
    return it == memoire.end() ? std::optional<uint8_t>() : it->second;
  };
  int haut;
  TParametresAscenseur e = ConfigurationDepuis(famE, false, lire, haut);
  EXPECT_EQ(e.NbEtages, 8);
  EXPECT_EQ(e.EtageBas, 1);
  EXPECT_EQ(e.DesserviA, E({0xFF, 0, 0}));
  EXPECT_EQ(e.MonteeA, E({0x7E, 0, 0}));
  EXPECT_FALSE(e.DeuxFaces);

  // Z with the ZRN flag reads top 5 and bottom 1 and builds its sets from them: served 1-5 is
  // 0x3E, up 1-4 is 0x1E, down 2-5 is 0x3C, and 6 floors.
  TParametresAscenseur z = ConfigurationDepuis(famZ, true, lire, haut);
  EXPECT_EQ(z.NbEtages, 6);
  EXPECT_EQ(z.DesserviA, E({0x3E}));
  EXPECT_EQ(z.MonteeA, E({0x1E}));
  EXPECT_EQ(z.DescenteA, E({0x3C}));

  // Q splits each byte by nibble, side A low and side B high: 0x77 gives up A 0x07, and 0xEE gives
  // down B 0x0E.
  TParametresAscenseur q = ConfigurationDepuis(famQ, false, lire, haut);
  EXPECT_TRUE(q.DeuxFaces);
  EXPECT_EQ(q.DesserviA, E({0x0F}));
  EXPECT_EQ(q.DesserviB, E({0x0F}));
  EXPECT_EQ(q.MonteeA, E({0x07}));
  EXPECT_EQ(q.DescenteB, E({0x0E}));
}

TEST(DecodeursSerie, TopFloorBeyondSixtyFourFloorsIsClamped) {
  int haut = 0;
  TParametresAscenseur p = ConfigurationDepuis(
      famE, false, [](int32_t a) -> std::optional<uint8_t> { return a == 0xE004 ? 200 : a == 0xE005 ? 250 : 0; },
      haut);
  // haut returns the raw top of 200 while the configuration caps it at 63, and the bottom of 250
  // is brought down to no more than the top; the fire range for top 200 ends at 0xFF09 + 7, eight
  // bytes for 64 floors.
  EXPECT_EQ(haut, 200);
  EXPECT_EQ(p.EtageHaut, 63);
  EXPECT_EQ(p.NbEtages, 64);
  EXPECT_LE(p.EtageBas, p.EtageHaut);
  EXPECT_EQ(PlageFeux(famE, 200).Dernier, 0xFF09 + 7);
}

TEST(DecodeursSerie, StartCounters) {
  // E counts in BCD, low byte first (45 23 01 is 012345); Q is binary, low byte first (0x3039); Z
  // reads bytes 0-1 as binary (0x0929 = 2345), byte 2 as tens of thousands and byte 3 as 256 of
  // them.
  EXPECT_EQ(DecoderDemarrages(famE, Octets("45 23 01")), 12345);
  EXPECT_EQ(DecoderDemarrages(famQ, Octets("39 30 00 00")), 12345);
  EXPECT_EQ(DecoderDemarrages(famZ, Octets("29 09 01 00")), 12345);
  EXPECT_EQ(DecoderDemarrages(famZ, Octets("00 00 00 01")), 2560000);  // DEMAR1's high byte
}

TEST(DecodeursSerie, FireFloorsAreTheComplement) {
  EXPECT_EQ(DecoderFeux(Octets("FF")), E({0x00}));
  EXPECT_EQ(DecoderFeux(Octets("7A FF")), E({0x85, 0x00}));
}

TEST(DecodeursSerie, ForbiddenFloorWriteKeepsFloorsAboveThoseKnown) {
  TParametresAscenseur config;
  config.NbEtages = 12;
  config.DesserviA = E({0xFF, 0x0F, 0x00});
  // Known floors take their bits from the served set less the forbidden ones, 0xFF less 0x04 =
  // 0xFB, while byte 2 lies beyond floor 11 and keeps the controller's 0x55.
  TEnsembleEtages interdits = E({0x04});  // floor 2 only: one byte long
  // The controller serves floors 0-11 and something above; only floor 2 goes.
  EXPECT_EQ(OctetsAutorises(config.DesserviA, {}, interdits, config, Octets("FF 0F 55")), Octets("FB 0F 55"));
  // Two-sided: side A in the low nibbles, side B in the high.
  config.DeuxFaces = true;
  config.NbEtages = 4;
  // Floor 2 goes on both sides: A 0x0F in the low nibble and B 0x0F in the high make 0xFF, and
  // less 0x04 and 0x40 that gives 0xBB, though the controller had 0x00 there.
  EXPECT_EQ(OctetsAutorises(E({0x0F}), E({0x0F}), interdits, config, Octets("00 00 00")), Octets("BB 00 00"));
}

TEST(DecodeursSerie, ForbiddenFloorsFromTheControllersSets) {
  TParametresAscenseur config;
  config.NbEtages = 8;
  config.DesserviA = E({0xFF});
  config.MonteeA = E({0x7F});
  config.DescenteA = E({0xFE});
  // The controller's served, up and down sets sit at bytes 0, 3 and 6; a floor set in the
  // configuration but clear there is forbidden: 0xFB lacks floor 2 and 0xDE lacks floor 5, so
  // 0x24.
  EXPECT_EQ(InterditsDepuis(config, Octets("FB 00 00 7F 00 00 DE 00 00")), E({0x24}));
  EXPECT_EQ(InterditsDepuis(config, Octets("FF 00 00 7F 00 00 FE 00 00")), E({0x00}));
}

// After the 40 command byte, a car call's floor gets 0x40 or 0x80 by its flags, and a landing
// call's floor gets 0x80 after one zero byte going up or two going down.
TEST(DecodeursSerie, Frames) {
  struct Cas {
    std::string trame, attendue;
  } cas[] = {
      {TrameEtat(), "\x02" "10\x03"},
      {TrameAppelCabine(5, false, false), "\x02" "4005\x03"},
      {TrameAppelCabine(5, true, false), "\x02" "4045\x03"},
      {TrameAppelCabine(5, true, true), "\x02" "4085\x03"},
      {TrameAppelCabine(69, false, true), "\x02" "4005\x03"},  // floor and 63
      {TrameAppelPalier(3, true), "\x02" "400083\x03"},
      {TrameAppelPalier(3, false), "\x02" "40000083\x03"},
      {TrameRelais(true, false), "\x02" "4001\x03"},
      {TrameRelais(true, true), "\x02" "4003\x03"},
      {TrameReset(), "\x02" "0005\x03"},
  };
  for (const Cas& c : cas) EXPECT_EQ(c.trame, c.attendue);
}

TEST(DecodeursSerie, TheConfigurationReadCoversEveryByteItUses) {
  struct Cas {
    TFamille famille;
    bool zrn;
  } cas[] = {{famE, false}, {famQ, false}, {famZ, true}, {famZ, false}};
  for (const Cas& c : cas) {
    TPlage plage = PlageConfiguration(c.famille, c.zrn);
    int haut;
    ConfigurationDepuis(
        c.famille, c.zrn,
        [&](int32_t a) -> std::optional<uint8_t> {
          // Every address a configuration read asks for must lie in the range PlageConfiguration
          // gives for that family, ZRN and not; each read answers 3.
          EXPECT_TRUE(a >= plage.Premier && a <= plage.Dernier) << std::hex << a;
          return 3;
        },
        haut);
  }
}
