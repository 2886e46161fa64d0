#pragma once
// The supervision of an installation whose lift controllers broadcast their
// state on a CAN bus behind the PC-CAN board: nothing is polled. The panel
// listens to every CAN frame the board reports, makes a lift for each
// controller address it hears, learns each lift's configuration from three
// frames, then draws every frame into the lift's record. Calls go out as
// CAN frames. The player of recordings hands it frame texts the same way.
// User-interface thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/Noeuds.h"
#include "supervision/DecodeursCan.h"
#include "supervision/ModelesCan.h"
#include "supervision/SuperviseurSeries.h"

class TLorim;
class TTimer;
class TSuperviseurCan;

class TAscenseurCan : public TAscenseurSerie {
public:
  TAscenseurCan(TSuperviseurCan* superviseur, int numero, bool unSeul);

  // Never polled.
  void SetOptions(uint32_t bits) override;
  void LireDemarrages() override {}
  void EcrireInterdits() override {}
  void LireMemoire(std::string& texte) override { texte.clear(); }
  void EnvoyerAppel(bool coteA, int etage) override;
  // A frame once the configuration is complete.
  virtual void DecoderTrame(const TTrameSupervision& trame);
  // A frame while the configuration is gathered; true once it is complete.
  bool Configurer(const TTrameSupervision& trame);
  // The landing sets of this lift with a floor added, as sent on the bus.
  std::string PalierAvec(bool montee, bool coteA, int etage) const;

  TSuperviseurCan* SuperviseurCan;
  bool UnSeul;
  int Chien = 5;  // seconds of silence left before "Deconnecté"
  uint8_t AdresseCan = 0;
  std::array<std::string, 3> TramesConfig;  // served, up, down; empty until heard

  // What its frames are read with.
  TLectureCan Lecture() const;

private:
  // Takes what a frame made of the lift: the fire flags, the fault hint and
  // the record drawn.
  void Prendre(TEffetCan effet, const TLectureCan& lecture, const TEtatAscenseur& etat);
};

class TSuperviseurCan : public TSuperviseurSerie {
public:
  explicit TSuperviseurCan(TComponent* owner);
  ~TSuperviseurCan() override;

  // Null for a replay: no watchdog, no keep-alive.
  void Attacher(TCustomNoeud* lien) override;
  // The link is about to go: no frame is heard or sent any more.
  void Detacher();
  void RecevoirTrame(TCustomNoeud* source, TEvenementNoeud evenement, const std::string& texte);
  void AppelCabine(TAscenseur*& ascenseur, bool coteA, int etage) override;
  void AppelPalier(TMultiplex*& groupe, bool coteA, int etage, bool montee) override;
  void Arranger() override;
  void ConfigurationLue(TAscenseurSerie* ascenseur) override;
  // Sends a text on the bus (nothing without a link).
  void Envoyer(const std::string& texte);
  void SurTimer();
  // Every lift drawn from an all-zero record, the landing keypads with it:
  // the state before the first frame of a recording.
  void RemettreAZero();
  // What the frames made of the lifts, in a few dozen bytes a lift; empty
  // until the lifts are laid out (what comes before is their configuration).
  std::string Instantane() const;
  // The lifts drawn as an instant of the same panel left them; false, with
  // nothing changed, when it is not one of this panel's.
  bool Restaurer(const std::string& instantane);
  // The lifts laid out, at their record of departure, to read frames
  // without drawing them; none until they are laid out.
  std::optional<TModeleCan> Modele() const;

  std::array<TAscenseurCan*, 16> Emplacements{};
  bool UnSeul = false;
  bool AutoCreation = false;
  int Maintien = 5;
  // Frame texts dropped because they are no frame (a character that is no
  // hex digit where the identifier or the data are).
  int TramesRejetees = 0;
  TLorim* Lorim = nullptr;
  TTimer* Timer;
  std::function<void(TAscenseurCan* ascenseur)> OnTrameDecodee;
};
