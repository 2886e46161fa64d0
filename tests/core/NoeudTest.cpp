// A device node built from its definition file.
#include <gtest/gtest.h>

#include <memory>

#include "core/KalderExceptions.h"
#include "core/Pages.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "platform/rtl/Files.h"
#include "tests/core/FausseRacine.h"

namespace {

const char* kDefinition =
    "; module de test\n"
    "[Kalder]\n"
    "Texte=Module de test\n"
    "Defaut=C000\n"
    "EcrAdr16=1\n"
    "\n"
    "[Pages]\n"
    "Variables=0000,00FF,R\n"
    "Parametres=0100,01FF,R+W\n"
    "Faux=0200,0300\n"
    "\n"
    "[Variables]\n"
    "0010=Vitesse,16,D(### km/h),-W\n"
    "0012=Etat,8,X\n"
    "0020=Mode,8,H(@Modes)\n"
    "0021=Marche,8,D(@Etats)\n"
    "0120=Seuil,8,D\n"
    "01FF=Large,16,D\n"
    "0400=Dehors,8,D\n"
    "0130 = Relais,4,B(Pompe,,Porte,Lampe)\n"
    "\n"
    "[@Modes]\n"
    "00=Arret\n"
    "01=Marché\n"
    "\n"
    "[@Etats]\n"
    "1=En marche\n"
    "\n"
    "[Hints]\n"
    "Vitesse=Vitesse de la cabine\n";

// Each test writes its definition files into a folder under the user data folder and points the
// root's Repertoire there, so nodes find them.
struct Definitions : testing::Test {
  std::unique_ptr<FausseRacine> racine{CreerRacine()};
  std::string dossier = UserDataFolder() + "/definitions/";

  void SetUp() override {
    ForceDirectories(dossier);
    racine->Repertoire = dossier;
  }
  void Ecrire(const std::string& nom, const std::string& texte) { WriteFileAtomic(dossier + nom, texte); }
  // Lines have the form PREFIX=file and are sorted after adding, before any node is made.
  void Identifier(std::initializer_list<const char*> lignes) {
    for (const char* l : lignes) racine->Identifications.Add(l);
    TKalder::TrierIdentifications(racine->Identifications);
  }
  // The node's name is the identification that picks its definition, by prefix.
  TNoeud* Creer(const std::string& nom) {
    auto* n = CreerNoeud<TNoeud>(racine.get(), racine.get(), nom, 0);
    racine->AjouterEnfant(n);
    return n;
  }
};

}  // namespace

TEST_F(Definitions, BadLinesAreReportedWithTheirNumbersAndTheRestLoads) {
  Ecrire("module.kqd", kDefinition);
  Identifier({"MOD=module.kqd"});
  TNoeud* n = Creer("MOD-V1 12/2026");

  EXPECT_EQ(n->TypeNoeud, "MOD");
  EXPECT_EQ(n->Texte, "Module de test");
  // The default is stored with a leading zero: "C000" becomes "0C000".
  EXPECT_EQ(n->Defaut, "0C000");
  EXPECT_TRUE(n->EcrAdr16);
  // Only two pages remain, because "Faux" has no rights field.
  ASSERT_EQ(n->NbPages(), 2);
  EXPECT_EQ(n->Page(1)->Nom, "PARAMETRES");
  std::vector<std::string> noms;
  for (TVariable* v : n->Variables) noms.push_back(v->Nom());
  // Etat (base X), Large (16 bits from 01FF run past its page) and Dehors are missing. Order
  // follows the file.
  EXPECT_EQ(noms, (std::vector<std::string>{"Vitesse", "Mode", "Marche", "Seuil", "Relais"}));

  std::vector<std::string> erreurs(racine->Erreurs.begin(), racine->Erreurs.end());
  EXPECT_EQ(erreurs, (std::vector<std::string>{
                         "Fichier \"module.kqd\", Ligne 10, Format de la ligne incorrect : Faux=0200,0300",
                         "Fichier \"module.kqd\", Ligne 14, Base erronée : 0012=Etat,8,X",
                         "Fichier \"module.kqd\", Ligne 18, 01FF : 01FF=Large,16,D",
                     }));
}

TEST_F(Definitions, DamagedLinesAreReportedNeverLoaded) {
  Ecrire("module.kqd",
         "[Pages]\n"
         "P=0000,00FF,R+W\n"
         "Decale=0100.3,01FF,R\n"
         "Coupee=0200,R\n"
         "[Variables]\n"
         "0000=Bonne,8,D\n"
         "0010=SansBase,8\n"
         "0011=Inconnue,8,Q\n"
         "0012=Vide,0,D\n"
         "0013=Telephone,12,T\n"
         "ZZ=Adresse,8,D\n"
         "0014=Largeur,8x,D\n"
         "0015=Image,8,D(##\n"
         "0016=Bits,2,B(Haut,Milieu,Bas)\n"
         "00FF=Deborde,16,H\n");
  Identifier({"MOD=module.kqd"});
  TNoeud* n = Creer("MOD");

  // Only page P loads, and Bonne is the only variable.
  EXPECT_EQ(n->NbPages(), 1);
  ASSERT_EQ(n->NbVariables(), 1);
  EXPECT_EQ(n->Variable(0)->Nom(), "Bonne");
  const std::string fichier = "Fichier \"module.kqd\", Ligne ";
  EXPECT_EQ(std::vector<std::string>(racine->Erreurs.begin(), racine->Erreurs.end()),
            (std::vector<std::string>{
                fichier + "3, Format de la ligne incorrect : Decale=0100.3,01FF,R",
                fichier + "4, Format de la ligne incorrect : Coupee=0200,R",
                fichier + "7, Base erronée : 0010=SansBase,8",
                fichier + "8, Base erronée : 0011=Inconnue,8,Q",
                fichier + "9, Base erronée : 0012=Vide,0,D",
                fichier + "10, Base erronée : 0013=Telephone,12,T",
                fichier + "11, 'ZZ' n'est pas une valeur hexadécimale correcte : ZZ=Adresse,8,D",
                fichier + "12, '8x' n'est pas une valeur entière correcte : 0014=Largeur,8x,D",
                fichier + "13, Format de la ligne incorrect : 0015=Image,8,D(##",
                fichier + "14, Nombre de bits erronés : 0016=Bits,2,B(Haut,Milieu,Bas)",
                fichier + "15, 00FF : 00FF=Deborde,16,H",
            }));
}

TEST_F(Definitions, LookupsByNameAddressAndDefaultVariable) {
  Ecrire("module.kqd", kDefinition);
  Identifier({"MOD=module.kqd"});
  TNoeud* n = Creer("MOD");
  // An address finds the variable covering it: "10.3" and "11" fall in Vitesse's 16 bits at 0010.
  // "12" was Etat, which was rejected. Names compare in any case.
  EXPECT_EQ(n->TrouverVariable("10.3")->Nom(), "Vitesse");
  EXPECT_EQ(n->TrouverVariable("11")->Nom(), "Vitesse");
  EXPECT_EQ(n->TrouverVariable("VITESSE")->Nom(), "Vitesse");
  EXPECT_EQ(n->TrouverVariable("12"), nullptr);
  EXPECT_EQ(n->TrouverVariable("Inconnue"), nullptr);

  // SetOctet takes a bit address, so byte 0x30 is 0x30 * 8.
  n->Page(0)->SetOctet(0x30 * 8, 0x4A);
  EXPECT_EQ(n->LireTexte("30"), "4A");  // no variable there: the default variable
  // The Mode byte is 0 and shows as the label of key "00" in @Modes.
  EXPECT_EQ(n->LireAffichage("Mode"), "Arret");
  n->Page(0)->SetOctet(0x21 * 8, 1);
  EXPECT_EQ(n->LireTexte("Marche"), "001");
  EXPECT_EQ(n->LireAffichage("Marche"), "En marche");  // the list key may omit the padding
  EXPECT_THROW(n->LireTexte("Inconnue"), EVariableAbsent);
  // The -W flag forbids the write even on a readable page. Seuil, on the R+W page, accepts it and
  // marks the node modified.
  EXPECT_THROW(n->EcrireTexte("Vitesse", "12"), EEcritureInterdite);
  n->EcrireTexte("Seuil", "200");
  EXPECT_TRUE(n->Modifie);
  EXPECT_EQ(n->Hints().Values("Vitesse"), "Vitesse de la cabine");
}

TEST_F(Definitions, MissingOrUnknownDefinitionsLeaveAnEmptyNodeAndAMessage) {
  Ecrire("vide.kqd", "; nothing here\n");
  Identifier({"ABS=absent.kqd", "VIDE=vide.kqd"});
  struct Cas {
    const char* nom;
    std::string message;
  } cas[] = {
      {"INCONNU", "L'identification \"INCONNU\" n'est pas reconnue !"},
      {"ABS", "Le fichier " + dossier + "absent.kqd n'existe pas !"},
      {"VIDE", "Format du fichier \"" + dossier + "vide.kqd\" incorrect"},
  };
  // Errors are cleared per case, so each failure must give exactly one message and a node without
  // variables.
  for (const Cas& c : cas) {
    racine->Erreurs.Clear();
    TNoeud* n = Creer(c.nom);
    EXPECT_EQ(n->NbVariables(), 0);
    ASSERT_EQ(racine->Erreurs.Count(), 1) << c.nom;
    EXPECT_EQ(racine->Erreurs[0], c.message);
    EXPECT_THROW(n->LireTexte("Vitesse"), EVariableAbsent);
  }
}

// "ABC1 V2" takes the longer prefix ABC1 before ABC. The file named abc.kqd is found though it was
// written as ABC.KQD.
TEST_F(Definitions, LongestPrefixFirstAndNamesInAnyCase) {
  Ecrire("ABC.KQD", "[Kalder]\nTexte=abc\n");
  Ecrire("abc1.kqd", "[Kalder]\nTexte=abc1\n");
  Identifier({"ABC=abc.kqd", "ABC1=abc1.kqd"});
  EXPECT_EQ(Creer("ABC1 V2")->Texte, "abc1");
  EXPECT_EQ(Creer("ABC V2")->Texte, "abc");
}

TEST_F(Definitions, IdentificationWordIsReadForSomeTypes) {
  Identifier({"ZRN=zrn.kqd"});
  Ecrire("zrn.kqd", "[Kalder]\n");
  // For type ZRN, creation queues one detection that sends "20F8C0". Its answer "3412" is stored
  // with its bytes swapped, as "1234".
  TNoeud* n = Creer("ZRN 1.0");
  EXPECT_EQ(racine->DetectionsEnCours(), 1);
  EXPECT_EQ(racine->Derniere(), Trame("20F8C0"));
  racine->Repondre(Trame("3412"));
  EXPECT_EQ(n->Identification, "1234");
  EXPECT_EQ(racine->DetectionsEnCours(), 0);
}

TEST_F(Definitions, ListingPadsByCharactersNotBytes) {
  Ecrire("module.kqd", kDefinition);
  Identifier({"MOD=module.kqd"});
  TNoeud* n = Creer("MOD");
  // "Marché" holds a multi-byte character, yet its column is padded to the same width as plain
  // text: 8, 12 and 30 characters, then base and bit count.
  n->Page(0)->SetOctet(0x20 * 8, 0x01);
  TStringList liste;
  n->Lister(liste, 0x20 * 8, 0x20 * 8, false);
  ASSERT_GE(liste.Count(), 1);
  EXPECT_EQ(liste[0], "0020    |Mode        |Marché                        |H8 ");
}

TEST_F(Definitions, ListingShowsVariablesFreeBytesAndBits) {
  Ecrire("module.kqd", kDefinition);
  Identifier({"MOD=module.kqd"});
  TNoeud* n = Creer("MOD");
  // 0x05 is 0101 over Relais' 4 bits. With the bits flag, each named bit gets its own line: Lampe
  // (bit 0) 1, Porte (bit 1) 0, Pompe (bit 3) 0. The unnamed bit 2 has no line. The free byte 012F
  // shows as "00" with no name.
  n->Page(1)->SetOctet(0x130 * 8, 0x05);
  TStringList liste;
  n->Lister(liste, 0x12F * 8, 0x130 * 8, true);
  std::vector<std::string> lignes(liste.begin(), liste.end());
  EXPECT_EQ(lignes, (std::vector<std::string>{
                        "012F    |            |00                            |H8 ",
                        "0130    |-Relais     |0101                          |B4 ",
                        "0130    | Lampe      |1                             |B1 ",
                        "0130.1  | Porte      |0                             |B1 ",
                        "0130.3  | Pompe      |0                             |B1 ",
                    }));
}
