#pragma once
// What a device's definition file says about its curves: the measures a
// capture channel may select and the time step of the captures (section
// "Captures"), the number of channels and the automatic trigger (section
// "Graph"). Numbers are read with "." whatever the locale.
#include <optional>
#include <string>
#include <vector>

class TMemIniFile;

// One measure a channel may select.
struct TProfile {
  std::string Titre;
  std::string Code;  // hexadecimal: the channel variable's value that selects it
  double Ratio = 1.0;
  double Zero = 0.0;
  std::string Unite;
};

struct TDeclenchement {
  int Adresse = 0;
  int Bit = 0;
  int Niveau = 0;
};

struct TDefinitionCourbes {
  std::vector<TProfile> Profils;
  double CadenceCapture = 1.0;
  std::string UniteTempsCapture;
  int NbMesures = 0;
  std::optional<TDeclenchement> Auto;
  // One text per unreadable line of "Captures" (the line is skipped).
  std::vector<std::string> Erreurs;
};

TDefinitionCourbes LireDefinitionCourbes(const TMemIniFile& definition);

// Whether the trigger's bit of the first byte of a poll's answer is at its
// level.
bool NiveauAtteint(const std::string& reponse, const TDeclenchement& d);

// Captures once per change to the level: true when a poll should start one.
class TDetecteurFront {
public:
  bool Nouveau(bool etat) {
    bool front = etat && !etat_;
    etat_ = etat;
    return front;
  }

private:
  bool etat_ = false;
};
