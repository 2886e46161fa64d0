#pragma once
// The maker's serial modules. A module is a device with its own memory
// (pages and variables from its definition file) that may carry one
// sub-module on the same line: frames for the sub-module are told apart by
// the second digit of their command, which the module turns into "1".
// TBixUniversel also keeps a quiet line alive with an identification poll.
#include <cstdint>
#include <string>

#include "core/Noeud.h"
#include "core/Requetes.h"

// The command of the sub-module identification probe.
extern const std::string TRAME_SONDE_SOUS_MODULE;
// The identification command, used as keep-alive.
extern const std::string TRAME_MAINTIEN;

// A module without a sub-module of its own: nothing more than a device.
class TOrluUniversel : public TNoeud {
public:
  TOrluUniversel(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse);
  // Behind the concentrator, a station shows the concentrator's address and
  // its own station number.
  void CalculerAdresseAffichee() override;
};

// A module that carries a sub-module (address 1) and looks for it once.
class TOrluSerie : public TOrluUniversel {
public:
  TOrluSerie(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse);
  // Queues the sub-module probe.
  void Initialiser() override;
  bool Emettre(TCustomNoeud* source, const std::string& trame) override;
};

// A module that keeps its line alive while nothing else is said.
class TBixUniversel : public TNoeud {
public:
  // The silence after which the module is polled.
  static constexpr int32_t SILENCE_MS = 5000;

  TBixUniversel(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse);
  ~TBixUniversel() override;
  bool Emettre(TCustomNoeud* source, const std::string& trame) override;
  void Tick(int ms) override;

  int32_t Silence = 0;
  TRequete* Maintien;
};

// A TBixUniversel that carries a sub-module, as TOrluSerie does.
class TBixSerie : public TBixUniversel {
public:
  TBixSerie(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse);
  void Initialiser() override;
  bool Emettre(TCustomNoeud* source, const std::string& trame) override;
};

// The sub-module probe of a module: one scan; an answer makes the sub-module.
class TRDOrlus : public TRDetection {
public:
  explicit TRDOrlus(TCustomNoeud* module);
  bool Traiter(TCustomNoeud* noeud) override;
};

// A frame of a module's child as it must leave the module: the second digit
// of its command set to "1". Shorter frames pass unchanged.
std::string AdresserSousModule(const std::string& trame);

// Queues a keep-alive on `noeud` unless it is already waiting there: reset
// and queued again only once idle or finished, so a line held elsewhere
// never piles up copies of it.
void RelancerMaintien(TCustomNoeud* noeud, TRequete* maintien);
