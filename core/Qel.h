#pragma once
// The telephone-dialled unit. It is reached by a voice call: commands go out
// as DTMF tones ("#", three-digit register numbers and values, "*") and the
// unit answers with DTMF digits. The node checks that the unit reached is the
// one dialled, gives it its access code, and keeps the call alive with a
// periodic read.
#include <cstdint>
#include <string>

#include "core/Noeud.h"
#include "core/Requetes.h"

// The unit's access code, sent once the call is up.
extern const std::string TRAME_CODE_QEL;

class TQel : public TNoeud {
public:
  // The silence after which the unit is read to keep the call up.
  static constexpr int32_t SILENCE_MS = 10000;
  // Byte 54 is reached through the unit's register 255.
  static constexpr int32_t BIT_REGISTRE_255 = 432;

  // `identification`: the unit's 14-digit answer (identity, "02", version).
  TQel(TComponent* owner, TCustomNoeud* parent, const std::string& identification, int32_t adresse);
  ~TQel() override;
  // Checks the unit's identity against the one dialled; the right unit gets
  // its access code, a wrong one is hung up.
  void Initialiser() override;

  bool Emettre(TCustomNoeud* source, const std::string& trame) override;
  void Tick(int ms) override;

  // "QEL " + version (with "." before its third digit) + " - " + identity.
  static std::string NomQel(const std::string& identification);
  // The unit's register for a bit address.
  static int Registre(int32_t bit);

  std::string IdentiteUnite;
  int32_t Silence = 0;
  TRequete* Maintien = nullptr;
};

// One register read per exchange: "#nnn*", answered "#dddd*".
class TRequeteLectureQel : public TRequeteLecture {
public:
  using TRequeteLecture::TRequeteLecture;
  void FaireCommande() override;
  bool Recevoir(TCustomNoeud* source, const std::string& donnees, int erreur) override;
};

// One register write per exchange: "#nnn#vvv*", answered "*".
class TRequeteEcritureQel : public TRequeteEcriture {
public:
  using TRequeteEcriture::TRequeteEcriture;
  void FaireCommande() override;
  bool Recevoir(TCustomNoeud* source, const std::string& donnees, int erreur) override;
};

// The access code exchange: the unit answers with 12 digits.
class TRDQel : public TRDetection {
public:
  static constexpr int32_t ATTENTE_MS = 10000;
  static constexpr size_t LONGUEUR_REPONSE = 12;

  explicit TRDQel(TQel* unite);
  bool Recevoir(TCustomNoeud* source, const std::string& donnees, int erreur) override;
  bool Traiter(TCustomNoeud* noeud) override;
};
