// The arithmetic and the file formats of the curve window, without a window.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/chart/Decimation.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Text.h"
#include "windows/DecodageCapture.h"
#include "windows/DefinitionCourbes.h"
#include "windows/EchellesCourbes.h"
#include "windows/FichiersCapture.h"

namespace {

// A file of the test's own data folder.
std::string Chemin(const std::string& nom) {
  // The data folder is created before the path is returned, so a test can write its file even when
  // the folder does not exist yet.
  ForceDirectories(UserDataFolder());
  return UserDataFolder() + "/" + nom;
}

// Each int becomes one char, so values from 0x80 to 0xFF give bytes with the high bit set, as the
// capture frames need.
std::string Octets(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += char(v);
  return s;
}

// The expected values fit each sample being the first byte's low seven bits times 128 plus the
// second byte. So 0x81,0x02 gives 1*128+2 = 130, and 0xFF,0x7F gives 127*128+127 = 16383. A marked
// byte where a second byte is due drops the group begun and counts one error, so 0x83 restarts the
// group and 0x83,0x04 gives 388.
TEST(DecodeurCapture, SamplesErrorsAndGroupsAcrossChunks) {
  struct Cas {
    const char* nom;
    int canaux;
    std::vector<std::string> morceaux;
    std::vector<std::vector<int>> attendus;
    int erreurs;
  };
  const std::vector<Cas> cas = {
      {"one group", 2, {Octets({0x81, 0x02, 0x03, 0x04})}, {{130}, {388}}, 0},
      {"start byte inside a group", 2, {Octets({0x81, 0x02, 0x83, 0x04, 0x05, 0x06})}, {{388}, {646}}, 1},
      {"group split over chunks", 2, {Octets({0x81, 0x02}), Octets({0x03, 0x04})}, {{130}, {388}}, 0},
      {"first byte without its mark is accepted", 1, {Octets({0x01, 0x02})}, {{130}}, 0},
      {"largest value", 1, {Octets({0xFF, 0x7F})}, {{16383}}, 0},
      {"partial group at the end stays pending", 2, {Octets({0x81, 0x02, 0x03})}, {{}, {}}, 0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TDecodeurCapture d(c.canaux);
    // Feeding the chunks one by one checks that the decoder keeps a half-read group between calls
    // rather than losing it.
    for (const std::string& m : c.morceaux) d.Decoder(m);
    for (int k = 0; k < c.canaux; ++k) EXPECT_EQ(d.Canal(k), c.attendus[size_t(k)]) << "channel " << k;
    EXPECT_EQ(d.Erreurs(), c.erreurs);
  }
}

// The expected steps, 5 for 0..37 and 200 for -500..500, come in 1, 2 and 5 times powers of ten.
// Bounds given in reverse order give the same step, while a range of no width or a non-finite
// bound gives none.
TEST(EchellesCourbes, IncrementAfterAZoom) {
  struct Cas {
    double min, max;
    std::optional<double> increment;
  };
  const std::vector<Cas> cas = {
      {0, 37, 5},   {10, 58, 10}, {0, 0.3, 0.05}, {0, 5, 1},  {0, 10, 2}, {-500, 500, 200}, {37, 0, 5},
      {3, 3, std::nullopt},  // a zoom of no width keeps the axis as it is
      {0, NAN, std::nullopt}, {0, INFINITY, std::nullopt},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    std::optional<double> i = IncrementZoom(c.min, c.max);
    ASSERT_EQ(i.has_value(), c.increment.has_value());
    if (i) {
      EXPECT_NEAR(*i, *c.increment, 1e-12);
    }
  }
}

// A maximum is split into a power of ten and a mantissa: 250 is 100 × 2.5, and -300 is 100 × 3
// because the sign is ignored. A maximum of 0 or NaN falls back to 0.1 × 1, so the scale stays
// finite.
TEST(EchellesCourbes, ScaleIsAlwaysDefinedAndCurvesMeetInTheReferenceDecade) {
  struct Cas {
    double maximum, p, q;
  };
  const std::vector<Cas> cas = {{250, 100, 2.5}, {0, 0.1, 1}, {0.05, 0.01, 5}, {-300, 100, 3}, {1, 1, 1},
                                {NAN, 0.1, 1}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.maximum);
    TEchelle e = EchelleDe(c.maximum);
    EXPECT_TRUE(std::isfinite(e.Puissance) && std::isfinite(e.Mantisse));
    EXPECT_NEAR(e.Puissance, c.p, 1e-12);
    EXPECT_NEAR(e.Mantisse, c.q, 1e-9);
  }
  // A curve up to 2000 against a reference up to 5: drawn in the ones.
  EXPECT_NEAR(Multiplicateur(EchelleDe(5), EchelleDe(2000)), 0.001, 1e-15);
  // A larger mantissa than the reference's goes one decade further down.
  EXPECT_NEAR(Multiplicateur(EchelleDe(2), EchelleDe(5000)), 0.0001, 1e-15);
  // Equal scales need no multiplier.
  EXPECT_DOUBLE_EQ(Multiplicateur(EchelleDe(7), EchelleDe(7)), 1.0);
}

// Each [Captures] line other than Temps is read as code, ratio, zero and unit, so
// Couple=1F,2.5,-3,% gives code 1F, ratio 2.5 and zero -3. Temps=50,s gives the capture's cadence
// and time unit.
TEST(DefinitionCourbes, MeasuresTimeAndTrigger) {
  std::string fichier = Chemin("def.kqd");
  WriteFileAtomic(fichier,
                  "[Captures]\n"
                  "Temps=50,s\n"
                  "Vitesse=1,100,100,m/s\n"
                  "Courant=2,x,100,A\n"
                  "Couple=1F,2.5,-3,%\n"
                  "[Graph]\nMesures=3\nAuto=F900,3,1\n");
  TMemIniFile ini(fichier);
  TDefinitionCourbes d = LireDefinitionCourbes(ini);
  // Courant's ratio "x" is no number, so that line gives no profile and one error naming it. Two
  // profiles are left from three lines.
  ASSERT_EQ(d.Profils.size(), 2u);
  EXPECT_EQ(d.Profils[1].Titre, "Couple");
  EXPECT_EQ(d.Profils[1].Code, "1F");
  EXPECT_DOUBLE_EQ(d.Profils[1].Ratio, 2.5);
  EXPECT_DOUBLE_EQ(d.Profils[1].Zero, -3);
  EXPECT_DOUBLE_EQ(d.CadenceCapture, 50);
  EXPECT_EQ(d.UniteTempsCapture, "s");
  ASSERT_EQ(d.Erreurs.size(), 1u);
  EXPECT_NE(d.Erreurs[0].find("Courant"), std::string::npos);
  EXPECT_EQ(d.NbMesures, 3);
  ASSERT_TRUE(d.Auto);
  // The trigger's address is read as hexadecimal, so F900 is 0xF900.
  EXPECT_EQ(d.Auto->Adresse, 0xF900);
  EXPECT_EQ(d.Auto->Bit, 3);
  EXPECT_EQ(d.Auto->Niveau, 1);

  // A trigger line with only two of its three items gives no trigger at all.
  WriteFileAtomic(fichier, "[Graph]\nAuto=F900,3\n");
  TMemIniFile autre(fichier);
  EXPECT_FALSE(LireDefinitionCourbes(autre).Auto);
}

// The trigger watches bit 3 for level 1. A capture fires only on a step where the level is reached
// and was not reached on the step before, so 0x0F and 0x08 after 0x08 fire nothing. 0xF8 fires
// again after 0x00.
TEST(DefinitionCourbes, TheTriggerFiresOncePerRiseToItsLevel) {
  TDeclenchement d{0xF900, 3, 1};
  TDetecteurFront front;
  struct Pas {
    int octet;
    bool capture;
  };
  const std::vector<Pas> pas = {{0x00, false}, {0x08, true}, {0x0F, false}, {0x08, false},
                                {0x00, false}, {0xF8, true}, {0x07, false}};
  for (size_t i = 0; i < pas.size(); ++i)
    EXPECT_EQ(front.Nouveau(NiveauAtteint(std::string(1, char(pas[i].octet)) + '\0', d)), pas[i].capture) << i;
  TDeclenchement bas{0xF900, 0, 0};
  // With level 0, bit 0 of 0x02 is clear, so the level is reached. An empty buffer never reaches
  // it.
  EXPECT_TRUE(NiveauAtteint(std::string("\x02\x00", 2), bas));
  EXPECT_FALSE(NiveauAtteint("", bas));
}

TCourbeCapture Courbe(const std::string& titre, std::vector<double> bruts) {
  TCourbeCapture c;
  c.Titre = titre;
  c.Bruts = std::move(bruts);
  return c;
}

// The capture is written in chunks through an atomic file, committed, then parsed back as INI.
// This is the same path as a save followed by an open.
TCapture Relire(const TCapture& capture) {
  std::string fichier = Chemin("aller-retour.cpc");
  TAtomicFile f(fichier);
  EcrireCpc(capture, [&](std::string_view morceau) { f.Write(morceau); });
  f.Commit();
  TMemIniFile lu(fichier);
  return LireCpc(lu);
}

// Each sample i*1000 + j is different for every row and curve, so a swapped or shifted column
// would fail the comparison.
TEST(FichiersCapture, RoundTripKeepsEverySampleForAnyCurveCount) {
  for (size_t n : {size_t(1), size_t(2), size_t(16), size_t(20)}) {
    SCOPED_TRACE(n);
    TCapture c;
    c.Titre = "Essai, levage";
    for (size_t j = 0; j < n; ++j) {
      TCourbeCapture k = Courbe("C" + std::to_string(j), {});
      k.Zero = double(j);
      k.Ratio = 0.5 + double(j);
      k.Unite = "u" + std::to_string(j);
      k.Cadence = 480;
      k.UniteTemps = "s";
      k.OrigineTemps = 12.5;
      for (int i = 0; i < 5; ++i) k.Bruts.push_back(double(i * 1000 + int(j)));
      c.Courbes.push_back(k);
    }
    TCapture r = Relire(c);
    EXPECT_EQ(r.Titre, c.Titre);
    ASSERT_EQ(r.Courbes.size(), n);
    for (size_t j = 0; j < n; ++j) {
      EXPECT_EQ(r.Courbes[j].Titre, c.Courbes[j].Titre);
      EXPECT_EQ(r.Courbes[j].Unite, c.Courbes[j].Unite);
      EXPECT_DOUBLE_EQ(r.Courbes[j].Zero, c.Courbes[j].Zero);
      EXPECT_DOUBLE_EQ(r.Courbes[j].Ratio, c.Courbes[j].Ratio);
      EXPECT_DOUBLE_EQ(r.Courbes[j].OrigineTemps, 12.5);
      EXPECT_EQ(r.Courbes[j].Bruts, c.Courbes[j].Bruts);
    }
    // Nothing in a written file needs replacing, so the read reports no corrected values.
    EXPECT_FALSE(r.ValeursCorrigees);
  }
}

// Raw values are stored as integers rounded half to even: 1.4 gives 1, 2.6 gives 3, -3.5 gives -4,
// 10.5 gives 10 and 11.5 gives 12. 1e18 and -2.5e300 come back exactly. The short curve keeps its
// two samples though the long one has six.
TEST(FichiersCapture, RawValuesAreRoundedAndShorterCurvesEndInPlace) {
  TCapture c;
  c.Courbes = {Courbe("long", {1.4, 2.6, -3.5, 4, 1e18, -2.5e300}), Courbe("court", {10.5, 11.5})};
  TCapture r = Relire(c);
  ASSERT_EQ(r.Courbes.size(), 2u);
  EXPECT_EQ(r.Courbes[0].Bruts, (std::vector<double>{1, 3, -4, 4, 1e18, -2.5e300}));
  EXPECT_EQ(r.Courbes[1].Bruts, (std::vector<double>{10, 12}));  // halves to even
}

// A list whose item count differs from Mesures is ignored as a whole. Zero has three items for two
// curves and Unite one, so they keep 0 and the empty unit.
TEST(FichiersCapture, ListsOfTheWrongLengthKeepTheirDefaults) {
  std::string fichier = Chemin("listes.cpc");
  WriteFileAtomic(fichier,
                  "[Config]\nMesures=2\nTitre=A,B\nZero=1,2,3\nRatio=0,2\nUnite=V\nTemps=0,ms\n"
                  "[Data]\n0=1,2\n1=3,4\n2=5\n3=7,8\n");
  TMemIniFile ini(fichier);
  TCapture c = LireCpc(ini);
  ASSERT_EQ(c.Courbes.size(), 2u);
  EXPECT_EQ(c.Courbes[1].Titre, "B");
  EXPECT_DOUBLE_EQ(c.Courbes[0].Zero, 0);  // three items for two curves
  EXPECT_DOUBLE_EQ(c.Courbes[1].Zero, 0);
  EXPECT_EQ(c.Courbes[0].Unite, "");
  // A Ratio or Cadence of 0 would divide by zero: read as 1, and said.
  EXPECT_DOUBLE_EQ(c.Courbes[0].Ratio, 1);
  EXPECT_DOUBLE_EQ(c.Courbes[1].Ratio, 2);
  // Temps=0,ms gives a cadence of 0, which is replaced by 1 like a ratio of 0.
  EXPECT_DOUBLE_EQ(c.Courbes[0].Cadence, 1);
  EXPECT_TRUE(c.ValeursCorrigees);
  // The row without two items ends the data.
  EXPECT_EQ(c.Courbes[0].Bruts, (std::vector<double>{1, 3}));
}

TEST(FichiersCapture, ASampleThatIsNoNumberIsAnError) {
  std::string fichier = Chemin("mauvais.cpc");
  // 1e999 is beyond the range of a double, so the row is refused rather than read as infinity.
  WriteFileAtomic(fichier, "[Config]\nMesures=1\n[Data]\n0=12\n1=1e999\n");
  TMemIniFile ini(fichier);
  EXPECT_THROW(LireCpc(ini), ECaptureIllisible);
}

// Files as a user brings them after editing them by hand.
TEST(FichiersCapture, HandEditedFilesShowWhatTheyHold) {
  const std::string base =
      "[Config]\nMesures=2\nTitre=Vitesse,Courant\nZero=0,10\nUnite=m/s,A\nTemps=50,s\n[Data]\n0=2,11\n1=4,12\n";
  // Every line feed of the text is replaced by the given ending, giving the same file with other
  // line breaks.
  auto fins = [](std::string texte, const char* fin) { return ReplaceAll(texte, "\n", fin); };
  struct Cas {
    const char* nom;
    std::string texte;
  };
  const Cas cas[] = {
      {"LF", base},
      {"CR LF", fins(base, "\r\n")},
      {"CR", fins(base, "\r")},
      {"byte order mark", "\xEF\xBB\xBF" + fins(base, "\r\n")},
      {"blanks around keys, values and items",
       "[ Config ]\n Mesures = 2 \n Titre = Vitesse , Courant \n Zero = 0 , 10 \n Unite = m/s , A \n"
       " Temps = 50 , s \n[Data]\n 0 = 2 , 11 \n 1 = 4 , 12 \n"},
      {"keys in another case", "[CONFIG]\nmesures=2\nTITRE=Vitesse,Courant\nzero=0,10\nunite=m/s,A\ntemps=50,s\n"
                               "[data]\n0=2,11\n1=4,12\n"},
      {"comments and rows out of order", "; essai du 3 mai\n" + ReplaceAll(base, "0=2,11\n1=4,12\n",
                                                                             "; montée\n1=4,12\n0=2,11\n")},
      {"a row given twice: the first counts", base + "1=9,9\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TMemIniFile ini("essai.cpc", c.texte);
    TCapture lu = LireCpc(ini);
    ASSERT_EQ(lu.Courbes.size(), 2u);
    const TCourbeCapture& v = lu.Courbes[0];
    const TCourbeCapture& a = lu.Courbes[1];
    EXPECT_EQ(v.Titre, "Vitesse");
    EXPECT_EQ(a.Titre, "Courant");
    EXPECT_EQ(v.Unite, "m/s");
    EXPECT_EQ(a.Unite, "A");
    EXPECT_EQ(a.UniteTemps, "s");
    EXPECT_DOUBLE_EQ(a.Cadence, 50);
    EXPECT_DOUBLE_EQ(a.Zero, 10);
    EXPECT_EQ(v.Bruts, (std::vector<double>{2, 4}));
    EXPECT_EQ(a.Bruts, (std::vector<double>{11, 12}));
    // Comments, rows out of order and the second copy of row 1 are not counted as ignored rows.
    EXPECT_EQ(lu.LignesIgnorees, 0u);
  }
  // Windows-1252, as an older editor saves the accents and signs of units.
  TMemIniFile ancien("essai.cpc", "[Config]\nTitreCourbe=Essai \xE9t\xE9\nMesures=2\nTitre=Temp\xE9rature,D\xE9placement\n"
                                  "Unite=\xB0" "C,\xB5m\nTemps=50,\xB5s\n[Data]\n0=1,2\n");
  // The Windows-1252 bytes for é, °, and µ come back as UTF-8 text.
  TCapture lu = LireCpc(ancien);
  EXPECT_EQ(lu.Titre, "Essai été");
  ASSERT_EQ(lu.Courbes.size(), 2u);
  EXPECT_EQ(lu.Courbes[0].Titre, "Température");
  EXPECT_EQ(lu.Courbes[0].Unite, "°C");
  EXPECT_EQ(lu.Courbes[1].Unite, "µm");
  EXPECT_EQ(lu.Courbes[1].UniteTemps, "µs");
}

// The data end at the first row that is missing or has not one field per
// curve; what is left of the file is counted, so the user can be told.
TEST(FichiersCapture, RowsLeftAfterTheDataEndAreCounted) {
  struct Cas {
    const char* nom;
    const char* donnees;
    std::vector<double> premiere;
    size_t ignorees;
    size_t ligne;  // where an editor shows the data stop
  };
  const Cas cas[] = {
      {"every row", "0=1,2\n1=3,4\n2=5,6\n", {1, 3, 5}, 0, 0},
      {"a row missing", "0=1,2\n1=3,4\n3=7,8\n4=9,10\n", {1, 3}, 2, 7},
      {"a row with a field more", "0=1,2\n1=3,4,5\n2=5,6\n", {1}, 2, 6},
      {"a row with a field less", "0=1,2\n\n; note\n1=3\n2=5,6\n", {1}, 2, 8},
      {"a key that is no row", "0=1,2\nfin=3,4\n", {1}, 1, 6},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TMemIniFile ini("essai.cpc", std::string("; capture\n[Config]\nMesures=2\n[Data]\n") + c.donnees);
    TCapture lu = LireCpc(ini);
    ASSERT_EQ(lu.Courbes.size(), 2u);
    EXPECT_EQ(lu.Courbes[0].Bruts, c.premiere);
    // Each row read gives one sample per curve, so the rows read equal the first curve's length.
    EXPECT_EQ(lu.LignesLues, c.premiere.size());
    EXPECT_EQ(lu.LignesIgnorees, c.ignorees);
    EXPECT_EQ(lu.LigneArret, c.ligne);
  }
}

// Rows, none of which has one field per curve: the chart would be empty with
// a key of nameless curves; the file is refused, saying why.
TEST(FichiersCapture, RowsNoneOfWhichIsReadAreAnError) {
  struct Cas {
    const char* texte;
    const char* raison;
  };
  const Cas cas[] = {
      {"[Config]\nMesures=99\nTitre=a,b,c,d\n[Data]\n0=1,2,3,4\n1=5,6,7,8\n",
       "Mesures=99, mais la ligne 5 des données n'a pas 99 valeurs"},
      {"[Config]\nMesures=2\n[Data]\n1=1,2\n", "aucune ligne 0= dans [Data]"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.texte);
    TMemIniFile ini("essai.cpc", c.texte);
    try {
      LireCpc(ini);
      ADD_FAILURE() << "read";
    } catch (const ECaptureIllisible& e) {
      EXPECT_EQ(e.Message(), c.raison);
    }
  }
  // No rows at all: a capture without data, as before.
  TMemIniFile vide("essai.cpc", "[Config]\nMesures=2\n[Data]\n");
  EXPECT_EQ(LireCpc(vide).Courbes.size(), 2u);
}

// A "Mesures" that is there must be a count: read as "no curves", the file
// would be refused for the wrong reason.
TEST(FichiersCapture, AMesuresThatIsNoCountIsAnError) {
  // The refused values are a word, an empty value, a negative number, one too large for an int, a
  // count of 100000 and a fraction. The message repeats the value as written.
  for (const char* mesures : {"deux", "", "-2", "99999999999", "100000", "2.5"}) {
    SCOPED_TRACE(mesures);
    TMemIniFile ini("essai.cpc", std::string("[Config]\nMesures=") + mesures + "\n[Data]\n0=1,2\n");
    try {
      LireCpc(ini);
      ADD_FAILURE() << "read";
    } catch (const ECaptureIllisible& e) {
      EXPECT_EQ(e.Message(), std::string("Mesures=") + mesures);
    }
  }
  TMemIniFile sans("essai.cpc", "[Config]\nVersion=1\n[Data]\n0=1,2\n");
  // A file with no Mesures key reads as a capture with no curves, not as an error.
  EXPECT_TRUE(LireCpc(sans).Courbes.empty());
}

// "nan" and "inf" read as reals would make every value of the curve so.
TEST(FichiersCapture, ListsWithARealThatIsNotFiniteKeepTheirDefaults) {
  TMemIniFile ini("essai.cpc", "[Config]\nMesures=2\nZero=nan,3\nRatio=2,inf\nOrigine=1,-inf\nTemps=infinity,s\n"
                               "[Data]\n0=1,2\n");
  TCapture lu = LireCpc(ini);
  ASSERT_EQ(lu.Courbes.size(), 2u);
  for (const TCourbeCapture& c : lu.Courbes) {
    EXPECT_DOUBLE_EQ(c.Zero, 0);
    EXPECT_DOUBLE_EQ(c.Ratio, 1);
    EXPECT_DOUBLE_EQ(c.OrigineTemps, 0);
    EXPECT_DOUBLE_EQ(c.Cadence, 1);
    // With the defaults in place, both axes give finite values for the first sample.
    EXPECT_TRUE(std::isfinite(c.Y(0)) && std::isfinite(c.X(0)));
  }
}

// A decimal comma in the user's settings changes nothing in the files.
TEST(FichiersCapture, NumbersDoNotDependOnTheLocale) {
  struct Virgule : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // Both the C++ global locale and the C library's numeric locale are switched to a decimal comma.
  // setlocale returns null when the French locale is not installed.
  std::locale avant = std::locale::global(std::locale(std::locale::classic(), new Virgule));
  const char* c = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  TCapture capture;
  capture.Courbes = {Courbe("A", {1, 2})};
  capture.Courbes[0].Ratio = 2.5;
  capture.Courbes[0].Cadence = 0.5;
  TCapture r = Relire(capture);
  std::locale::global(avant);
  // The C locale is put back only if it was changed.
  if (c) std::setlocale(LC_NUMERIC, "C");
  ASSERT_EQ(r.Courbes.size(), 1u);
  EXPECT_DOUBLE_EQ(r.Courbes[0].Ratio, 2.5);
  EXPECT_DOUBLE_EQ(r.Courbes[0].Cadence, 0.5);
}

// The older binary format, built as the old program wrote it.
class AncienFichier {
public:
  AncienFichier& Octet(int v) {
    s_ += char(v);
    return *this;
  }
  // 16-bit words go low byte first, so 0x0102 gives 0x02 then 0x01.
  AncienFichier& Mot(int v) { return Octet(v & 255).Octet(v >> 8); }
  // The eight bytes of the double are appended as they lie in memory.
  AncienFichier& Reel(double v) {
    char b[8];
    std::memcpy(b, &v, 8);
    s_.append(b, 8);
    return *this;
  }
  // A length byte, then the text padded with spaces to ten characters. "s" gives 1, 's' and nine
  // spaces, eleven bytes in all.
  AncienFichier& Texte(const std::string& t) {
    Octet(int(t.size()));
    s_ += t;
    s_.append(10 - t.size(), ' ');
    return *this;
  }
  // Two curves described (A = 2, B = 2).
  AncienFichier& Entete(double zeroTension = 100) {
    Octet(2).Octet(2).Octet(2).Octet(2).Octet(0);
    Texte("s").Texte("V").Texte("A");
    Reel(10).Reel(zeroTension).Reel(0);  // origin, zeros
    Reel(50).Reel(2).Reel(4);    // cadence, ratios
    s_.append(2 * 2 + 2 + 2 * 2 + 2, '\0');
    return Texte("Tension").Texte("Courant");
  }
  // The expected samples show a curve number, a count and that many words per block: curve 1 gets
  // 100, 102 and 104, and curve 2 gets 8 and 12.
  AncienFichier& Donnees() {
    Octet(0).Octet(0);
    Mot(1).Mot(3).Mot(100).Mot(102).Mot(104);
    return Mot(2).Mot(2).Mot(8).Mot(12);
  }
  const std::string& Octets() const { return s_; }

private:
  std::string s_;
};

TEST(FichiersCapture, OlderBinaryFileReadWithItsTimeOrigin) {
  AncienFichier f;
  f.Octet(3);
  f.Octets();
  std::string entete(14, '\0');
  AncienFichier fichier;
  fichier.Octet(3);
  for (char ch : entete) fichier.Octet(ch);
  fichier.Octet(1).Octet(6);
  for (char ch : std::string("Essai ")) fichier.Octet(ch);
  fichier.Entete().Donnees();
  TCapture c;
  std::string raison;
  ASSERT_EQ(LireAncienFormat(fichier.Octets(), c, raison), TLectureAncienne::Lue) << raison;
  // The stored title "Essai " comes back without its trailing blank.
  EXPECT_EQ(c.Titre, "Essai");
  ASSERT_EQ(c.Courbes.size(), 2u);
  EXPECT_EQ(c.Courbes[0].Titre, "Tension");
  EXPECT_EQ(c.Courbes[1].Unite, "A");
  EXPECT_EQ(c.Courbes[0].UniteTemps, "s");
  EXPECT_EQ(c.Courbes[0].Bruts, (std::vector<double>{100, 102, 104}));
  EXPECT_EQ(c.Courbes[1].Bruts, (std::vector<double>{8, 12}));
  // Sample 0 at (0 - 10) / 50; value (100 - 100) / 2.
  EXPECT_DOUBLE_EQ(c.Courbes[0].X(0), -0.2);
  EXPECT_DOUBLE_EQ(c.Courbes[0].Y(2), 2);
  // Curve 2 has zero 0 and ratio 4, so its sample 12 gives (12 - 0) / 4 = 3.
  EXPECT_DOUBLE_EQ(c.Courbes[1].Y(1), 3);
  // Saved and read again, the points stay where the user saw them.
  TCapture r = Relire(c);
  EXPECT_DOUBLE_EQ(r.Courbes[0].X(0), -0.2);
  EXPECT_DOUBLE_EQ(r.Courbes[1].Y(1), 3);
}

// Every shorter prefix of a valid file is tried. A prefix may read as a whole file; any other must
// be refused without touching the capture.
TEST(FichiersCapture, OlderBinaryFileCutOrDamagedIsRefusedWhole) {
  AncienFichier bon;
  bon.Entete().Donnees();
  const std::string& octets = bon.Octets();
  for (size_t n = 1; n < octets.size(); ++n) {
    TCapture c;
    c.Titre = "inchangé";
    std::string raison;
    TLectureAncienne r = LireAncienFormat(octets.substr(0, n), c, raison);
    // Every cut either ends between blocks or is refused; a refused file
    // leaves the capture as it was.
    if (r != TLectureAncienne::Lue) {
      EXPECT_EQ(r, TLectureAncienne::Invalide) << n;
      EXPECT_FALSE(raison.empty());
      EXPECT_EQ(c.Titre, "inchangé");
    }
  }
  struct Cas {
    const char* nom;
    std::string octets;
    TLectureAncienne attendu;
  };
  AncienFichier plusDeCourbes;
  plusDeCourbes.Octet(2).Octet(0).Octet(0).Octet(3).Octet(0);
  AncienFichier courbeInconnue;
  courbeInconnue.Entete().Octet(0).Octet(0).Mot(7).Mot(0);
  AncienFichier sansEntete;
  sansEntete.Octet(0).Octet(0).Mot(1).Mot(0);
  AncienFichier trop;
  trop.Entete().Octet(0).Octet(0).Mot(1).Mot(60000);
  AncienFichier zeroNan;
  zeroNan.Entete(std::nan("")).Donnees();
  // Bytes that are not in this format give Autre, so the caller can try another reader. Bytes that
  // start as this format but break its rules give Invalide.
  const std::vector<Cas> cas = {
      {"an INI file", "[Config]\nMesures=1\n", TLectureAncienne::Autre},
      {"empty", "", TLectureAncienne::Autre},
      {"more curves than descriptions", plusDeCourbes.Octets(), TLectureAncienne::Invalide},
      {"unknown curve number", courbeInconnue.Octets(), TLectureAncienne::Invalide},
      {"data before the description", sansEntete.Octets(), TLectureAncienne::Invalide},
      {"point count past the end", trop.Octets(), TLectureAncienne::Invalide},
      {"unknown block type later on", bon.Octets() + "\x09", TLectureAncienne::Invalide},
      {"a zero that is no number", zeroNan.Octets(), TLectureAncienne::Invalide},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TCapture capture;
    std::string raison;
    EXPECT_EQ(LireAncienFormat(c.octets, capture, raison), c.attendu);
  }
}

// Columns split the x range, and each keeps its lowest and highest samples plus its first and
// last, so spikes survive however many samples share a column.
TEST(Decimation, KeepsTheExtremesOfEveryColumnAndLittleElse) {
  std::vector<double> x, y;
  // A 1000 spike at every i % 1000 == 500 sits among values from -3 to 3, so each 1000-sample
  // column holds exactly one spike.
  for (int i = 0; i < 100000; ++i) {
    x.push_back(i);
    y.push_back(i % 1000 == 500 ? 1000 : (i % 7) - 3);
  }
  std::vector<TPointCourbe> p = DecimerCourbe(x, y, 1, 1, 0, 99999, 100);
  // The bound allows four points in each of 101 columns.
  EXPECT_LE(p.size(), 4u * 101);
  int pics = 0;
  double bas = 0;
  for (const TPointCourbe& q : p) {
    pics += q.Y == 1000;
    bas = std::min(bas, q.Y);
  }
  EXPECT_EQ(pics, 100);  // every spike is drawn
  EXPECT_EQ(bas, -3);
  for (size_t i = 1; i < p.size(); ++i) EXPECT_LE(p[i - 1].X, p[i].X);
  // From one column to the next the line joins neighbouring samples, as the
  // line through every point does: each column keeps its first and last.
  for (size_t i = 1; i < p.size(); ++i)
    if (std::floor(p[i - 1].X / 1000) != std::floor(p[i].X / 1000)) EXPECT_EQ(p[i].X - p[i - 1].X, 1) << p[i].X;
  EXPECT_EQ(p.front().X, 0);
  EXPECT_EQ(p.back().X, 99999);
  // A zoomed range keeps one point on each side; a short series every point.
  std::vector<TPointCourbe> zoom = DecimerCourbe(x, y, 1, 1, 10.5, 20.5, 800);
  // Samples 11 to 20 lie inside 10.5..20.5, and samples 10 and 21 are the one kept on each side:
  // 12 in all.
  ASSERT_EQ(zoom.size(), 12u);
  EXPECT_EQ(zoom.front().X, 10);
  EXPECT_EQ(zoom.back().X, 21);
  std::vector<TPointCourbe> multiplie = DecimerCourbe(x, y, 0.5, 2, 5, 10, 800);
  // 4.5 fits the third argument scaling x: sample 9 times 0.5 is the last one before 5.
  EXPECT_EQ(multiplie.front().X, 4.5);
  EXPECT_TRUE(DecimerCourbe({}, {}, 1, 1, 0, 1, 10).empty());
}

}  // namespace
