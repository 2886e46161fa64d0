#pragma once
// The remote concentrator, reached over a modem. It carries up to 15 stations
// (station 0 is its own device) and puts every frame in an addressed
// envelope: SOH, the station's hex digit, "F#", the frame, EOT. Answers come
// back as SOH "F", the station digit, "*", the answer, EOT, and go to the
// station's node.
#include <array>
#include <cstdint>
#include <string>

#include "core/DecoupeurTrames.h"
#include "core/Detection.h"
#include "core/Noeud.h"
#include "core/Requetes.h"

class TQuorvane : public TNoeud {
public:
  static constexpr int STATIONS_MAX = 15;
  static constexpr int32_t SILENCE_MS = 5000;

  // `identification` is the concentrator's answer; it names station 0.
  TQuorvane(TComponent* owner, TCustomNoeud* parent, const std::string& identification, int32_t adresse);
  ~TQuorvane() override;
  // Makes station 0, reads the station count, starts the station scan.
  void Initialiser() override;

  bool Emettre(TCustomNoeud* source, const std::string& trame) override;
  bool Recevoir(TCustomNoeud* source, TCustomNoeud* destination, const std::string& donnees, int erreur) override;
  void Tick(int ms) override;

  // The node of a station, or null.
  TNoeud* Station(int numero) const;
  void SetStation(int numero, TNoeud* noeud);
  // The count the device reports, kept within what one hex digit addresses.
  void SetNbStations(int nombre);

  TDecoupeurTrames Tampon{SOH, std::string(1, EOT), REPONSE_MAX};
  std::array<TNoeud*, 16> Stations{};
  int NbStations = 8;
  int32_t Silence = 0;
  TRequete* Maintien = nullptr;

private:
  std::string identification_;
};

// The station scan: probes stations 1 to the station count in turn through
// the concentrator, makes a module for each that answers, reports the others.
class TRDQuorvane : public TRDetection {
public:
  explicit TRDQuorvane(TQuorvane* concentrateur);
  bool Traiter(TCustomNoeud* noeud) override;
  // The probe of station `numero`.
  static std::string Sonde(int numero);

private:
  TQuorvane* concentrateur_;
};

// `trame` in the concentrator's envelope for `station`.
std::string EnveloppeQuorvane(int station, const std::string& trame);
