#pragma once
// The capture dialog "Capture": receives a capture from the device (the
// curve stream of command 90), decodes it into one sample per channel and
// time step, shows the samples as they come, and counts the bytes received
// and the framing errors. With "Captures multiples" a new capture follows
// each one until the user presses "Annuler".
//
// The curve window adds one preview series per channel to `Apercu`, shows
// the dialog modally, and then takes the preview series' values.
#include <memory>

#include "platform/forms/Forms.h"

class TButton;
class TChart;
class TCheckBox;
class TCustomNoeud;
class TDecodeurCapture;
class TFastLineSeries;
class TPanel;
class TRequete;

class TFGraphCapture : public TForm {
public:
  TFGraphCapture(TComponent* owner, TCustomNoeud* noeud);
  ~TFGraphCapture() override;

  // What a chunk of the stream does (the request's callback); public for
  // the tests' sake, as the device is what calls it.
  void Reception(TRequete* requete);
  // Each channel series takes its collected samples; the latest fill the
  // preview.
  void MettreAJourApercu();

  int NbCanaux() const { return nbCanaux_; }
  long Recus() const { return recus_; }
  int Erreurs() const;
  // Preview updates so far.
  int MisesAJour() const { return misesAJour_; }
  TRequete* Requete() const { return requete_; }
  // Null once the node has gone (the line was lost under the capture).
  TCustomNoeud* Noeud() const { return noeud_; }

  TChart* Apercu;
  TPanel* PnRecus;
  TPanel* PnErreurs;
  TPanel* pnCapturePrete;
  TCheckBox* cbMultiples;
  TButton* btAnnuler;

private:
  void Demarrer();
  void Lancer();
  void Liberer();

  TCustomNoeud* noeud_;
  TRequete* requete_ = nullptr;
  std::unique_ptr<TDecodeurCapture> decodeur_;
  int nbCanaux_ = 0;
  long depuisApercu_ = 0;
  long recus_ = 0;
  int misesAJour_ = 0;
};
