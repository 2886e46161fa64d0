/*
 * Simulates a device answering framed commands from two byte pages. Recevoir builds the reply with
 * Repondre and starts the timer, whose ticks offer the pending reply to Puits and, during a curve,
 * append ten samples per tick; LireCaractere then takes the reply off its front. The page layout
 * is loaded lazily from the definition file matching Identite; page 2 is the only writable page,
 * and the destructor saves it to a ".sim" image, merged with what is already on disk.
 * CreerSimulateur picks the class from the name and registers the result with the root.
 */
#include "Simulateurs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/Kalder.h"
#include "core/KqdFiles.h"
#include "core/Requetes.h"
#include "core/SimuQel.h"
#include "core/SimuLorim.h"
#include "core/SimuQuorvane.h"
#include "core/SimulateursBus.h"
#include "core/Utils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileLocks.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "platform/win/Timers.h"

namespace {

std::string Encadrer(const std::string& texte) { return std::string(1, STX) + texte + ETX; }

// A hexadecimal field of the frame, or -1 when it is not one.
int64_t Hexa(const std::string& trame, size_t debut, size_t longueur) {
  // Case-insensitive; a field running past the end of the frame also gives -1. For example "1a"
  // gives 26.
  if (debut + longueur > trame.size()) return -1;
  int64_t valeur = 0;
  for (size_t i = debut; i < debut + longueur; ++i) {
    int chiffre = ValeurHexaSansCasse(trame[i]);
    if (chiffre < 0) return -1;
    valeur = valeur * 16 + chiffre;
  }
  return valeur;
}

}  // namespace

// The generator is seeded from random_device, so unmapped reads differ from run to run. The timer
// stays off until the first frame arrives.
TSimu::TSimu(TKalder* owner, const std::string& nom)
    : TComponent(owner), Identite(nom), racine_(owner), aleatoire_(std::random_device{}()) {
  Timer = new TTimer(this);
  Timer->SetEnabled(false);
  Timer->SetInterval(100);
  Timer->SetOnTimer([this](TComponent*) { SurTimer(); });
}

TSimu::~TSimu() {
  // The root must not keep pointing at a simulator being destroyed. Save errors are printed rather
  // than thrown, because an exception must not leave the destructor.
  if (racine_ && racine_->Simu() == this) racine_->SetSimu(nullptr);
  try {
    SauverImage();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kalder: %s\n", e.what());
  }
}

// Only bytes that differ from those last loaded (`lue`) overwrite the disk copy, so bytes changed
// on disk by others survive. Example: disk "AB", page "xYZ", lue "xQ" gives "ABZ" after padding,
// then "AYZ": byte 1 was edited, and byte 2 lies past `lue`.
std::string FusionnerImage(const std::string& surDisque, const std::string& page, const std::string& lue) {
  std::string image = surDisque.substr(0, page.size());
  image += page.substr(image.size());
  for (size_t i = 0; i < page.size(); ++i)
    if (i >= lue.size() || page[i] != lue[i]) image[i] = page[i];
  return image;
}

void EcrireImage(const std::string& fichier, const std::string& page, const std::string& lue) {
  // The lock is held across the read, merge and write. A missing file never equals an image, even
  // an empty one, so it is always created.
  TFileLock verrou(fichier);
  if (!verrou.Error().empty()) throw EFileError(RuntimeText(rtFileUnwritable, {fichier, verrou.Error()}), verrou.Error());
  std::optional<std::string> surDisque = ReadFileBytes(fichier);
  std::string image = FusionnerImage(surDisque.value_or(""), page, lue);
  if (image != surDisque) WriteFileAtomic(fichier, image);
}

void TSimu::SauverImage() {
  // Nothing is saved until a definition with a matching file has been loaded.
  if (FichierImage.empty() || !DefinitionChargee) return;
  EcrireImage(FichierImage, Page2, page2Lue_);
  // From now on, only later edits count as this process's own.
  page2Lue_ = Page2;
}

void TSimu::ChargerDefinition() {
  // Set first, so a device without a definition does not search again on every frame.
  DefinitionChargee = true;
  if (!racine_) return;
  std::string fichier;
  for (int i = 0; i < racine_->Identifications.Count(); ++i) {
    if (MemeIdentification(racine_->Identifications.Names(i), Identite)) {
      fichier = racine_->Repertoire + racine_->Identifications.ValueFromIndex(i);
      break;
    }
  }
  if (fichier.empty()) return;
  // The file name is looked up without regard to case.
  if (auto reel = FindFileNoCase(ExtractFilePath(fichier), ExtractFileName(fichier))) fichier = *reel;
  if (!FileExists(fichier)) return;
  FichierImage = ChangeFileExt(fichier, ".sim");

  TKqdFile definition(fichier);
  TStringList pages;
  definition.ReadSectionValues("Pages", pages);
  auto bornes = [&](int index, int32_t& premier, int32_t& dernier) {
    std::vector<std::string> champs = SplitString(pages.ValueFromIndex(index), ',');
    std::optional<int32_t> a, b;
    if (champs.size() >= 2) {
      a = AdresseDuTexte("0" + Trim(champs[0]));
      b = AdresseDuTexte("0" + Trim(champs[1]));
    }
    // A page line the device could not have: an empty page.
    premier = a && b ? *a : 0;
    dernier = a && b ? *b : -8;
  };
  if (pages.Count() > 0) {
    bornes(0, Page1Premier, Page1Dernier);
    bornes(pages.Count() - 1, Page2Premier, Page2Dernier);
  }
  // Reads at this address return random bytes; an address that cannot be parsed gives -1.
  AdresseAleatoire = AdresseDuTexte(definition.ReadString("Kalder", "Defaut", "FFFFFFF")).value_or(-1);
  ChargerImage();
  auto taille = [](int32_t premier, int32_t dernier) {
    // For example, bits 0 to 15 give 2 bytes.
    return dernier >= premier ? size_t((dernier - premier) / 8 + 1) : size_t(0);
  };
  // The image is loaded before the resize, so a short image is padded with zeros. page2Lue_ is
  // copied after the resize, so the loaded state counts as unedited.
  Page2.resize(taille(Page2Premier, Page2Dernier), '\0');
  page2Lue_ = Page2;
  Page1.assign(taille(Page1Premier, Page1Dernier), '\0');
  // The read-only page may have an image of its own beside the definition
  // (".ram"), for devices whose state is more than zeros; it is never written.
  if (std::optional<std::string> octets = ReadFileBytes(ChangeFileExt(fichier, ".ram")))
    Page1.replace(0, std::min(octets->size(), Page1.size()), octets->substr(0, Page1.size()));
}

void TSimu::ChargerImage() {
  if (FichierImage.empty()) return;
  std::optional<std::string> octets = ReadFileBytes(FichierImage);
  if (!octets) return;
  // An image longer than the page is cut to its size.
  size_t taille = Page2Dernier >= Page2Premier ? size_t((Page2Dernier - Page2Premier) / 8 + 1) : 0;
  Page2 = octets->substr(0, taille);
}

uint8_t TSimu::LireOctet(int32_t bit) {
  if (bit != AdresseAleatoire) {
    // Page 2 is checked first, so where the pages overlap the writable copy wins. Addresses
    // outside both pages give random bytes.
    if (bit >= Page2Premier && bit <= Page2Dernier && size_t((bit - Page2Premier) / 8) < Page2.size())
      return uint8_t(Page2[size_t((bit - Page2Premier) / 8)]);
    if (bit >= Page1Premier && bit <= Page1Dernier && size_t((bit - Page1Premier) / 8) < Page1.size())
      return uint8_t(Page1[size_t((bit - Page1Premier) / 8)]);
  }
  return uint8_t(aleatoire_() & 0xFF);
}

bool TSimu::EcrireOctet(int32_t bit, uint8_t valeur) {
  if (bit < Page2Premier || bit > Page2Dernier || size_t((bit - Page2Premier) / 8) >= Page2.size()) return false;
  Page2[size_t((bit - Page2Premier) / 8)] = char(valeur);
  return true;
}

std::string TSimu::Repondre(const std::string& trame) {
  size_t stx = trame.find(STX);
  if (stx == std::string::npos || stx + 1 >= trame.size()) return {};
  // Text before STX is ignored; at least a command character must follow it.
  std::string t = trame.substr(stx);
  switch (t[1]) {
    case '1':
      return Encadrer("00000000000000");
    case '2':
    case '3': {
      int64_t adresse = Hexa(t, 3, 4);  // after the two-character command
      if (adresse < 0) return {};
      std::string hexa;
      // For example, address 0010 with command '2' reads bits 128 and 136.
      int octets = t[1] == '2' ? 2 : 16;
      for (int i = 0; i < octets; ++i) hexa += IntToHex(LireOctet(int32_t(adresse * 8 + 8 * i)), 2);
      return Encadrer(hexa);
    }
    case '4':
      return t.size() >= 5 ? Encadrer(t.substr(3, 2)) : std::string();
    case '5':
      if (!DefinitionChargee) ChargerDefinition();
      return Encadrer(Identite);
    case '8': {
      // STX "80" aa vv [ss] ETX: the low byte of an address in page 2;
      // STX "80" aaaa vv ss ETX: a whole address.
      int64_t adresse, valeur;
      if (t.size() >= 12) {
        adresse = Hexa(t, 3, 4);
        valeur = Hexa(t, 7, 2);
      } else {
        adresse = Hexa(t, 3, 2);
        valeur = Hexa(t, 5, 2);
        // For example, with Page2Premier 256, "05" becomes byte 37, which is bit 296.
        if (adresse >= 0) adresse += Page2Premier / 8;
      }
      if (adresse < 0 || valeur < 0 || !EcrireOctet(int32_t(adresse * 8), uint8_t(valeur))) return {};
      return Encadrer("0");
    }
    case '9':
      // Starts a curve with no reply; Recevoir has already reset PasCourbe, so this 0 stays.
      PasCourbe = 0;
      return {};
    case '6':
      return RepondreFlash(t);
    default:
      return {};
  }
}

std::string TSimu::RepondreFlash(const std::string& t) {
  std::string commande = t.substr(1, 4);
  // An update begins with "605A", "6002" sets the address and "6001" writes data.
  if (commande == "605A") {
    // A new update erases the flash: busy for a few polls, then ready.
    DecompteFlash = 5;
    FlashPret = false;
    ImageFlash.clear();
  }
  if (commande == "6002") {
    int64_t adresse = Hexa(t, 5, 8);
    if (adresse >= 0) AdresseFlash = uint32_t(adresse);
  }
  if (DecompteFlash > 0) {
    --DecompteFlash;
    return Encadrer("2");
  }
  if (!FlashPret) {
    FlashPret = true;
    return Encadrer("0");
  }
  if (commande == "6001") {
    // 32 bytes and their sum; a frame damaged on the way is refused.
    std::string octets;
    uint32_t somme = 0;
    for (size_t i = 0; i < 32; ++i) {
      int64_t octet = Hexa(t, 5 + 2 * i, 2);
      if (octet < 0) return Encadrer("1");
      octets += char(octet);
      somme += uint32_t(octet);
    }
    // The checksum follows the 64 digits at offset 69; for example, bytes summing to 0x1F4 need
    // "F4".
    if (Hexa(t, 69, 2) != int64_t(somme % 256)) return Encadrer("1");
    for (size_t i = 0; i < octets.size(); ++i) ImageFlash[AdresseFlash + uint32_t(i)] = uint8_t(octets[i]);
    AdresseFlash += 32;
  }
  // For example, AdresseFlash 0x00010220 gives 0x23, sent as "23".
  uint32_t somme = (AdresseFlash & 0xFF) + ((AdresseFlash >> 8) & 0xFF) + ((AdresseFlash >> 16) & 0xFF) +
                   ((AdresseFlash >> 24) & 0xFF);
  return Encadrer(IntToHex(somme % 256, 2));
}

void TSimu::Recevoir(const std::string& trame) {
  PasCourbe = -1;  // any frame stops a curve
  Reponse = Repondre(trame);
  Timer->SetEnabled(true);
}

char TSimu::LireCaractere() {
  if (Reponse.empty()) return '\0';
  char c = Reponse.front();
  Reponse.erase(0, 1);
  return c;
}

void TSimu::SurTimer() {
  if (Puits && !Reponse.empty()) Puits(int(Reponse.size()));
  if (PasCourbe < 0) return;
  constexpr double kPi = 3.14159265358979323846;
  // Each sample is four values, each sent as two 7-bit characters (300 gives 2, 44). Its three
  // sines are a third of a turn apart, and 700 steps cover two periods before the curve stops
  // after step 699.
  for (int i = 0; i < 10 && PasCourbe >= 0; ++i) {
    int k = PasCourbe;
    double angle = k * 4 * kPi / 700;
    int valeurs[4] = {int(std::lround(std::sin(angle) * 100 + 100)) + 16384,
                      int(std::lround(std::sin(angle + 2 * kPi / 3) * 100 + 100)),
                      int(std::lround(std::sin(angle + 4 * kPi / 3) * 100 + 100)), k};
    for (int v : valeurs) {
      Reponse += char(v / 128);
      Reponse += char(v % 128);
    }
    PasCourbe = k >= 699 ? -1 : k + 1;
  }
}

TSimu* CreerSimulateur(TKalder* racine, const std::string& nom) {
  TSimu* simu;
  // The installation simulators keep their own identities.
  if (SameText(nom, "TModemQuorvane")) simu = new TSimuModemQuorvane(racine);
  else if (nom == "TQel") simu = new TSimuQel(racine);
  else if (nom.compare(0, 5, "TK208") == 0) simu = new TSimuK208(racine, nom);
  else if (nom.compare(0, 6, "TLorim") == 0) simu = new TSimuLorim(racine, nom);
  else if (MemeIdentification(nom.substr(0, 5), TSimuAscenseur::MODELE)) simu = new TSimuAscenseur(racine, nom);
  else simu = new TSimu(racine, nom);
  racine->SetSimu(simu);
  return simu;
}
