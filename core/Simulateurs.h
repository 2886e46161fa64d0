#pragma once
// A simulator stands for a device on the line: plugged into the root in place
// of the port, it receives every frame the tree sends and answers as the
// device would, from a small memory image kept in a file.
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "platform/rtl/Components.h"

class TKalder;
class TTimer;

// The simulator of a plain device, and the base of the installation simulators.
class TSimu : public TComponent {
public:
  // Owned by the root; not plugged in: CreerSimulateur plugs the simulator it
  // makes, and the simulators inside a compound one stay unplugged.
  TSimu(TKalder* owner, const std::string& nom);
  // Unplugs itself when the root still holds it, and saves its changes of
  // page 2 to the image (SauverImage).
  ~TSimu() override;

  virtual void ChargerDefinition();
  virtual void SurTimer();
  virtual void ChargerImage();
  // A frame from the tree.
  virtual void Recevoir(const std::string& trame);
  // Takes the first character of the pending reply.
  virtual char LireCaractere();

  // The bytes of page 2 this simulator changed since it read the image (or
  // last saved it) written onto the image file as it is now, under the
  // file's lock: another copy of the program saving the same image keeps
  // its own changes. The file is written whole, page 2 long (when a name is
  // known). Raises EFileError when it cannot be written.
  void SauverImage();
  // The reply a plain device gives to a frame ("" for none).
  std::string Repondre(const std::string& trame);
  // The reply to a firmware update frame (command "6").
  std::string RepondreFlash(const std::string& trame);

  std::string Identite;
  bool DefinitionChargee = false;
  std::string FichierImage;
  std::string Page1;
  std::string Page2;
  int32_t Page1Premier = 0, Page1Dernier = -8;
  int32_t Page2Premier = 0, Page2Dernier = -8;
  int32_t AdresseAleatoire = -1;
  int PasCourbe = -1;
  // The firmware update: polls still answered "busy" after the start, the
  // address the next data goes to, whether the erase is over, and every
  // byte received since the last start (kept for comparison).
  int DecompteFlash = 0;
  uint32_t AdresseFlash = 0;
  bool FlashPret = false;
  std::map<uint32_t, uint8_t> ImageFlash;
  std::string Reponse;
  TTimer* Timer;
  // Told how many reply characters are ready.
  std::function<void(int nombre)> Puits;
  int AdresseBus = 0;

protected:
  TKalder* Racine() const { return racine_; }
  uint8_t LireOctet(int32_t bit);
  // Stores a byte when it lies in page 2.
  bool EcrireOctet(int32_t bit, uint8_t valeur);

private:
  TKalder* racine_;
  // Page 2 as read from the image or last saved: where page 2 differs from
  // it, this simulator changed it.
  std::string page2Lue_;
  std::mt19937 aleatoire_;
};

// The image to save: `surDisque` (the file as it is now) made `page` long,
// with the bytes where `page` differs from `lue` (as it was read) taken
// from `page`; past the end of `surDisque`, `page`'s bytes.
std::string FusionnerImage(const std::string& surDisque, const std::string& page, const std::string& lue);

// Writes the image `fichier` whole, as FusionnerImage makes it from the file
// as it is now, under the file's lock (nothing when that changes nothing).
// Raises EFileError when the lock cannot be taken or the file written.
void EcrireImage(const std::string& fichier, const std::string& page, const std::string& lue);

// The simulator named by a settings text, plugged into the root.
TSimu* CreerSimulateur(TKalder* racine, const std::string& nom);
