/*
 * Checks the parameter index, which folds text to capitals, splits a search into keywords and
 * indexes definition files so that variables and bit names can be found by words of their hints,
 * by exact name or by node type. Each test builds definitions in memory through Definition and
 * hands them to Indexer under a type key. It then queries Chercher and checks its count, sorted
 * names, type labels and Unique, the position of a single match in Entrees, which Trouve also
 * takes. The address tests check bit numbering and the address AdresseJov derives for each entry.
 */
#include "windows/IndexParametres.h"

#include <gtest/gtest.h>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringLists.h"

namespace {

// A definition file made in memory.
struct Definition {
  // The ini file is given an empty name and filled from the text's lines, so nothing is read from
  // disk. The Hints section is then copied as name=value lines for Indexer.
  explicit Definition(const std::string& texte) : ini("") {
    TStringList lignes;
    lignes.SetText(texte);
    ini.SetStrings(lignes);
    ini.ReadSectionValues("Hints", hints);
  }
  TMemIniFile ini;
  TStringList hints;
};

const char* const PORTE =
    "[Kalder]\nTexte=Carte de porte\n"
    "[Pages]\nEtat=F800,F8FF,R\nParametres=0000,00FF,R+W\n"
    "[Variables]\n"
    "F800=Etat,8,D(@Etats)\n"
    "F802=Entrees,8,B(Cellule,,,,,,Porte fermée,Arrêt)\n"
    "0010=TempoPorte,16,D(###.# s)\n"
    "0012=TempoFermeture,16,D(###.# s)\n"
    "0014=Options,8,B(Gong,,,,,,,Parking)\n"
    "[Hints]\n"
    "TempoPorte=Temporisation d'ouverture de la porte\n"
    "TempoFermeture=Temporisation de fermeture porte\n"
    "Etat=État de la manœuvre\n"
    "Gong=Gong à l'arrivée\n"
    "Arrêt=Tempé arrêt\n";

}  // namespace

TEST(IndexParametres, FoldingAndKeywords) {
  struct Cas {
    std::string texte, plie;
  } cas[] = {{"Tempé", "TEMPE"},          {"à ç è ê É", "A C E E E"}, {"manœuvre", "MANŒUVRE"},
             {"MANŒUVRE", "MANŒUVRE"},     {"ÿ š ž ß", "Ÿ Š Ž ß"},     {"abc-XYZ 12", "ABC-XYZ 12"}};
  // Accented letters lose their accent (é gives E), while Œ, Ÿ, Š and Ž only change case and ß
  // stays as it is.
  for (const auto& c : cas) EXPECT_EQ(Plier(c.texte), c.plie);
  EXPECT_EQ(MotsCles("  tempo   porte "), (std::vector<std::string>{"TEMPO", "PORTE"}));
  // Twelve one-letter words give ten keywords, so a search keeps at most ten.
  EXPECT_EQ(MotsCles("a b c d e f g h i j k l").size(), 10u);
  EXPECT_TRUE(MotsCles("   ").empty());
}

TEST(IndexParametres, SearchByWordsNameAndType) {
  Definition d(PORTE);
  TIndexParametres index;
  ASSERT_TRUE(index.Indexer("PORTE", d.ini, d.hints));
  index.Trier();
  struct Cas {
    std::string mots, nom, type;
    int nombre;
    std::vector<std::string> noms;
  } cas[] = {
      {"temporisation porte", "", "", 2, {"TempoFermeture", "TempoPorte"}},
      {"Tempo ouverture", "", "", 1, {"TempoPorte"}},
      {"tempé", "", "", 1, {"Arrêt"}},
      {"etat", "", "", 1, {"Etat"}},
      {"MANŒUVRE", "", "", 1, {"Etat"}},
      {"", "tempoporte", "", 1, {"TempoPorte"}},
      {"", "", "porte (carte de porte)", 10, {}},
      {"", "", "AUTRE", 0, {}},
      {"porte", "Gong", "", 0, {}},
  };
  // A word may match the start of a hint word ("Tempo" finds "Temporisation"), and all criteria
  // must hold together. "porte" with the name Gong finds nothing because Gong's hint lacks that
  // word.
  for (const auto& c : cas) {
    auto r = index.Chercher(c.mots, c.nom, c.type);
    EXPECT_EQ(r.Nombre, c.nombre) << c.mots << "|" << c.nom << "|" << c.type;
    if (!c.noms.empty()) {
      EXPECT_EQ(r.Noms, c.noms) << c.mots;
    }
  }
}

TEST(IndexParametres, EmptySearchListsEveryNameOnceAndTheTypes) {
  Definition d(PORTE);
  Definition autre("[Kalder]\nTexte=Autre\n[Pages]\nP=0000,00FF,R+W\n[Variables]\n0000=TempoPorte,8,D\n");
  TIndexParametres index;
  index.Indexer("PORTE", d.ini, d.hints);
  index.Indexer("AUTRE", autre.ini, autre.hints);
  index.Trier();
  auto r = index.Chercher("", "", "");
  // TempoPorte exists under both types, so it counts twice in Nombre but appears once in Noms.
  // Unique is -1 because more than one entry matched.
  EXPECT_EQ(r.Nombre, 11);
  EXPECT_EQ(r.Noms, (std::vector<std::string>{"Arrêt", "Cellule", "Entrees", "Etat", "Gong", "Options",
                                              "Parking", "Porte fermée", "TempoFermeture", "TempoPorte"}));
  EXPECT_EQ(r.Types, (std::vector<std::string>{"AUTRE (AUTRE)", "PORTE (CARTE DE PORTE)"}));
  EXPECT_EQ(r.Unique, -1);
}

TEST(IndexParametres, ATypeIsNamedInCapitalsEveryLetter) {
  Definition orve("[Kalder]\nTexte=Carte de manœuvre Orve\n[Pages]\nP=0000,00FF,R+W\n[Variables]\n0000=Niveau,8,D\n");
  TIndexParametres index;
  index.Indexer("Orve", orve.ini, orve.hints);
  index.Trier();
  EXPECT_EQ(index.Chercher("", "", "").Types, std::vector<std::string>{"ORVE (CARTE DE MANŒUVRE ORVE)"});
  EXPECT_EQ(index.Chercher("", "", "orve (carte de manœuvre orve)").Nombre, 1);
}

TEST(IndexParametres, EachTypeIsIndexedOnce) {
  Definition d(PORTE);
  TIndexParametres index;
  EXPECT_TRUE(index.Indexer("PORTE", d.ini, d.hints));
  // The key is compared without regard to case, so "porte" is refused after "PORTE" and adds no
  // entries.
  EXPECT_FALSE(index.Indexer("porte", d.ini, d.hints));
  EXPECT_EQ(index.Types().size(), 1u);
  EXPECT_EQ(index.Entrees().size(), 10u);
}

TEST(IndexParametres, BitsTakeTheirNumberFromTheVariable) {
  // Bit names are written from the highest bit down to bit 0.
  Definition d(PORTE);
  TIndexParametres index;
  index.Indexer("PORTE", d.ini, d.hints);
  struct Cas {
    // With "Cellule,,,,,,Porte fermée,Arrêt", the first name is bit 7 and the eighth is bit 0.
    // Porte fermée, the seventh name, is therefore bit 1.
    std::string nom, adresse, jov;
  } cas[] = {{"Cellule", "F802.7", "0F7F2.7"}, {"Arrêt", "F802.0", "0F7F2.0"}, {"Porte fermée", "F802.1", "0F7F2.1"},
             {"Parking", "0014.0", "0004.0"}, {"Gong", "0014.7", "0004.7"},  {"TempoPorte", "0010", "0000"},
             {"TempoFermeture", "0012", "0002"}};
  for (const auto& c : cas) {
    auto r = index.Chercher("", c.nom, "");
    ASSERT_EQ(r.Nombre, 1) << c.nom;
    // Exactly one match was asserted, so Unique is a valid position in Entrees.
    const TEntreeParametre& e = index.Entrees()[size_t(r.Unique)];
    EXPECT_EQ(e.Adresse, c.adresse) << c.nom;
    EXPECT_EQ(index.AdresseJov(e), c.jov) << c.nom;
    TParametreTrouve t = index.Trouve(r.Unique);
    EXPECT_EQ(t.TypeNoeud, "PORTE");
    EXPECT_EQ(t.Adresse, c.adresse);
  }
}

TEST(IndexParametres, ParameterZoneOfTheFile) {
  Definition lecture("[Kalder]\nTexte=RO\n[Pages]\nP=F800,F8FF,R\n[Variables]\nF800=A,8,D\n");
  Definition fixe("[Kalder]\nTexte=Q\n[Pages]\nP=0000,07FF,R+W\n[Variables]\n0500=A,8,D\n0500.3=B,1,B\n");
  Definition droitsVariable(
      "[Kalder]\n[Pages]\nP=0000,00FF,R+W\n[Variables]\n0000=Version,16,H,-W\n0004=Delai,8,D\n");
  struct Cas {
    Definition* d;
    std::string cle, nom, jov;
  } cas[] = {{&lecture, "RO", "A", ""}, {&fixe, "QX86", "A", "0A00"}, {&fixe, "QX86", "B", "0A00.3"},
             {&droitsVariable, "DV", "Delai", "0000"}, {&droitsVariable, "DV", "Version", "-"}};
  // A read-only page gives no derived address, and a variable marked -W gives "-". Under key QX86,
  // 0500 becomes 0A00 and its bit suffix is kept.
  for (const auto& c : cas) {
    TIndexParametres index;
    index.Indexer(c.cle, c.d->ini, c.d->hints);
    auto r = index.Chercher("", c.nom, "");
    ASSERT_EQ(r.Nombre, 1) << c.cle << c.nom;
    EXPECT_EQ(index.AdresseJov(index.Entrees()[size_t(r.Unique)]), c.jov) << c.cle << c.nom;
  }
}
