/*
 * Checks the variable kinds of a node. It covers how a definition line becomes a place, width,
 * kind, rights and picture, how a variable's bits are read from and written to its page, and how
 * bytes become raw and display text. It also covers how typed text becomes bytes or is refused
 * with a message. Creer picks the class by the letter after the second comma, and VariableTest
 * gives each test a node with two pages and two value lists. A variable that falls inside a page
 * joins noeud.Variables when built and leaves it when deleted. Many tests leave their variables to
 * the node.
 */
#include "core/Variables.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <typeinfo>

#include "core/KalderExceptions.h"
#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Utils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Text.h"

namespace {

std::string Octets(std::initializer_list<int> octets) {
  std::string s;
  // Each int is cut to a char, so bytes such as 0xFF can be written as plain numbers.
  for (int o : octets) s += char(o);
  return s;
}

// Made from a definition line as the loader does, by its base letter.
TVariable* Creer(TNoeud* noeud, const std::string& ligne) {
  // The kind letter is the character after the second comma. In "0020=A,16,D(...)" the commas are
  // at 6 and 9, so the letter is 'D'. Any letter other than B, D, S or T builds a hexadecimal
  // variable.
  char base = ligne[ligne.find(',', ligne.find(',') + 1) + 1];
  switch (base) {
    case 'B': return new TVariableBinaire(noeud, ligne);
    case 'D': return new TVariableDecimal(noeud, ligne);
    case 'S': return new TVariableChaine(noeud, ligne);
    case 'T': return new TVariableTelephone(noeud, ligne);
    default: return new TVariableHexa(noeud, ligne);
  }
}

// Which exception a call raised ("" for none) and its message.
template <class F>
std::pair<std::string, std::string> Refus(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    // The dynamic type of the caught Exception and its message are returned, and two empty strings
    // are returned when f returns normally. Exceptions that do not derive from Exception reach the
    // test itself.
    return {typeid(e).name(), e.Message()};
  }
  return {};
}
template <class E>
std::string Nom() {
  // The name is compared with typeid of the caught object, so a subclass of E would not compare
  // equal.
  return typeid(E).name();
}

// A node with a writable page over bytes 0x20 to 0x2F and a read-only one
// over 0x30 and 0x31.
class VariableTest : public testing::Test {
protected:
  VariableTest() {
    // Page P covers bytes 0x20 to 0x2F with R and W, and page L covers 0x30 and 0x31 with R only.
    // ETATS and PORTES are the lists that "@" pictures refer to.
    noeud.Pages.push_back(new TPage(&noeud, "P", TexteVersAdresse("0020"), TexteVersAdresse("002F"), DROIT_R | DROIT_W));
    noeud.Pages.push_back(new TPage(&noeud, "L", TexteVersAdresse("0030"), TexteVersAdresse("0031"), DROIT_R));
    TListe* etats = noeud.Liste("ETATS");
    etats->Add("003=Marche");
    etats->Add("004=Arret");
    TListe* portes = noeud.Liste("PORTES");
    portes->Add("01=Fermé");
    portes->Add("02=Ouvert");
  }

  TPage* Page() { return noeud.Pages[0]; }

  TNoeud noeud{nullptr, nullptr, "TEST", 0};
};

TEST_F(VariableTest, DefinitionLineGivesPlaceNameWidthAndRights) {
  // "0020" gives bit 0x100, and 16 bits make 2 bytes. The picture "### km/h" leaves " km/h" as the
  // suffix with its blank. "-W" takes W away from the page's R|W, leaving DROIT_R.
  auto* v = new TVariableDecimal(&noeud, "0020=Vitesse,16,D(### km/h),-W");
  EXPECT_EQ(v->Page, Page());
  EXPECT_EQ(v->BitAdresse, 0x20 * 8);
  EXPECT_EQ(v->Nom(), "Vitesse");
  EXPECT_EQ(v->NbBits(), 16);
  EXPECT_EQ(v->NbOctets(), 2);
  EXPECT_EQ(v->Base(), 'D');
  EXPECT_EQ(v->Droits, DROIT_R);
  EXPECT_EQ(v->Suffixe, " km/h");
  // Construction registers the variable with the node, and the delete below unregisters it.
  EXPECT_EQ(noeud.Variables, std::vector<TVariable*>{v});
  delete v;
  EXPECT_TRUE(noeud.Variables.empty());
}

// Every bad line throws from the constructor and leaves noeud.Variables empty. Line format: the
// line must have three or four fields, a picture must be closed, and a picture must hold '#'.
// Widths: 0 and negatives are refused, D takes at most 32 bits, and H, B and T are refused at 257.
// S and T need a whole number of bytes. B names must match the width in number.
TEST_F(VariableTest, BadLinesAreRefusedAndLeaveNoVariableBehind) {
  struct Cas {
    const char* ligne;
    std::string exception;
    const char* message;
  } cas[] = {
      {"0020=A,8", Nom<ECreationVariable>(), "Format de la ligne incorrect"},
      {"0020=A,8,D,R,W", Nom<ECreationVariable>(), "Format de la ligne incorrect"},
      {"0020=A,8,D(##", Nom<ECreationVariable>(), "Format de la ligne incorrect"},
      {"0020=A,8,D)##(", Nom<ECreationVariable>(), "Format de la ligne incorrect"},
      {"0020=A,8,D(abc)", Nom<ECreationVariable>(), "Format de la ligne incorrect"},
      {"0020=A,33,D", Nom<ECreationVariable>(), "Base erronée"},
      {"0100=A,257,H", Nom<ECreationVariable>(), "Base erronée"},
      {"0100=A,257,B", Nom<ECreationVariable>(), "Base erronée"},
      {"0100=A,257,T", Nom<ECreationVariable>(), "Base erronée"},
      {"0020=A,12,S", Nom<ECreationVariable>(), "Base erronée"},
      {"0020=A,3,B(X,Y)", Nom<ECreationVariable>(), "Nombre de bits erronés"},
      {"0020=A,huit,H", Nom<EConvertError>(), "'huit' n'est pas une valeur entière correcte"},
      {"0020=A,,D", Nom<EConvertError>(), "'' n'est pas une valeur entière correcte"},
      {"0020=A,0,D", Nom<ECreationVariable>(), "Base erronée"},
      {"0020=A,-8,H", Nom<ECreationVariable>(), "Base erronée"},
      {"ZZ=A,8,D", Nom<EConvertError>(), "'ZZ' n'est pas une valeur hexadécimale correcte"},
      {"0020.x=A,8,D", Nom<EConvertError>(), "'0020.x' n'est pas une valeur hexadécimale correcte"},
      {"0020=A,8,D(V)", Nom<ECreationVariable>(), "Format de la ligne incorrect"},
      {"0020=A,8,H(V)", Nom<ECreationVariable>(), "Format de la ligne incorrect"},
      {"0020=A,2,B(X,Y,Z)", Nom<ECreationVariable>(), "Nombre de bits erronés"},
      // Digits are packed from the high nibble: a width that is no whole
      // number of bytes would lose one.
      {"0020=A,12,T", Nom<ECreationVariable>(), "Base erronée"},
      {"0020=A,4,T", Nom<ECreationVariable>(), "Base erronée"},
      // Bits past the page's last byte.
      {"002F=A,16,D", Nom<EVariableSansPage>(), "002F"},
      {"002E.4=A,13,B", Nom<EVariableSansPage>(), "002E.4"},
  };
  // Page G gives room for the 257-bit cases, so they fail on their width rather than on their
  // place.
  noeud.Pages.push_back(new TPage(&noeud, "G", TexteVersAdresse("0100"), TexteVersAdresse("01FF"), DROIT_R));
  for (const Cas& c : cas) {
    // The message of a place error is the address text.
    auto refus = Refus([&] { Creer(&noeud, c.ligne); });
    EXPECT_EQ(refus.first, c.exception) << c.ligne;
    EXPECT_EQ(refus.second, c.message) << c.ligne;
    EXPECT_TRUE(noeud.Variables.empty()) << c.ligne;
  }
  // The last bits of a page still hold a variable that fits.
  EXPECT_EQ(Creer(&noeud, "002E.4=A,12,B")->Page, Page());
}

// Outside every page a variable is still built, but with no page, no rights and no entry in
// noeud.Variables. Its text shows "*****", and reading its bytes or writing text throws
// EVariableSansPage. A start bit of 0x2F*8 + 1 is already past the page P.
TEST_F(VariableTest, VariableOutsideEveryPageHasNoPage) {
  // The page range ends at bit 0 of its last byte.
  for (const char* ligne : {"0050=Loin,8,H", "002F.1=Bit,1,B", "0031.7=Bit,1,B"}) {
    std::unique_ptr<TVariable> v(Creer(&noeud, ligne));
    EXPECT_EQ(v->Page, nullptr) << ligne;
    EXPECT_EQ(v->Droits, 0) << ligne;
    EXPECT_TRUE(noeud.Variables.empty()) << ligne;
    EXPECT_EQ(v->GetTexte(), "*****");
    EXPECT_THROW(v->GetBuffer(), EVariableSansPage);
    EXPECT_THROW(v->SetTexte("1"), EVariableSansPage);
  }
}

TEST_F(VariableTest, BitsMoveAloneLeavingNeighboursAsTheyWere) {
  TVariable* v = Creer(&noeud, "0020.3=Q,4,H");
  // 0x58 is 0101 1000, so bits 3 to 6 read as 1011, which is 0xB.
  Page()->SetOctet(Page()->PremierBit, 0x58);  // 0101 1000: bits 3 to 6 are 1011
  EXPECT_EQ(v->GetBuffer(), Octets({0x0B}));
  EXPECT_EQ(v->GetTexte(), "B");
  EXPECT_FALSE(v->EstNulle());

  Page()->Edition[0] = char(0xFF);
  // Writing "0" over 0xFF clears only bits 3 to 6: 0xFF & ~0x78 = 0x87.
  v->SetTexte("0");
  EXPECT_EQ(Page()->Edition[0], char(0x87));
  // The low nibble 0x5, shifted left by 3, is 0x28, and 0x87 | 0x28 = 0xAF. Writes go to Edition,
  // leave Lecture as read, and mark the node modified.
  v->SetBuffer(Octets({0xF5}));  // only the low 4 bits are the variable's
  EXPECT_EQ(Page()->Edition[0], char(0xAF));
  EXPECT_EQ(Page()->Lecture[0], char(0x58));
  EXPECT_TRUE(noeud.Modifie);
}

TEST_F(VariableTest, RightsDecideReadingAndWriting) {
  // A variable in the read-only page L gets R alone. Writing it throws EEcritureInterdite with its
  // address text and leaves Modifie false. The "-R" variable hides its value: both texts show
  // "*****" and the buffer is empty.
  TVariable* lue = Creer(&noeud, "0030=Lue,8,H");
  TVariable* cachee = Creer(&noeud, "0021=Cachee,8,H,-R");
  TVariable* locale = Creer(&noeud, "0022=Locale,8,H,-MR-MW");
  EXPECT_EQ(cachee->GetTexte(), "*****");
  EXPECT_EQ(cachee->GetAffichage(), "*****");
  EXPECT_EQ(cachee->GetBuffer(), "");
  EXPECT_EQ(Refus([&] { lue->SetTexte("12"); }), std::make_pair(Nom<EEcritureInterdite>(), std::string("0030")));
  EXPECT_FALSE(noeud.Modifie);

  EXPECT_TRUE(locale->Lisible() && locale->Modifiable());
  // With DRAPEAU_MODEM set, the variable without MR and MW can neither be read nor changed, yet
  // ModifiableLouM still holds for it.
  noeud.Drapeaux = DRAPEAU_MODEM;
  EXPECT_FALSE(locale->Lisible() || locale->Modifiable());
  EXPECT_TRUE(locale->ModifiableLouM());
  EXPECT_EQ(locale->GetTexte(), "*****");
}

TEST_F(VariableTest, RefusedTextChangesNothing) {
  struct Cas {
    const char* ligne;
    const char* texte;
  } cas[] = {
      {"0020=D,8,D", "256"},           {"0020=D,8,D", "abc"},        {"0020=H,8,H", "xyz"},
      {"0020=S,16,S", "ABC"},          {"0020=T,16,T", "12345"},     {"0020=B,2,B(Porte,Pompe)", "po"},
  };
  for (const Cas& c : cas) {
    TVariable* v = Creer(&noeud, c.ligne);
    // Edition is copied before the attempt, so any byte changed by a refused text would show.
    std::string avant = Page()->Edition;
    EXPECT_ANY_THROW(v->SetTexte(c.texte)) << c.ligne << " " << c.texte;
    EXPECT_FALSE(noeud.Modifie) << c.ligne << " " << c.texte;
    EXPECT_EQ(Page()->Edition, avant);
  }
}

TEST_F(VariableTest, ARefusedDecimalQuotesWhatWasTyped) {
  TVariable* v = Creer(&noeud, "0020=A,16,D(.##%)");
  try {
    v->SetTexte("xyz");
    ADD_FAILURE() << "accepted";
  } catch (const std::exception& e) {
    // Not "xyz00"; and the field takes decimals, so no "entière".
    EXPECT_EQ(std::string(e.what()),
              "'xyz' n'est pas une valeur décimale correcte (le séparateur décimal est le point)");
  }
}

// AdresseDisponible returning false for every address leaves the display text empty, while
// GetTexte still reads the byte.
class NoeudSansAdresses : public TNoeud {
public:
  using TNoeud::TNoeud;
  bool AdresseDisponible(int32_t) override { return false; }
};

TEST(Variable, DisplayIsEmptyWhereTheNodeServesNothing) {
  NoeudSansAdresses noeud(nullptr, nullptr, "TEST", 0);
  noeud.Pages.push_back(new TPage(&noeud, "P", 0, 8, DROIT_R));
  TVariable* v = new TVariableHexa(&noeud, "0000=A,8,H");
  EXPECT_EQ(v->GetAffichage(), "");
  EXPECT_EQ(v->GetTexte(), "00");
}

TEST_F(VariableTest, DefaultVariableFollowsTheAddressAskedFor) {
  // The node's default variable starts with no page and two digits. SetBitAdresse makes it take
  // its page and rights from the page holding that address. "5a" is accepted in lower case and
  // written as 0x5A.
  TVariableParDefaut* v = noeud.VariableParDefaut;
  EXPECT_EQ(v->Page, nullptr);
  EXPECT_EQ(v->NbChiffres, 2);
  Page()->SetOctet(TexteVersAdresse("21"), 0xA5);
  v->SetBitAdresse(TexteVersAdresse("21"));
  EXPECT_EQ(v->Page, Page());
  EXPECT_EQ(v->Droits, DROIT_R | DROIT_W);
  EXPECT_EQ(v->GetTexte(), "A5");
  v->SetTexte("5a");
  EXPECT_EQ(Page()->GetOctet(TexteVersAdresse("21")), 0x5A);
  EXPECT_TRUE(noeud.Variables.empty());  // never one of the defined variables

  // Bit 0x2F*8+3 is past bit 0 of the page's last byte, so no page is found and the text shows
  // "*****".
  v->SetBitAdresse(TexteVersAdresse("2F.3"));
  EXPECT_EQ(v->Page, nullptr);
  EXPECT_EQ(v->GetTexte(), "*****");
}

TEST_F(VariableTest, DecimalPictures) {
  struct Cas {
    const char* ligne;
    const char* prefixe;
    const char* suffixe;
    bool signe;
    int entiers, decimales;
  } cas[] = {
      {"0020=A,16,D(V -##.# bar)", "V", " bar", true, 2, 1},
      {"0020=A,8,D", "", "", false, 3, 0},
      {"0020=A,16,D", "", "", false, 5, 0},
      {"0020=A,32,D", "", "", false, 10, 0},
      {"0020=A,16,D(.##%)", "", "%", false, 1, 2},
      {"0020=A,16,D(@ETATS)", "", "", false, 5, 0},
  };
  for (const Cas& c : cas) {
    auto* v = static_cast<TVariableDecimal*>(Creer(&noeud, c.ligne));
    EXPECT_EQ(v->Prefixe, c.prefixe) << c.ligne;
    EXPECT_EQ(v->Suffixe, c.suffixe) << c.ligne;
    EXPECT_EQ(v->Signe, c.signe) << c.ligne;
    EXPECT_EQ(v->NbEntiers, c.entiers) << c.ligne;
    EXPECT_EQ(v->NbDecimales, c.decimales) << c.ligne;
  }
  // The variable points at the node's own ETATS list, not at a copy.
  EXPECT_EQ(static_cast<TVariableDecimal*>(Creer(&noeud, "0020=A,8,D(@ETATS)"))->Liste, noeud.Liste("ETATS"));
}

// Bytes to the raw text and the display text, every kind.
TEST_F(VariableTest, BytesToText) {
  struct Cas {
    const char* ligne;
    std::string octets;
    const char* texte;
    const char* affichage;
  } cas[] = {
      {"0020=A,16,D(V -##.# bar)", Octets({0x2D, 0x00}), "04.5", "V04.5 bar"},
      {"0020=A,16,D(V -##.# bar)", Octets({0xFF, 0xFF}), "-00.1", "V-00.1 bar"},
      {"0020=A,16,D(##.#)", Octets({0xD2, 0x04}), "123.4", "123.4"},  // never cut
      {"0020=A,8,D", Octets({0xFF}), "255", "255"},
      {"0020=A,8,D(-###)", Octets({0x80}), "-128", "-128"},
      {"0020=A,4,D", Octets({0xF5}), "05", "05"},
      {"0020=A,12,D(-####)", Octets({0xFF, 0x0F}), "-0001", "-0001"},
      {"0020=A,32,D", Octets({0xFF, 0xFF, 0xFF, 0xFF}), "4294967295", "4294967295"},
      {"0020=A,32,D(-#)", Octets({0x00, 0x00, 0x00, 0x80}), "-2147483648", "-2147483648"},
      {"0020=A,16,D(-##.#)", Octets({0x00, 0x80}), "-3276.8", "-3276.8"},
      {"0020=A,8,D(-.##)", Octets({0xFF}), "-0.01", "-0.01"},
      {"0020=A,1,D(-#)", Octets({0x01}), "-1", "-1"},
      {"0020=A,20,D", Octets({0xFF, 0xFF, 0xFF}), "1048575", "1048575"},  // bits above masked
      {"0020=A,20,D(-#######)", Octets({0x00, 0x00, 0x08}), "-0524288", "-0524288"},
      {"0020=A,8,D(@ETATS)", Octets({0x03}), "003", "Marche"},
      {"0020=A,8,D(@ETATS)", Octets({0x07}), "007", "007"},
      {"0020=A,12,H", Octets({0x34, 0xF2}), "234", "234"},
      {"0020=A,20,H", Octets({0x45, 0x23, 0xF1}), "12345", "12345"},
      {"0020=A,16,H(##-##)", Octets({0x34, 0x12}), "1234", "12-34"},
      {"0020=A,8,H(Ox####)", Octets({0xAB}), "00AB", "Ox00AB"},
      // Digits beyond the picture are shown while they are not 0.
      {"0020=A,16,H(##)", Octets({0x34, 0x00}), "34", "34"},
      {"0020=A,16,H(##)", Octets({0x34, 0x12}), "1234", "1234"},
      {"0020=A,16,H(#-#)", Octets({0x34, 0x12}), "1234", "123-4"},
      {"0020=A,8,H(@PORTES)", Octets({0x01}), "01", "Fermé"},
      {"0020=A,8,H(@PORTES)", Octets({0x03}), "03", "03"},
      {"0020=A,4,B(Marche,,Defaut,Porte)", Octets({0x09}), "1001", "Marche Porte"},
      {"0020=A,4,B(Marche,,Defaut,Porte)", Octets({0xF4}), "0100", "Bit2"},
      {"0020=A,4,B(Marche,,Defaut,Porte)", Octets({0x00}), "0000", ""},
      {"0020=A,12,B", Octets({0x01, 0xF8}), "100000000001", "Bit11 Bit0"},
      {"0020=A,32,S", Octets({0x41, 0x00, 0x42, 0x00}), "AB", "AB"},
      {"0020=A,16,S", Octets({0xE9, 0x00}), "é", "é"},
      {"0020=A,32,T", Octets({0x01, 0x23, 0x45, 0xFF}), "012345", "012345"},
      {"0020=A,32,T", Octets({0x01, 0x23, 0x45, 0x6F}), "0123456", "0123456"},
      // The filler is no digit: a cleared number is empty, a one-digit one that digit.
      {"0020=A,32,T", Octets({0xFF, 0xFF, 0xFF, 0xFF}), "", ""},
      {"0020=A,32,T", Octets({0x5F, 0xFF, 0xFF, 0xFF}), "5", "5"},
      {"0020=A,32,T(################)", Octets({0x12, 0xFF, 0xFF, 0xFF}), "12", "12"},
      {"0020=A,32,T", Octets({0x1F, 0x2F, 0xFF, 0xFF}), "1F2", "1F2"},
      // Digits beyond the picture are shown unless they are filler.
      {"0020=A,32,T(######)", Octets({0x01, 0x23, 0xFF, 0xFF}), "0123", "0123"},
      {"0020=A,32,T(####)", Octets({0x01, 0x23, 0x45, 0x67}), "01234567", "01234567"},
      {"0020=A,32,T(####)", Octets({0x01, 0x23, 0x4F, 0xFF}), "01234", "01234"},
  };
  for (const Cas& c : cas) {
    TVariable* v = Creer(&noeud, c.ligne);
    // The raw text has no prefix, suffix, picture characters or list label; the display has them.
    EXPECT_EQ(v->BufferVersTexte(c.octets), c.texte) << c.ligne;
    EXPECT_EQ(v->BufferVersAffichage(c.octets), c.affichage) << c.ligne;
  }
}

TEST_F(VariableTest, ShortBuffersAreRefused) {
  // A buffer shorter than NbOctets makes the display throw EErreurBuffer with the address text,
  // for the D, H, T and B kinds.
  for (const char* ligne : {"0020=A,16,D", "0020=A,9,H", "0020=A,16,T", "0020=A,9,B"}) {
    TVariable* v = Creer(&noeud, ligne);
    EXPECT_EQ(Refus([&] { v->BufferVersAffichage(Octets({0x01})); }),
              std::make_pair(Nom<EErreurBuffer>(), std::string("0020")))
        << ligne;
  }
  // A bit field's raw text counts missing bytes as zero.
  EXPECT_EQ(Creer(&noeud, "0020=A,9,B")->BufferVersTexte(""), "000000000");
}

// Entered text to bytes, every kind; an empty expectation means refused.
TEST_F(VariableTest, TextToBytes) {
  // EErreurValeur means the number is valid but cannot be stored or is out of range. EConvertError
  // means the text is no number of the field's kind. For "V -##.# bar", "4.50 bar" gives 45 =
  // 0x2D, "5" gives 50 = 0x32 and "-.5" gives -5 = 0xFFFB. "3276.8" would be 32768, one past the
  // 16-bit signed maximum. The prefix and suffix may be typed in any case, but a partial suffix
  // such as "r" is not accepted.
  const std::string refuse = Nom<EErreurValeur>(), conversion = Nom<EConvertError>();
  // H reads digits in either case, must fit the width ("F234" on 12 bits is refused) and reads a
  // list label before digits. T accepts digits A–F, drops blanks and the characters ".-/()", and
  // fills the unused nibbles with F, so "123" on 16 bits gives 0x12 0x3F. S writes Windows-1252
  // bytes padded with 0, so "€" gives 0x80, and text that is not valid UTF-8 is refused.
  struct Cas {
    const char* ligne;
    // B accepts binary digits (leading zeros beyond the width allowed) or space-separated bit
    // names. Names match in any case, may be a unique start of one name, may span several words,
    // and may be written as BitN. A whole name wins over a longer name it begins, and a name held
    // by two bits is refused. A 1-bit field with no names is named after the variable.
    std::string texte;
    std::string octets;
    // The exception defaults to empty, so a row with three values is expected to be taken.
    std::string exception = {};
  } cas[] = {
      {"0020=A,16,D(V -##.# bar)", "4.50 bar", Octets({0x2D, 0x00})},
      {"0020=A,16,D(V -##.# bar)", "4.56 bar", "", refuse},
      {"0020=A,16,D(V -##.# bar)", "5", Octets({0x32, 0x00})},
      {"0020=A,16,D(V -##.# bar)", "V04.5 bar", Octets({0x2D, 0x00})},  // as displayed
      {"0020=A,16,D(V -##.# bar)", "v 4.5BAR", Octets({0x2D, 0x00})},
      {"0020=A,16,D(V -##.# bar)", "-.5", Octets({0xFB, 0xFF})},
      {"0020=A,16,D(V -##.# bar)", "-3276.8", Octets({0x00, 0x80})},
      {"0020=A,16,D(V -##.# bar)", "3276.8", "", refuse},
      {"0020=A,16,D(V -##.# bar)", "12r", "", conversion},  // not the whole suffix
      {"0020=A,16,D(V -##.# bar)", "bar", "", conversion},
      {"0020=A,16,D(V -##.# bar)", "  ", "", refuse},
      // A fraction is padded to the picture's digits, and only digits are read.
      {"0020=A,16,D(V -##.# bar)", "4.5e3", "", conversion},
      {"0020=A,16,D(V -##.# bar)", "4.5.6", "", conversion},
      {"0020=A,16,D(V -##.# bar)", "4,5", "", conversion},  // the decimal mark is a point
      {"0020=A,16,D(V -##.# bar)", "-", "", conversion},
      {"0020=A,16,D(V -##.# bar)", ".", "", conversion},
      {"0020=A,16,D(V -##.# bar)", "-.", "", conversion},
      {"0020=A,16,D(V -##.# bar)", "-0.00", Octets({0x00, 0x00})},
      {"0020=A,16,D(V -##.# bar)", "-0.05", "", refuse},
      {"0020=A,16,D(V -##.# bar)", "V-4.5", Octets({0xD3, 0xFF})},
      {"0020=A,16,D(.##)", ".5", Octets({0x32, 0x00})},
      {"0020=A,8,D", "255", Octets({0xFF})},
      {"0020=A,8,D", "256", "", refuse},
      {"0020=A,8,D", "-1", "", refuse},
      {"0020=A,8,D", "1x", "", conversion},
      {"0020=A,8,D", " +12 ", Octets({0x0C})},
      {"0020=A,8,D", "1 2", "", conversion},
      {"0020=A,4,D", "15", Octets({0x0F})},
      {"0020=A,4,D", "16", "", refuse},
      {"0020=A,12,D(-####)", "-2048", Octets({0x00, 0xF8})},
      {"0020=A,12,D(-####)", "2048", "", refuse},
      {"0020=A,20,D(-#######)", "-524288", Octets({0x00, 0x00, 0xF8})},
      {"0020=A,20,D(-#######)", "524287", Octets({0xFF, 0xFF, 0x07})},
      {"0020=A,20,D(-#######)", "524288", "", refuse},
      {"0020=A,8,D(-###)", "-128", Octets({0x80})},
      {"0020=A,8,D(-###)", "128", "", refuse},
      {"0020=A,32,D", "4294967295", Octets({0xFF, 0xFF, 0xFF, 0xFF})},
      {"0020=A,32,D", "4294967296", "", refuse},  // never wrapped to 0
      {"0020=A,32,D", "99999999999999999999", "", refuse},
      {"0020=A,32,D(-#)", "-2147483648", Octets({0x00, 0x00, 0x00, 0x80})},
      {"0020=A,32,D(-#)", "2147483648", "", refuse},
      {"0020=A,8,D(@ETATS)", "marche", Octets({0x03})},
      {"0020=A,8,D(@ETATS)", "12", Octets({0x0C})},
      {"0020=A,8,D(@ETATS)", "ARRET", Octets({0x04})},
      {"0020=A,8,D(@ETATS)", "Inconnu", "", conversion},
      {"0020=A,12,H", "0x1G2", "", refuse},  // never the digits 012
      {"0020=A,12,H", "ABC", Octets({0xBC, 0x0A})},
      {"0020=A,12,H", "F234", "", refuse},  // the top digit would be lost
      {"0020=A,20,H", "FFFFF", Octets({0xFF, 0xFF, 0x0F})},
      {"0020=A,20,H", "100000", "", refuse},
      {"0020=A,4,H", "f", Octets({0x0F})},
      {"0020=A,4,H", "10", "", refuse},
      {"0020=A,16,H(##)", "1234", Octets({0x34, 0x12})},
      {"0020=A,8,H", "00ff", Octets({0xFF})},
      {"0020=A,8,H", "1FF", "", refuse},
      {"0020=A,8,H", "xyz", "", refuse},
      {"0020=A,8,H(@PORTES)", "Fermé", Octets({0x01})},  // a label, not the digits F and E
      {"0020=A,8,H(@PORTES)", " FERMÉ ", Octets({0x01})},
      {"0020=A,8,H(@PORTES)", "FE", Octets({0xFE})},
      {"0020=A,4,B(Marche,,Defaut,Porte)", "mar por", Octets({0x09})},
      {"0020=A,4,B(Marche,,Defaut,Porte)", " d ", Octets({0x02})},
      {"0020=A,4,B(Marche,,Defaut,Porte)", "BIT2  Porte", Octets({0x05})},
      {"0020=A,4,B(Marche,,Defaut,Porte)", "1010", Octets({0x0A})},
      {"0020=A,4,B(Marche,,Defaut,Porte)", "0001010", Octets({0x0A})},
      {"0020=A,4,B(Marche,,Defaut,Porte)", "11010", "", refuse},  // a fifth bit would be lost
      {"0020=A,4,B(Marche,,Defaut,Porte)", "", Octets({0x00})},
      {"0020=A,4,B(Marche,,Defaut,Porte)", "marche x", "", refuse},
      {"0020=A,2,B(Porte,Pompe)", "po", "", refuse},  // begins both
      {"0020=A,2,B(Porte,Portes)", "porte", Octets({0x02})},  // a whole name wins
      {"0020=A,2,B(Porte,Porte)", "Porte Porte", "", refuse},  // which bit is meant?
      {"0020=A,12,B", "100000000001", Octets({0x01, 0x08})},
      {"0020=A,12,B", "1000000000001", "", refuse},
      {"0020=A,1,B", "alarme", "", refuse},
      {"0020=Alarme,1,B", "alarme", Octets({0x01})},
      {"0020=A,10,B", "Bit9", Octets({0x00, 0x02})},
      // Names of several words, as the display lists them.
      {"0020=A,4,B(Double acces,Gong,,Synthese vocale)", "Double acces Bit1 Synthese vocale", Octets({0x0B})},
      {"0020=A,4,B(Double acces,Double,,Porte)", "double acces DOUBLE", Octets({0x0C})},
      {"0020=A,4,B(Double acces,Gong,,Porte)", "Double", Octets({0x08})},  // the start of one name
      {"0020=A,4,B(Double acces,Gong,,Porte)", "Double Gong acces", "", refuse},
      {"0020=A,32,S", "AB", Octets({0x41, 0x42, 0x00, 0x00})},
      {"0020=A,32,S", "ABCDE", "", refuse},
      {"0020=A,8,S", "é", Octets({0xE9})},
      {"0020=A,16,S", "", Octets({0x00, 0x00})},
      {"0020=A,16,S", "€", Octets({0x80, 0x00})},
      {"0020=A,16,S", "\xE2\x82", "", refuse},  // not UTF-8: never written as garbage
      {"0020=A,32,T", "01 23 45", Octets({0x01, 0x23, 0x45, 0xFF})},
      {"0020=A,32,T", "0123456", Octets({0x01, 0x23, 0x45, 0x6F})},
      {"0020=A,32,T", "01234567", Octets({0x01, 0x23, 0x45, 0x67})},
      {"0020=A,32,T", "012345678", "", refuse},
      {"0020=A,16,T", "123", Octets({0x12, 0x3F})},
      {"0020=A,16,T", "1234", Octets({0x12, 0x34})},
      {"0020=A,16,T", "12345", "", refuse},
      {"0020=A,32,T", "abc;rm", "", refuse},  // never dialled as ABC
      {"0020=A,32,T", "+33 1", "", refuse},
      {"0020=A,32,T", "0123#", "", refuse},
      {"0020=A,32,T", "(01) 23.4-5/6", Octets({0x01, 0x23, 0x45, 0x6F})},
      {"0020=A,32,T", "abc", Octets({0xAB, 0xCF, 0xFF, 0xFF})},
      {"0020=A,32,T", "", Octets({0xFF, 0xFF, 0xFF, 0xFF})},
  };
  for (const Cas& c : cas) {
    TVariable* v = Creer(&noeud, c.ligne);
    std::string octets;
    // octets stays empty when the conversion throws, so a refused row also checks that nothing
    // came back.
    auto refus = Refus([&] { octets = v->TexteVersBuffer(c.texte); });
    EXPECT_EQ(refus.first, c.exception) << c.ligne << " [" << c.texte << "]";
    EXPECT_EQ(octets, c.octets) << c.ligne << " [" << c.texte << "]";
    // The box the user reads names what was typed, and why it was refused.
    if (refus.first == refuse && !Trim(c.texte).empty()) {
      EXPECT_TRUE(refus.second.starts_with("'" + Trim(c.texte) + "'")) << refus.second;
      EXPECT_GT(refus.second.size(), Trim(c.texte).size() + 2) << refus.second;
    }
  }
}

// What the box says for each kind's refusals: the value, and the limits or
// the reason.
TEST_F(VariableTest, RefusalsSayWhatIsWrong) {
  struct Cas {
    const char* ligne;
    std::string texte, message;
  } cas[] = {
      {"0020=NbNiveaux,8,D", "999", "'999' n'est pas compris entre 0 et 255"},
      {"0020=A,8,D", "-1", "'-1' n'est pas compris entre 0 et 255"},
      {"0020=A,16,D(V -##.# bar)", "3276.8", "'3276.8' n'est pas compris entre -3276.8 et 3276.7"},
      {"0020=A,8,D(.##)", "2.56", "'2.56' n'est pas compris entre 0.00 et 2.55"},
      {"0020=A,32,D", "99999999999999999999", "'99999999999999999999' n'est pas compris entre 0 et 4294967295"},
      {"0020=A,8,D", "  ", "Aucune valeur saisie"},
      {"0020=A,12,H", "F234", "'F234' n'est pas compris entre 0 et FFF"},
      {"0020=A,6,H", "40", "'40' n'est pas compris entre 0 et 3F"},
      {"0020=A,8,H", "xyz", "'xyz' : « x » n'est pas un chiffre hexadécimal (0 à 9, A à F)"},
      {"0020=A,16,H(##-##)", " - ", "'-' n'est pas une valeur hexadécimale correcte"},
      {"0020=A,4,B(Marche,,Defaut,Porte)", "11010", "'11010' : la valeur n'a que 4 bits"},
      {"0020=A,4,B(Marche,,Defaut,Porte)", "marche x", "'marche x' : « x » ne nomme aucun bit de la valeur"},
      {"0020=A,2,B(Porte,Pompe)", "po", "'po' : « po » peut nommer plusieurs bits de la valeur"},
      {"0020=A,32,S", "ABCDE", "'ABCDE' : 4 caractères au plus"},
      {"0020=A,16,S", "\xE2\x82", "'\xE2\x82' : un caractère ne peut pas être écrit dans l'appareil"},
      {"0020=A,32,T", "012345678", "'012345678' : 8 chiffres au plus"},
      {"0020=A,32,T", "0123#",
       "'0123#' : un numéro de téléphone ne comprend que des chiffres (et \" .-/()\" pour les grouper)"},
  };
  for (const Cas& c : cas) {
    // Each variable is deleted at the end of its row, so noeud.Variables does not grow across
    // rows.
    std::unique_ptr<TVariable> v(Creer(&noeud, c.ligne));
    EXPECT_EQ(Refus([&] { v->TexteVersBuffer(c.texte); }), std::make_pair(Nom<EErreurValeur>(), c.message))
        << c.ligne << " [" << c.texte << "]";
  }
}

// What a refusal says is true of the field: "-0" is 0 even where no sign
// is allowed; a field with decimals that is given no number says that the
// point separates the decimals (it takes decimals: it does not ask for a
// whole number); a whole-number field keeps saying it wants one.
TEST_F(VariableTest, ANumberRefusedIsToldWhatTheFieldTakes) {
  // Fields with decimals end their conversion message with the note on the decimal point, and
  // whole-number fields with "entière". This holds even when the text, such as "12,5", uses a
  // comma.
  const std::string point = "n'est pas une valeur décimale correcte (le séparateur décimal est le point)";
  const std::string entiere = "n'est pas une valeur entière correcte";
  struct Cas {
    const char* ligne;
    std::string texte;
    std::string octets = {};                 // when taken
    std::string exception = {}, message = {};  // when refused
  } cas[] = {
      {"0020=A,8,D", "-0", Octets({0x00})},
      {"0020=A,8,D", " -0 ", Octets({0x00})},
      {"0020=A,8,D", "+0", Octets({0x00})},
      {"0020=A,16,D(###.# s)", "-0", Octets({0x00, 0x00})},
      {"0020=A,16,D(###.# s)", "-0.0 s", Octets({0x00, 0x00})},
      {"0020=A,8,D", "-1", "", Nom<EErreurValeur>(), "'-1' n'est pas compris entre 0 et 255"},
      {"0020=A,16,D(###.# s)", "-0.1", "", Nom<EErreurValeur>(), "'-0.1' n'est pas compris entre 0.0 et 6553.5"},
      {"0020=TempsPorte,16,D(###.# s)", "12,5", "", Nom<EConvertError>(), "'12,5' " + point},
      {"0020=TempsPorte,16,D(###.# s)", "- 5", "", Nom<EConvertError>(), "'- 5' " + point},
      {"0020=TempsPorte,16,D(###.# s)", "5-", "", Nom<EConvertError>(), "'5-' " + point},
      {"0020=TempsPorte,16,D(###.# s)", " s", "", Nom<EConvertError>(), "'s' " + point},
      {"0020=A,16,D(-##.#)", "- 5", "", Nom<EConvertError>(), "'- 5' " + point},
      {"0020=A,8,D(## niv.)", "12,5", "", Nom<EConvertError>(), "'12,5' " + entiere},
      {"0020=A,8,D", "- 5", "", Nom<EConvertError>(), "'- 5' " + entiere},
      {"0020=A,8,D", "5-", "", Nom<EConvertError>(), "'5-' " + entiere},
  };
  for (const Cas& c : cas) {
    std::unique_ptr<TVariable> v(Creer(&noeud, c.ligne));
    std::string octets;
    EXPECT_EQ(Refus([&] { octets = v->TexteVersBuffer(c.texte); }), std::make_pair(c.exception, c.message))
        << c.ligne << " [" << c.texte << "]";
    EXPECT_EQ(octets, c.octets) << c.ligne << " [" << c.texte << "]";
  }
}

// A text is written with its blanks, and its length is that of the text as
// typed: a refusal names it whole.
TEST_F(VariableTest, ATextKeepsItsBlanksAndIsCountedWithThem) {
  struct Cas {
    std::string texte;
    std::string octets = {}, message = {};
  } cas[] = {
      {"  AB", Octets({0x20, 0x20, 0x41, 0x42})},
      {" AB ", Octets({0x20, 0x41, 0x42, 0x20})},
      {"    ", Octets({0x20, 0x20, 0x20, 0x20})},
      {"  AB ", "", "'  AB ' : 4 caractères au plus"},
      {" ABCD", "", "' ABCD' : 4 caractères au plus"},
  };
  for (const Cas& c : cas) {
    // A 32-bit S holds 4 characters. The blanks typed are stored and counted, so "  AB " is 5
    // characters and is refused with the text quoted untrimmed.
    std::unique_ptr<TVariable> v(Creer(&noeud, "0020=A,32,S"));
    std::string octets;
    auto refus = Refus([&] { octets = v->TexteVersBuffer(c.texte); });
    EXPECT_EQ(refus.second, c.message) << "[" << c.texte << "]";
    EXPECT_EQ(octets, c.octets) << "[" << c.texte << "]";
  }
}

// Each conversion writes the value typed, or refuses the text by name: a
// character that is no digit is never dropped, nor a decimal digit the
// picture has no place for.
TEST_F(VariableTest, EachConversionWritesTheValueTypedOrRefusesIt) {
  // In hex, a character other than blanks or tabs is accepted as a separator only when the picture
  // contains it. "1-2-3" is read as 123 = 0x0123 under "##-##", but "1-2" is refused for a plain
  // H. "Ferme" is not the label "Fermé", so it is read as hex and refused at 'r'. The step message
  // shows one unit of the last decimal: 0.1 for one decimal and 1 for none. A trailing F on a
  // telephone number is filler and stands for the number without it.
  const std::string pasHexa = "n'est pas un chiffre hexadécimal (0 à 9, A à F)";
  struct Cas {
    const char* ligne;
    std::string texte;
    std::string octets = {};   // when taken
    std::string message = {};  // when refused
  } cas[] = {
      // Hexadecimal: digits of either case, grouped by blanks or the picture's own characters.
      {"0020=A,16,H(##-##)", "12-34", Octets({0x34, 0x12})},
      {"0020=A,16,H(##-##)", "ab-Cd", Octets({0xCD, 0xAB})},
      {"0020=A,16,H(##-##)", " 12 34 ", Octets({0x34, 0x12})},
      {"0020=A,16,H(##-##)", "12\t34", Octets({0x34, 0x12})},
      {"0020=A,16,H(##-##)", "1-2-3", Octets({0x23, 0x01})},
      {"0020=A,32,H(## ## ## ##)", "5A 52 4B 01", Octets({0x01, 0x4B, 0x52, 0x5A})},
      {"0020=A,8,H(Ox####)", "Ox00AB", Octets({0xAB})},
      {"0020=A,16,H(##-##)", "1G2", "", "'1G2' : « G » " + pasHexa},
      {"0020=A,8,H", "G1", "", "'G1' : « G » " + pasHexa},
      {"0020=A,8,H", "0x12", "", "'0x12' : « x » " + pasHexa},
      {"0020=A,8,H", "12h", "", "'12h' : « h » " + pasHexa},
      {"0020=A,8,H", "1-2", "", "'1-2' : « - » " + pasHexa},  // not this picture's
      {"0020=A,8,H", "1é", "", "'1é' : « é » " + pasHexa},
      {"0020=A,8,H(@PORTES)", "Ferme", "", "'Ferme' : « r » " + pasHexa},  // no label: never FE
      {"0020=A,8,H", "--", "", "'--' : « - » " + pasHexa},
      // Decimal with decimals: zeros beyond the picture's decimals go, any other digit is refused.
      {"0020=A,16,D(###.# s)", "12.3", Octets({0x7B, 0x00})},
      {"0020=A,16,D(###.# s)", "12.30", Octets({0x7B, 0x00})},
      {"0020=A,16,D(###.# s)", "012.300 s", Octets({0x7B, 0x00})},
      {"0020=A,16,D(###.# s)", "12", Octets({0x78, 0x00})},
      {"0020=A,16,D(###.# s)", "12.34", "", "'12.34' : la valeur se règle par pas de 0.1"},
      {"0020=A,16,D(###.# s)", "12.301 s", "", "'12.301 s' : la valeur se règle par pas de 0.1"},
      {"0020=A,8,D(#.##)", "1.5", Octets({150})},
      {"0020=A,8,D(#.##)", "1.005", "", "'1.005' : la valeur se règle par pas de 0.01"},
      {"0020=A,16,D(-##.#)", "-0.05", "", "'-0.05' : la valeur se règle par pas de 0.1"},
      // Decimal without decimals: a whole number, zeros after the point allowed.
      {"0020=A,8,D(## niv.)", "7", Octets({7})},
      {"0020=A,8,D(## niv.)", "7.0", Octets({7})},
      {"0020=A,8,D(## niv.)", "7.", Octets({7})},
      {"0020=A,8,D(## niv.)", "7.5", "", "'7.5' : la valeur se règle par pas de 1"},
      {"0020=A,16,D(### h)", "1.5", "", "'1.5' : la valeur se règle par pas de 1"},
      {"0020=A,16,D(### h)", ".5 h", "", "'.5 h' : la valeur se règle par pas de 1"},
      // Telephone: what the display shows for a number, and its filler, both stand for it.
      {"0020=A,32,T", "5", Octets({0x5F, 0xFF, 0xFF, 0xFF})},
      {"0020=A,32,T", "5F", Octets({0x5F, 0xFF, 0xFF, 0xFF})},
      {"0020=A,32,T", "", Octets({0xFF, 0xFF, 0xFF, 0xFF})},
      {"0020=A,32,T", "FF", Octets({0xFF, 0xFF, 0xFF, 0xFF})},
      {"0020=A,32,T", "5G", "",
       "'5G' : un numéro de téléphone ne comprend que des chiffres (et \" .-/()\" pour les grouper)"},
  };
  for (const Cas& c : cas) {
    std::unique_ptr<TVariable> v(Creer(&noeud, c.ligne));
    std::string octets;
    auto refus = Refus([&] { octets = v->TexteVersBuffer(c.texte); });
    if (c.message.empty()) {
      EXPECT_EQ(refus.second, "") << c.ligne << " [" << c.texte << "]";
      EXPECT_EQ(octets, c.octets) << c.ligne << " [" << c.texte << "]";
    } else {
      // A taken row must raise nothing and give exactly the bytes listed. A refused row must raise
      // EErreurValeur with exactly the message listed.
      EXPECT_EQ(refus, std::make_pair(Nom<EErreurValeur>(), c.message)) << c.ligne << " [" << c.texte << "]";
    }
  }
}

// The grid's list editor takes a label of the list or a value one of its
// lines gives, as the variable reads it; anything else is refused by name.
TEST_F(VariableTest, AValueFromTheListIsALabelOrAValueOfTheList) {
  // ExigerValeurDeLaListe compares by value, so "3" and "003" both match the entry 003 of ETATS
  // and "2" matches 02 of PORTES. A valid number that no entry holds is refused as not in the
  // list. A text that is neither a label nor a number fails as a conversion. Without a list, any
  // value the variable takes is accepted.
  const std::string horsListe = "ne fait pas partie de la liste des valeurs";
  struct Cas {
    const char* ligne;
    std::string texte;
    std::string exception = {}, message = {};  // "" when taken
  } cas[] = {
      {"0020=A,8,D(@ETATS)", "Marche"},
      {"0020=A,8,D(@ETATS)", " arret "},
      {"0020=A,8,D(@ETATS)", "3"},
      {"0020=A,8,D(@ETATS)", "003"},
      {"0020=A,8,D(@ETATS)", "9", Nom<EErreurValeur>(), "'9' " + horsListe},
      {"0020=A,8,D(@ETATS)", "0", Nom<EErreurValeur>(), "'0' " + horsListe},
      {"0020=A,8,D(@ETATS)", "3.5", Nom<EErreurValeur>(), "'3.5' : la valeur se règle par pas de 1"},
      {"0020=A,8,D(@ETATS)", "Marche arriere", Nom<EConvertError>(),
       "'Marche arriere' n'est pas une valeur entière correcte"},
      {"0020=A,8,D(@ETATS)", "", Nom<EErreurValeur>(), "Aucune valeur saisie"},
      {"0020=A,8,H(@PORTES)", "fermé"},
      {"0020=A,8,H(@PORTES)", "2"},
      {"0020=A,8,H(@PORTES)", "03", Nom<EErreurValeur>(), "'03' " + horsListe},
      // Without a list, any value the variable holds.
      {"0020=A,8,D", "9"},
  };
  for (const Cas& c : cas) {
    std::unique_ptr<TVariable> v(Creer(&noeud, c.ligne));
    EXPECT_EQ(Refus([&] { ExigerValeurDeLaListe(*v, c.texte); }), std::make_pair(c.exception, c.message))
        << c.ligne << " [" << c.texte << "]";
  }
}

// One bit takes "0" or "1" and nothing else: a text that is neither is
// refused, never read as a set bit.
TEST(TexteVersBit, ZeroOrOneAndNothingElse) {
  // The text is trimmed and must then be exactly "0" or "1". The message quotes the trimmed text,
  // so " 2 " is quoted as '2'.
  const std::string refuse = Nom<EErreurValeur>();
  struct Cas {
    std::string texte;
    std::optional<bool> bit;  // none: refused with `message`
    std::string message;
  } cas[] = {
      {"0", false, ""},
      {"1", true, ""},
      {" 1 ", true, ""},
      {"\t0\r", false, ""},
      {"", {}, "Aucune valeur saisie"},
      {"   ", {}, "Aucune valeur saisie"},
      {"abc", {}, "'abc' : un bit ne vaut que 0 ou 1"},
      {"2", {}, "'2' : un bit ne vaut que 0 ou 1"},
      {" 2 ", {}, "'2' : un bit ne vaut que 0 ou 1"},
      {"01", {}, "'01' : un bit ne vaut que 0 ou 1"},
      {"10", {}, "'10' : un bit ne vaut que 0 ou 1"},
      {"1.0", {}, "'1.0' : un bit ne vaut que 0 ou 1"},
      {"-1", {}, "'-1' : un bit ne vaut que 0 ou 1"},
      {"+1", {}, "'+1' : un bit ne vaut que 0 ou 1"},
      {"1 0", {}, "'1 0' : un bit ne vaut que 0 ou 1"},
      {"O", {}, "'O' : un bit ne vaut que 0 ou 1"},
      {"oui", {}, "'oui' : un bit ne vaut que 0 ou 1"},
  };
  for (const Cas& c : cas) {
    bool bit = false;
    auto refus = Refus([&] { bit = TexteVersBit(c.texte); });
    if (c.bit) {
      EXPECT_EQ(refus.first, "") << "[" << c.texte << "] " << refus.second;
      EXPECT_EQ(bit, *c.bit) << "[" << c.texte << "]";
    } else {
      EXPECT_EQ(refus, std::make_pair(refuse, c.message)) << "[" << c.texte << "]";
    }
  }
}

// What a technician sees, typed back, must write the bits that were read.
TEST_F(VariableTest, ShownTextTypedBackGivesTheSameBits) {
  // Each line is filled with seven byte patterns, and both its raw text and its display text are
  // typed back. Every bit within NbBits must come out as it was read. Bits above the width are not
  // compared.
  const char* lignes[] = {
      "0020=A,8,D",          "0020=A,4,D",         "0020=A,16,D(V -##.# bar)", "0020=A,20,D(-#)",
      "0020=A,32,D",         "0020=A,32,D(-#.##)", "0020=A,8,D(@ETATS)",       "0020=A,12,H",
      "0020=A,16,H(##)",     "0020=A,20,H(##-##)", "0020=A,8,H(@PORTES)",      "0020=A,12,B(A,B,,,,,,,,,,C)",
      "0020=A,32,T(####)",   "0020=A,64,T",        "0020=A,32,S",
  };
  for (const char* ligne : lignes) {
    TVariable* v = Creer(&noeud, ligne);
    for (int motif : {0x00, 0x01, 0x03, 0x55, 0x80, 0x81, 0xFF}) {
      std::string octets(size_t(v->NbOctets()), char(motif));
      for (const std::string& texte : {v->BufferVersTexte(octets), v->BufferVersAffichage(octets)}) {
        std::string relus;
        EXPECT_NO_THROW(relus = v->TexteVersBuffer(texte)) << ligne << " [" << texte << "]";
        // relus stays empty when TexteVersBuffer threw, so the bit loop is skipped instead of
        // indexing past it.
        if (relus.size() != octets.size()) continue;
        for (int32_t bit = 0; bit < v->NbBits(); ++bit) {
          // Bit n of the value is bit n%8 of byte n/8, bytes in little-endian order.
          bool lu = (uint8_t(octets[size_t(bit / 8)]) >> (bit % 8)) & 1;
          bool ecrit = (uint8_t(relus[size_t(bit / 8)]) >> (bit % 8)) & 1;
          EXPECT_EQ(lu, ecrit) << ligne << " [" << texte << "] bit " << bit;
        }
      }
    }
    delete v;
  }
}

TEST_F(VariableTest, BitNamesFromTheDefinition) {
  auto* v = static_cast<TVariableBinaire*>(Creer(&noeud, "0020=A,4,B(Marche,,Defaut,Porte)"));
  // Noms is indexed by bit number, and the definition lists names from the top bit down, so
  // "Marche" is bit 3 and "Porte" is bit 0. An empty name becomes BitN. Nommes marks the bits that
  // got a name: bits 0, 1 and 3 give 0x0B.
  EXPECT_EQ(v->Noms.CommaText(), "Porte,Defaut,Bit2,Marche");
  EXPECT_EQ(v->Nommes.to_ulong(), 0x0Bu);
  auto* sans = static_cast<TVariableBinaire*>(Creer(&noeud, "0020=A,3,B"));
  EXPECT_EQ(sans->Noms.CommaText(), "Bit0,Bit1,Bit2");
  EXPECT_TRUE(sans->Nommes.none());
}

TEST_F(VariableTest, DefinitionLineWrittenBack) {
  // Each variable writes its own line back under its address key in section "Variables". The bit
  // address, picture and rights text come out exactly as given, whether the rights text narrows
  // the page ("-W") or widens a read-only one ("+W").
  TMemIniFile ini("");
  const char* lignes[] = {"0020=Vitesse,16,D(V -##.# bar),-W", "0021.3=Etat,8,D(@ETATS)", "0030=Hexa,8,H,+W"};
  for (const char* ligne : lignes) Creer(&noeud, ligne)->EcrireDefinition(ini);
  TStringList ecrites;
  ini.ReadSectionValues("Variables", ecrites);
  EXPECT_EQ(ecrites.Text(), std::string(lignes[0]) + "\n" + lignes[1] + "\n" + lignes[2] + "\n");
}

}  // namespace
