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
  // Unplugs itself when the root still holds it, and saves page 2 to the image.
  ~TSimu() override;

  virtual void ChargerDefinition();
  virtual void SurTimer();
  virtual void ChargerImage();
  // A frame from the tree.
  virtual void Recevoir(const std::string& trame);
  // Takes the first character of the pending reply.
  virtual char LireCaractere();

  // Page 2 written back to the image file (when one is known). Raises
  // EFileError when it cannot be written.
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
  std::mt19937 aleatoire_;
};

// The simulator named by a settings text, plugged into the root.
TSimu* CreerSimulateur(TKalder* racine, const std::string& nom);
