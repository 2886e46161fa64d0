#pragma once
// The curve window's options "Options": which measure each capture channel
// selects, the chart's title, the colour, width and visibility of each curve,
// an XY curve drawn from two others, animated zoom and the folder of capture
// files. The look of the curves and the two settings live in the registry
// under "\Software\Brenmar\Kalder\Graph".
//
// One per curve window, made with it; closing only hides it.
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/Forms.h"
#include "windows/DefinitionCourbes.h"

class TChart;
class TButton;
class TCheckBox;
class TColorDialog;
class TComboBox;
class TEdit;
class TKalderSeries;
class TLabel;
class TPageControl;
class TPanel;
class TScrollBox;
class TShape;
class TSpinEdit;
class TTabControl;
class TTabSheet;

extern const char* const CLE_GRAPH;  // "\Software\Brenmar\Kalder\Graph"

class TFGraphOption : public TForm {
public:
  // `graphe` is the curve window's chart.
  TFGraphOption(TComponent* owner, TChart* graphe);

  // One row per capture channel: "Visu" + (i + 1) and a box listing the
  // measures as Code + ", " + Titre. A change of the user calls
  // OnChoisirCanal with the row's index.
  void ConstruireCanaux(int nbMesures, const std::vector<TProfile>& profils);
  const std::vector<TComboBox*>& Canaux() const { return canaux_; }
  std::function<void(int canal)> OnChoisirCanal;
  // The XY curve changed the chart's curves: the window rescales.
  std::function<void()> OnActualiser;

  // The registry look: colour always, visibility and width with `complet`.
  void AppliquerCourbes(TChart* chart, bool complet);
  void Charger();
  void Sauver();
  // Shows the dialog modally on the curves or on the capture page; OK takes
  // the title and saves.
  TModalResult Afficher(bool pageCapture);
  // The curves changed: tabs and lists follow.
  void Rafraichir();
  // Builds the XY curve from the chosen X and Y curves.
  void RemplirXY();
  void AjouterXY();

  std::string Dossier() const;
  bool ZoomAnime() const;
  int IndexXY() const { return indexXY_; }

  TPageControl* Pages;
  TTabSheet* pgCapture;
  TTabSheet* pgCourbes;
  TTabSheet* pgAutre;
  TScrollBox* SbCapture;
  TEdit* Titre;
  TTabControl* TabCourbes;
  TShape* Shape;
  TButton* BtCouleur;
  TSpinEdit* Largeur;
  TCheckBox* cbVisible;
  TPanel* PanelXY;
  TComboBox* ValeursX;
  TComboBox* ValeursY;
  TButton* btXY;
  TCheckBox* cbZoom;
  TEdit* DossierGraph;
  TColorDialog* ColorDialog;
  TButton* btOK;
  TButton* btAnnuler;

private:
  void TabCourbesChange();
  void ChoisirCouleur();
  TKalderSeries* Courbe() const;
  TChart* graphe_;
  bool miseAJour_ = false;
  std::vector<TComboBox*> canaux_;
  int indexXY_ = -1;
};

// The user's data folder followed by message 112 ("\Graphiques", with "/").
std::string DossierGraphDefaut();
