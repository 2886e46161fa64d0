#pragma once
// Line detection: find what answers at the other end of a new link. On a
// direct line TRDKalder searches the baud rate and probes until a device
// answers; on a modem call a TModem node probes, alternating a plain and an
// enveloped form. The answer chooses the class of the node created.
#include <string>

#include "core/Noeuds.h"
#include "core/Requetes.h"

class TKalder;

constexpr char SOH = '\x01';
constexpr char EOT = '\x04';
constexpr char XOFF = '\x13';
// More characters than this without a complete answer: nothing was heard.
constexpr int DETECTION_CARACTERES_MAX = 500;

// The identification probe on a direct line, down the baud rates until a
// device answers.
class TRDKalder : public TRDetection {
public:
  explicit TRDKalder(TKalder* racine);
  bool Recevoir(TCustomNoeud* source, const std::string& donnees, int erreur) override;
  bool Traiter(TCustomNoeud* noeud) override;

private:
  void DemarrerSonde();
  TKalder* racine_;
  int caracteres_ = 0;
  int tours_ = 0;  // full rounds of the rates without an answer
};

// The node of a modem call: everything below it is reached through the modem.
class TModem : public TCustomNoeud {
public:
  TModem(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse);
  void Initialiser() override;
};

class TRDModem : public TRDetection {
public:
  explicit TRDModem(TModem* modem);
  bool Recevoir(TCustomNoeud* source, const std::string& donnees, int erreur) override;
  bool Traiter(TCustomNoeud* noeud) override;
  void DemarrerSonde();

  int Alternance = 0;  // 0 plain probe, 1 enveloped probe

private:
  TModem* modem_;
  int caracteres_ = 0;
  bool commence_ = false;
  int tours_ = 0;  // full rounds of the two probes without an answer
};

// The node an identification answer calls for, made and added under
// `parent` with address 0. The kinds are tried in the order of the line.
TCustomNoeud* CreerNoeudDetecte(TKalder* racine, TCustomNoeud* parent, const std::string& reponse, bool parModem);
