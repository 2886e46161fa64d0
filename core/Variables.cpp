#include "Variables.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/KalderExceptions.h"
#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Traductions.h"
#include "core/Utils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"

namespace {

const char* const kFormatIncorrect = "Format de la ligne incorrect";
const char* const kBaseErronee = "Base erronée";
const char* const kNonLisible = "*****";

bool ParModem(const TNoeud* noeud) { return noeud && (noeud->Drapeaux & DRAPEAU_MODEM); }

// The last page, in page order, whose [first, last] bit range holds the bit.
TPage* PageDe(const TNoeud* noeud, int32_t bit) {
  if (!noeud) return nullptr;
  for (auto it = noeud->Pages.rbegin(); it != noeud->Pages.rend(); ++it)
    if (bit >= (*it)->PremierBit && bit <= (*it)->DernierBit) return *it;
  return nullptr;
}

size_t Compter(const std::string& texte, char c) { return size_t(std::count(texte.begin(), texte.end(), c)); }

// What may group the digits of a telephone number.
constexpr std::string_view kSeparateursTelephone = " \t.-/()";
constexpr size_t npos = std::string_view::npos;

// A refused value: what was typed, and why, in the user's words.
enum TRefus {
  refVide = 160,
  refHorsLimites = 161,
  refTropDeBits = 162,
  refBitInconnu = 163,
  refBitAmbigu = 164,
  refTropDeCaracteres = 165,
  refCaractereImpossible = 166,
  refPasUnNumero = 167,
  refTropDeChiffres = 168,
  refPasUnBit = 169,
  refPasHexa = 170,
  refTropDeDecimales = 171,
  refHorsDeLaListe = 172,
  refPasUnDecimal = 173,
};
[[noreturn]] void Refuser(const std::string& texte, TRefus refus, const std::vector<FormatArg>& details = {}) {
  if (refus == refVide) throw EErreurValeur(MessageTraduit(refVide));
  // A text's blanks are characters it holds: it is named as typed, so that
  // the count of characters refused can be seen.
  const bool chaine = refus == refTropDeCaracteres || refus == refCaractereImpossible;
  std::vector<FormatArg> arguments{chaine ? texte : Trim(texte)};
  arguments.insert(arguments.end(), details.begin(), details.end());
  throw EErreurValeur(Format(MessageTraduit(refus), arguments));
}

// The character of a UTF-8 text that starts at byte i, whole.
std::string CaractereEn(const std::string& texte, size_t i) {
  size_t fin = i + 1;
  while (fin < texte.size() && (uint8_t(texte[fin]) & 0xC0) == 0x80) ++fin;
  return texte.substr(i, fin - i);
}

// The hexadecimal digits of a typed text, in upper case: digits of either
// case, grouped by the characters of `separateurs`. Any other character is
// refused (`refus`, naming the text, then that character): dropped, it
// would leave another value to write.
std::string ChiffresSaisis(const std::string& texte, std::string_view separateurs, TRefus refus) {
  std::string chiffres;
  for (size_t i = 0; i < texte.size(); ++i) {
    if (int v = ValeurHexaSansCasse(texte[i]); v >= 0) chiffres += ChiffreHexa(v);
    else if (separateurs.find(texte[i]) == npos) Refuser(texte, refus, {CaractereEn(texte, i)});
  }
  return chiffres;
}

// A number of the variable's width written with its decimals: -32768 with
// one decimal is "-3276.8".
std::string AvecDecimales(int64_t valeur, int decimales) {
  std::string chiffres = std::to_string(valeur < 0 ? -valeur : valeur);
  if (decimales > 0) {
    if (int(chiffres.size()) <= decimales) chiffres.insert(0, size_t(decimales + 1) - chiffres.size(), '0');
    chiffres.insert(chiffres.size() - size_t(decimales), ".");
  }
  return (valeur < 0 ? "-" : "") + chiffres;
}

// The largest value of that many bits, in hex.
std::string MaximumHexa(int32_t bits) {
  std::string chiffres(size_t(bits / 4), 'F');
  if (bits % 4) chiffres.insert(0, 1, "0137"[bits % 4]);
  return chiffres;
}

uint8_t Octet(const std::string& buffer, size_t i) { return i < buffer.size() ? uint8_t(buffer[i]) : 0; }

// The byte holding a variable's top bit keeps only the variable's bits.
uint8_t OctetMasque(const std::string& buffer, size_t i, int32_t nbOctets, int32_t nbBits) {
  uint8_t b = Octet(buffer, i);
  if (int32_t(i) == nbOctets - 1 && nbBits % 8 != 0) b &= uint8_t((1u << (nbBits % 8)) - 1);
  return b;
}

}  // namespace

// ---------------------------------------------------------------- TVariable

TVariable::TVariable(TNoeud* noeud, int32_t bitAdresse) : BitAdresse(bitAdresse), Noeud(noeud) {
  Placer(bitAdresse);
}

TVariable::TVariable(TNoeud* noeud) : BitAdresse(0), Noeud(noeud) {}

TVariable::~TVariable() {
  if (!Noeud) return;
  // Searched from the end: a node frees its variables last first.
  auto& liste = Noeud->Variables;
  auto it = std::find(liste.rbegin(), liste.rend(), this);
  if (it != liste.rend()) liste.erase(std::next(it).base());
}

void TVariable::Placer(int32_t bitAdresse) {
  BitAdresse = bitAdresse;
  Page = PageDe(Noeud, bitAdresse);
  Droits = Page ? Page->Droits : 0;
  if (Page) Noeud->Variables.push_back(this);
}

std::string TVariable::AdresseTexte() const { return AdresseVersTexte(BitAdresse); }

std::string TVariable::BufferVersTexte(const std::string& buffer) const {
  if (int32_t(buffer.size()) < NbOctets()) throw EErreurBuffer(AdresseTexte());
  return IntToHex(uint8_t(buffer[0]), 2);
}

std::string TVariable::BufferVersAffichage(const std::string& buffer) const { return BufferVersTexte(buffer); }

std::string TVariable::TexteVersBuffer(const std::string& texte) const {
  std::string t = Trim(texte);
  if (t.empty()) Refuser(texte, refVide);
  return std::string(1, char(HexToInt(t) & 0xFF));
}

bool TVariable::Lisible() const { return Droits & (ParModem(Noeud) ? DROIT_MR : DROIT_LR); }

bool TVariable::Modifiable() const { return Droits & (ParModem(Noeud) ? DROIT_MW : DROIT_LW); }

bool TVariable::ModifiableLouM() const { return Droits & (DROIT_LW | DROIT_MW); }

std::string TVariable::GetBuffer() const {
  if (!Page) throw EVariableSansPage(AdresseTexte());
  if (!Lisible()) return {};
  std::string buffer(size_t(NbOctets()), '\0');
  int32_t debut = BitAdresse - Page->PremierBit;
  for (int32_t i = 0; i < NbBits(); ++i) CopierBit(Page->Lecture, debut + i, buffer, i);
  return buffer;
}

void TVariable::SetBuffer(const std::string& buffer) {
  if (!Page) throw EVariableSansPage(AdresseTexte());
  if (!Modifiable()) throw EEcritureInterdite(AdresseTexte());
  Stocker(buffer);
}

void TVariable::SetTexte(const std::string& texte) {
  if (!Page) throw EVariableSansPage(AdresseTexte());
  if (!Modifiable()) throw EEcritureInterdite(AdresseTexte());
  Stocker(TexteVersBuffer(texte));
}

bool TVariable::Vaut(const std::string& texte) const {
  if (!Page) throw EVariableSansPage(AdresseTexte());
  std::string buffer = TexteVersBuffer(texte);
  if (int32_t(buffer.size()) < NbOctets()) throw EErreurBuffer(AdresseTexte());
  if (Noeud && !Noeud->AdresseDisponible(BitAdresse)) return false;
  // Compared as GetBuffer gives the bits: those of the variable, the rest 0
  // (and none at all when the variable cannot be read).
  std::string voulu(size_t(NbOctets()), '\0');
  for (int32_t i = 0; i < NbBits(); ++i) CopierBit(buffer, i, voulu, i);
  return voulu == GetBuffer();
}

void TVariable::Stocker(const std::string& buffer) {
  if (int32_t(buffer.size()) < NbOctets()) throw EErreurBuffer(AdresseTexte());
  // Only now that nothing can be refused: a refused value must not hold back
  // the polling of the device.
  if (Noeud) Noeud->Modifie = true;
  int32_t debut = BitAdresse - Page->PremierBit;
  for (int32_t i = 0; i < NbBits(); ++i) CopierBit(buffer, i, Page->Edition, debut + i);
}

std::string TVariable::GetTexte() const { return Lisible() ? BufferVersTexte(GetBuffer()) : kNonLisible; }

std::string TVariable::GetAffichage() const {
  if (!Lisible()) return kNonLisible;
  if (Noeud && !Noeud->AdresseDisponible(BitAdresse)) return {};
  return BufferVersAffichage(GetBuffer());
}

bool TVariable::EstNulle() const {
  std::string buffer = GetBuffer();
  return std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == 0; });
}

// ---------------------------------------------------------- TCustomVariable

TCustomVariable::TCustomVariable(TNoeud* noeud) : TVariable(noeud) {}

TCustomVariable::TCustomVariable(TNoeud* noeud, const std::string& ligne) : TVariable(noeud) {
  // The picture may hold commas (bit names), so it is set aside first.
  size_t ouvrante = ligne.find('(');
  size_t fermante = ligne.rfind(')');
  if (Compter(ligne, '(') != Compter(ligne, ')') ||
      (ouvrante != std::string::npos && ligne.find(')') < ouvrante))
    throw ECreationVariable(kFormatIncorrect);
  std::string reste = ligne;
  if (ouvrante != std::string::npos) {
    Image = ligne.substr(ouvrante + 1, fermante - ouvrante - 1);
    reste = ligne.substr(0, ouvrante) + ligne.substr(fermante + 1);
  }
  std::vector<std::string> champs;
  size_t debut = 0;
  for (;;) {
    size_t fin = reste.find_first_of("=,", debut);
    champs.push_back(Trim(reste.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut)));
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  if (champs.size() != 4 && champs.size() != 5) throw ECreationVariable(kFormatIncorrect);

  int32_t adresse = TexteVersAdresse(champs[0]);
  NomVariable = champs[1];
  Bits = StrToInt(champs[2]);
  if (!champs[3].empty()) BaseLettre = UpperCase(champs[3].substr(0, 1))[0];
  if (Bits < 1) throw ECreationVariable(kBaseErronee);

  Placer(adresse);
  if (champs.size() == 5) {
    DroitsTexte = champs[4];
    TexteVersDroits(DroitsTexte, Droits);
  }
  // Bits past the page's last byte would be read and written outside it.
  if (Page && !Page->Contient(BitAdresse, Bits)) throw EVariableSansPage(AdresseTexte());
}

void TCustomVariable::EcrireLigne(TMemIniFile& ini, const std::string& image) const {
  std::string valeur = NomVariable + "," + std::to_string(Bits) + "," + BaseLettre;
  if (!image.empty()) valeur += "(" + image + ")";
  std::string droits = DroitsVersTexte(Page ? Page->Droits : 0, Droits);
  if (!droits.empty()) valeur += "," + droits;
  ini.WriteString("Variables", AdresseTexte(), valeur);
}

// --------------------------------------------------------- TVariableDecimal

TVariableDecimal::TVariableDecimal(TNoeud* noeud, const std::string& ligne) : TCustomVariable(noeud, ligne) {
  BaseLettre = 'D';
  if (Bits > 32) throw ECreationVariable(kBaseErronee);
  std::string image = Image;
  if (!image.empty() && image[0] == '@') {
    if (Noeud) Liste = Noeud->Liste(Trim(image.substr(1)));
    image.clear();
  }
  if (image.empty()) image.assign(size_t(std::floor(std::log10(2.0) * Bits)) + 1, '#');

  size_t debut = image.find_first_of("#-.");
  if (debut == std::string::npos) throw ECreationVariable(kFormatIncorrect);
  Prefixe = Trim(image.substr(0, debut));
  size_t dernier = image.rfind('#');
  std::string milieu = image.substr(debut);
  if (dernier != std::string::npos) {
    Suffixe = image.substr(dernier + 1);
    milieu = image.substr(debut, dernier + 1 - debut);
  }
  Signe = milieu[0] == '-';
  size_t point = milieu.find('.');
  NbEntiers = std::max(1, int(Compter(milieu.substr(0, point), '#')));
  NbDecimales = point == std::string::npos ? 0 : int(Compter(milieu.substr(point + 1), '#'));
}

std::string TVariableDecimal::BufferVersTexte(const std::string& buffer) const {
  if (int32_t(buffer.size()) < NbOctets()) throw EErreurBuffer(AdresseTexte());
  uint32_t brut = 0;
  for (int i = 0; i < std::min(NbOctets(), 4); ++i) brut |= uint32_t(uint8_t(buffer[size_t(i)])) << (8 * i);
  int64_t valeur;
  if (Bits >= 32) {
    valeur = Signe ? int64_t(int32_t(brut)) : int64_t(brut);
  } else {
    uint32_t masque = (1u << Bits) - 1;
    valeur = brut & masque;
    if (Signe && (brut >> (Bits - 1)) & 1) valeur -= int64_t(1) << Bits;
  }
  std::string chiffres = std::to_string(valeur < 0 ? -valeur : valeur);
  if (int(chiffres.size()) < NbDecimales + 1) chiffres.insert(0, size_t(NbDecimales + 1) - chiffres.size(), '0');
  std::string entiers = chiffres.substr(0, chiffres.size() - size_t(NbDecimales));
  // Digits beyond the picture are still shown: a value cut short would lie.
  if (int(entiers.size()) < NbEntiers) entiers.insert(0, size_t(NbEntiers) - entiers.size(), '0');
  std::string texte = (valeur < 0 ? "-" : "") + entiers;
  if (NbDecimales > 0) texte += "." + chiffres.substr(chiffres.size() - size_t(NbDecimales));
  return texte;
}

std::string TVariableDecimal::BufferVersAffichage(const std::string& buffer) const {
  std::string texte = BufferVersTexte(buffer);
  if (Liste) {
    std::string libelle = Liste->Libelle(texte);
    // Lists are written "3=Marche" as often as "003=Marche": the value
    // without its padding zeros is tried too.
    if (libelle.empty()) {
      size_t zeros = texte.find_first_not_of('0');
      if (zeros != 0 && zeros != std::string::npos && texte[zeros] != '.') libelle = Liste->Libelle(texte.substr(zeros));
      else if (zeros == std::string::npos && !texte.empty()) libelle = Liste->Libelle("0");
    }
    return libelle.empty() ? texte : libelle;
  }
  return Prefixe + texte + Suffixe;
}

std::string TVariableDecimal::TexteVersBuffer(const std::string& texte) const {
  std::string t = Trim(texte);
  if (t.empty()) Refuser(texte, refVide);
  const int64_t bas = Signe ? -(int64_t(1) << (Bits - 1)) : 0;
  const int64_t haut = Signe ? (int64_t(1) << (Bits - 1)) : (int64_t(1) << Bits);
  auto horsLimites = [&] {
    Refuser(texte, refHorsLimites, {AvecDecimales(bas, NbDecimales), AvecDecimales(haut - 1, NbDecimales)});
  };
  if (Liste) {
    std::string valeur = Liste->ValeurDe(t);
    if (!valeur.empty()) t = Trim(valeur);
  }
  // A displayed value can be entered back: its prefix and suffix go, but
  // only whole ("12 bar" must not lose the "r" of a suffix "bar" piecemeal).
  std::string suffixe = Trim(Suffixe);
  if (!suffixe.empty() && t.size() >= suffixe.size() && SameText(t.substr(t.size() - suffixe.size()), suffixe))
    t = Trim(t.substr(0, t.size() - suffixe.size()));
  if (!Prefixe.empty() && StartsText(Prefixe, t)) t = Trim(t.substr(Prefixe.size()));
  // No number: a field with decimals says how they are written ("12,5"
  // is no whole number, but the field is not asking for one).
  auto pasUnNombre = [&] {
    if (NbDecimales > 0) throw EConvertError(Format(MessageTraduit(refPasUnDecimal), {Trim(texte)}));
    throw EConvertError(RuntimeText(rtInvalidInteger, Trim(texte)));  // what was typed
  };
  if (t.empty()) pasUnNombre();  // a prefix or a unit alone

  bool negatif = t[0] == '-';
  size_t signe = (negatif || t[0] == '+') ? 1 : 0;
  size_t point = t.find('.');
  std::string entiers = t.substr(signe, point == std::string::npos ? point : point - signe);
  std::string fraction = point == std::string::npos ? "" : t.substr(point + 1);
  // Digits only, and at least one: "4.5e3" is no 4.5 and "-" no 0.
  if ((entiers + fraction).empty() || (entiers + fraction).find_first_not_of("0123456789") != std::string::npos)
    pasUnNombre();
  // A digit beyond the picture's decimals would be cut and another value
  // written: only zeros may go ("12.30" is 12.3).
  if (fraction.find_first_not_of('0', size_t(NbDecimales)) != npos)
    Refuser(texte, refTropDeDecimales, {AvecDecimales(1, NbDecimales)});
  fraction.resize(size_t(NbDecimales), '0');

  // Read digit by digit: a value too big for the width is refused, never wrapped.
  int64_t valeur = 0;
  for (char c : entiers + fraction) {
    valeur = valeur * 10 + (c - '0');
    if (valeur > (int64_t(1) << 33)) horsLimites();
  }
  // "-0" is 0, in a field without a sign too; any other negative value is
  // outside an unsigned field's limits.
  if (negatif) valeur = -valeur;
  if (valeur < bas || valeur >= haut) horsLimites();

  std::string buffer(size_t(NbOctets()), '\0');
  for (size_t k = 0; k < buffer.size(); ++k) buffer[k] = char(uint64_t(valeur) >> (8 * k));
  return buffer;
}

void TVariableDecimal::EcrireDefinition(TMemIniFile& ini) const {
  EcrireLigne(ini, Liste ? "@" + Liste->Nom : Image);
}

// ------------------------------------------------------------ TVariableHexa

TVariableHexa::TVariableHexa(TNoeud* noeud) : TCustomVariable(noeud) {
  BaseLettre = 'H';
  Bits = 8;
  NbChiffres = 2;
  ImageHexa = "##";
}

TVariableHexa::TVariableHexa(TNoeud* noeud, const std::string& ligne, SansImage) : TCustomVariable(noeud, ligne) {
  BaseLettre = 'H';
  if (Bits > 256) throw ECreationVariable(kBaseErronee);
}

TVariableHexa::TVariableHexa(TNoeud* noeud, const std::string& ligne) : TVariableHexa(noeud, ligne, SansImage{}) {
  ImageHexa = Image;
  if (!ImageHexa.empty() && ImageHexa[0] == '@') {
    if (Noeud) Liste = Noeud->Liste(Trim(ImageHexa.substr(1)));
    ImageHexa.clear();
  }
  if (ImageHexa.empty()) ImageHexa.assign(size_t((Bits + 3) / 4), '#');
  NbChiffres = int(Compter(ImageHexa, '#'));
  // A picture without a digit place would show no value at all.
  if (NbChiffres == 0) throw ECreationVariable(kFormatIncorrect);
}

std::string TVariableHexa::BufferVersTexte(const std::string& buffer) const {
  if (int32_t(buffer.size()) < NbOctets()) throw EErreurBuffer(AdresseTexte());
  std::string texte;
  for (int32_t i = NbOctets() - 1; i >= 0; --i) texte += IntToHex(OctetMasque(buffer, size_t(i), NbOctets(), Bits), 2);
  if (int(texte.size()) < NbChiffres) return std::string(size_t(NbChiffres) - texte.size(), '0') + texte;
  // Cut to the picture's digits, but never a digit that is not 0: a value
  // cut short would be another value.
  return texte.substr(std::min(texte.size() - size_t(NbChiffres), texte.find_first_not_of('0')));
}

std::string TVariableHexa::BufferVersAffichage(const std::string& buffer) const {
  std::string texte = BufferVersTexte(buffer);
  if (Liste) {
    std::string libelle = Liste->Libelle(texte);
    return libelle.empty() ? texte : libelle;
  }
  // Digits beyond the picture go before it.
  size_t suivant = texte.size() - std::min(texte.size(), size_t(NbChiffres));
  std::string affichage = texte.substr(0, suivant) + ImageHexa;
  for (char& c : affichage)
    if (c == '#' && suivant < texte.size()) c = texte[suivant++];
  return affichage;
}

std::string TVariableHexa::TexteVersBuffer(const std::string& texte) const {
  std::string t = Trim(texte);
  // A label first: reduced to its hex digits, "Fermé" would be written as FE.
  if (Liste) {
    std::string valeur = Liste->ValeurDe(t);
    if (!valeur.empty()) t = valeur;
  }
  if (t.empty()) Refuser(texte, refVide);
  // Blanks and the picture's own characters (the "-" of ##-##) group the
  // digits, as the display writes them.
  std::string separateurs = " \t";
  for (char c : ImageHexa)
    if (c != '#') separateurs += c;
  std::string chiffres = ChiffresSaisis(t, separateurs, refPasHexa);
  if (chiffres.empty()) throw EErreurValeur(RuntimeText(rtInvalidHexadecimal, t));
  if (chiffres.size() % 2) chiffres.insert(0, "0");
  auto horsLimites = [&] { Refuser(texte, refHorsLimites, {std::string("0"), MaximumHexa(NbBits())}); };
  std::string buffer;
  for (size_t i = chiffres.size(); i >= 2; i -= 2)
    buffer += char(ValeurHexa(chiffres[i - 2]) * 16 + ValeurHexa(chiffres[i - 1]));
  while (int32_t(buffer.size()) > NbOctets()) {
    if (buffer.back() != 0) horsLimites();
    buffer.pop_back();
  }
  buffer.resize(size_t(NbOctets()), '\0');
  // Bits above the width would be lost without a word: F234 in 12 bits is refused.
  if (NbBits() % 8 != 0 && (uint8_t(buffer.back()) >> (NbBits() % 8)) != 0) horsLimites();
  return buffer;
}

void TVariableHexa::EcrireDefinition(TMemIniFile& ini) const {
  EcrireLigne(ini, Liste ? "@" + Liste->Nom : Image);
}

// --------------------------------------------------------- TVariableBinaire

TVariableBinaire::TVariableBinaire(TNoeud* noeud, const std::string& ligne)
    : TVariableHexa(noeud, ligne, SansImage{}) {
  BaseLettre = 'B';
  if (Image.empty()) {
    for (int32_t k = 0; k < Bits; ++k) Noms.Add(Bits == 1 ? NomVariable : "Bit" + std::to_string(k));
    return;
  }
  // Written from the highest bit down to bit 0.
  std::vector<std::string> noms = SplitString(Image, ',');
  if (int32_t(noms.size()) != Bits) throw ECreationVariable("Nombre de bits erronés");
  for (int32_t k = 0; k < Bits; ++k) {
    std::string nom = Trim(noms[size_t(Bits - 1 - k)]);
    if (nom.empty()) {
      Noms.Add("Bit" + std::to_string(k));
    } else {
      Noms.Add(nom);
      Nommes.set(size_t(k));
    }
  }
}

std::string TVariableBinaire::BufferVersTexte(const std::string& buffer) const {
  std::string texte;
  for (int32_t k = Bits - 1; k >= 0; --k) texte += (Octet(buffer, size_t(k / 8)) >> (k % 8)) & 1 ? '1' : '0';
  return texte;
}

std::string TVariableBinaire::BufferVersAffichage(const std::string& buffer) const {
  if (int32_t(buffer.size()) < NbOctets()) throw EErreurBuffer(AdresseTexte());
  std::string affichage;
  for (int32_t k = Bits - 1; k >= 0; --k) {
    if (!((Octet(buffer, size_t(k / 8)) >> (k % 8)) & 1)) continue;
    if (!affichage.empty()) affichage += ' ';
    affichage += Noms[k];
  }
  return affichage;
}

std::string TVariableBinaire::TexteVersBuffer(const std::string& texte) const {
  std::string t = Trim(texte);
  if (t.empty()) t = "0";
  std::string buffer(size_t(NbOctets()), '\0');
  auto poser = [&buffer](size_t k) {
    if (k / 8 >= buffer.size()) buffer.resize(k / 8 + 1, '\0');
    buffer[k / 8] = char(uint8_t(buffer[k / 8]) | (1u << (k % 8)));
  };
  if (t.find_first_not_of("01") == std::string::npos) {
    for (size_t k = 0; k < t.size(); ++k) {
      if (t[t.size() - 1 - k] != '1') continue;
      // A bit beyond the field would be lost without a word: refuse the value.
      if (k >= size_t(NbBits())) Refuser(texte, refTropDeBits, {int64_t(NbBits())});
      poser(k);
    }
    return buffer;
  }
  std::vector<std::string> mots;
  for (std::string& mot : SplitString(t, ' '))
    if (!mot.empty()) mots.push_back(std::move(mot));
  size_t motsParNom = 1;
  for (int k = 0; k < Noms.Count(); ++k) motsParNom = std::max(motsParNom, SplitString(Trim(Noms[k]), ' ').size());
  // A whole name; one the definition gives to two bits is refused: which is meant?
  auto nomEntier = [this, &texte](const std::string& texteNom) {
    int trouve = -1;
    for (int k = 0; k < Noms.Count(); ++k) {
      if (!SameText(Noms[k], texteNom)) continue;
      if (trouve >= 0) Refuser(texte, refBitAmbigu, {texteNom});
      trouve = k;
    }
    return trouve;
  };
  for (size_t i = 0; i < mots.size(); ++i) {
    // A name of several words ("Double acces") as the display writes it,
    // the longest first.
    int trouve = -1;
    for (size_t n = std::min(motsParNom, mots.size() - i); n >= 2 && trouve < 0; --n) {
      std::string plusieurs = mots[i];
      for (size_t j = 1; j < n; ++j) plusieurs += " " + mots[i + j];
      if ((trouve = nomEntier(plusieurs)) >= 0) i += n - 1;
    }
    if (trouve >= 0) {
      poser(size_t(trouve));
      continue;
    }
    // One word: a whole name, or the start of exactly one.
    const std::string& mot = mots[i];
    trouve = nomEntier(mot);
    if (trouve < 0) {
      for (int k = 0; k < Noms.Count(); ++k) {
        if (!StartsText(mot, Noms[k])) continue;
        if (trouve >= 0) Refuser(texte, refBitAmbigu, {mot});  // begins two names
        trouve = k;
      }
    }
    if (trouve < 0) Refuser(texte, refBitInconnu, {mot});
    poser(size_t(trouve));
  }
  return buffer;
}

void TVariableBinaire::EcrireDefinition(TMemIniFile& ini) const { EcrireLigne(ini, Image); }

// ---------------------------------------------------------- TVariableChaine

TVariableChaine::TVariableChaine(TNoeud* noeud, const std::string& ligne) : TCustomVariable(noeud, ligne) {
  BaseLettre = 'S';
  if (Bits % 8 != 0) throw ECreationVariable(kBaseErronee);
}

// The device holds one byte per character, in the Windows code page the
// controllers were always programmed with.
std::string TVariableChaine::BufferVersTexte(const std::string& buffer) const {
  std::string octets;
  for (char c : buffer)
    if (c != 0) octets += c;
  return Cp1252ToUtf8(octets);
}

std::string TVariableChaine::TexteVersBuffer(const std::string& texte) const {
  std::string octets;
  if (!Utf8ToCp1252(texte, octets)) Refuser(texte, refCaractereImpossible);
  if (int32_t(octets.size()) > NbOctets()) Refuser(texte, refTropDeCaracteres, {int64_t(NbOctets())});
  octets.resize(size_t(NbOctets()), '\0');
  return octets;
}

void TVariableChaine::EcrireDefinition(TMemIniFile& ini) const { EcrireLigne(ini, Image); }

// ------------------------------------------------------- TVariableTelephone

TVariableTelephone::TVariableTelephone(TNoeud* noeud, const std::string& ligne) : TCustomVariable(noeud, ligne) {
  BaseLettre = 'T';
  // Digits fill bytes from the high nibble: a part byte would lose one.
  if (Bits > 256 || Bits % 8 != 0) throw ECreationVariable(kBaseErronee);
  NbChiffres = Image.empty() ? (Bits + 3) / 4 : int(Compter(Image, '#'));
}

std::string TVariableTelephone::BufferVersTexte(const std::string& buffer) const {
  if (int32_t(buffer.size()) < NbOctets()) throw EErreurBuffer(AdresseTexte());
  std::string texte;
  for (int32_t i = 0; i < NbOctets(); ++i) texte += IntToHex(uint8_t(buffer[size_t(i)]), 2);
  // The filler goes, all of it: a cleared number is empty, "5" is 5. Digits
  // beyond the picture stay: a number cut short would dial another.
  texte.erase(texte.find_last_not_of('F') + 1);
  return texte;
}

std::string TVariableTelephone::TexteVersBuffer(const std::string& texte) const {
  // Digits may be grouped as numbers are written; anything else would be
  // dropped and another number dialled, so it is refused.
  std::string chiffres = ChiffresSaisis(texte, kSeparateursTelephone, refPasUnNumero);
  // "F" fills the unused nibbles; a full number still ends with a filler byte.
  chiffres += chiffres.size() % 2 ? "F" : "FF";
  std::string buffer;
  for (size_t i = 0; i < chiffres.size(); i += 2)
    buffer += char(ValeurHexa(chiffres[i]) * 16 + ValeurHexa(chiffres[i + 1]));
  while (int32_t(buffer.size()) > NbOctets()) {
    if (uint8_t(buffer.back()) != 0xFF) Refuser(texte, refTropDeChiffres, {int64_t(NbOctets() * 2)});
    buffer.pop_back();
  }
  buffer.resize(size_t(NbOctets()), char(0xFF));
  return buffer;
}

void TVariableTelephone::EcrireDefinition(TMemIniFile& ini) const { EcrireLigne(ini, Image); }

// ------------------------------------------------------- TVariableParDefaut

TVariableParDefaut::TVariableParDefaut(TNoeud* noeud) : TVariableHexa(noeud) {}

void TVariableParDefaut::SetBitAdresse(int32_t bit) {
  // Re-targeted, never listed: it is no variable of the definition file.
  BitAdresse = bit;
  Page = PageDe(Noeud, bit);
  Droits = Page ? Page->Droits : 0;
}

TVariable* CreerVariable(TNoeud* noeud, const std::string& ligne) {
  // The first letter of the third comma-separated part.
  size_t virgule = ligne.find(',');
  if (virgule != std::string::npos) virgule = ligne.find(',', virgule + 1);
  size_t lettre = virgule == std::string::npos ? virgule : ligne.find_first_not_of(" \t", virgule + 1);
  char base = lettre == std::string::npos || ligne[lettre] == ',' ? '\0' : ligne[lettre];
  switch (toupper(uint8_t(base))) {
    case 'B': return new TVariableBinaire(noeud, ligne);
    case 'D': return new TVariableDecimal(noeud, ligne);
    case 'H': return new TVariableHexa(noeud, ligne);
    case 'S': return new TVariableChaine(noeud, ligne);
    case 'T': return new TVariableTelephone(noeud, ligne);
    default: throw ECreationVariable("Base erronée");
  }
}

bool TexteVersBit(const std::string& texte) {
  const std::string t = Trim(texte);
  if (t == "0" || t == "1") return t == "1";
  Refuser(texte, t.empty() ? refVide : refPasUnBit);
}

TListe* ListeDeValeurs(const TVariable* variable) {
  if (auto* d = dynamic_cast<const TVariableDecimal*>(variable)) return d->Liste;
  if (auto* h = dynamic_cast<const TVariableHexa*>(variable)) return h->Liste;
  return nullptr;
}

void ExigerValeurDeLaListe(const TVariable& variable, const std::string& texte) {
  const TListe* liste = ListeDeValeurs(&variable);
  if (!liste) return;
  const std::string voulu = variable.TexteVersBuffer(texte);
  for (int i = 0; i < liste->Count(); ++i) {
    try {
      if (variable.TexteVersBuffer(liste->Names(i)) == voulu) return;
    } catch (const Exception&) {
      // A line the variable cannot hold offers nothing to choose.
    }
  }
  Refuser(texte, refHorsDeLaListe);
}
