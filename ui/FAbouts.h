#pragma once
// The about box and the program's version text.
#include <string>
#include <string_view>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

// The program's version, four dot-separated numbers ("0.1.0.0"), from the
// build; empty when the build gave none.
std::string VersionFichier();
// The version without its last two parts: "a.b.c.d" gives "a.b". The
// main window's first line, the automation reply to "Version" and the
// registry value "Version" use it.
std::string VersionCourte();
// The same for any version text; fewer than two dots give "".
std::string VersionCourte(std::string_view versionFichier);

// "A Propos de": the credits roll up endlessly in a scroll box above the
// OK button, one pixel every 50 ms. Shown modally from the main window's
// menu "A &Propos", then freed.
class TFAbout : public TForm {
public:
  explicit TFAbout(TComponent* owner);

  TPanel* Panel1;
  TButton* btOK;
  TScrollBox* ScrollBox;
  TMemo* Memo;  // first line "Kalder version ", the credits after it
  TTimer* Timer1;
  // Pixels the credits have rolled since they last started below the box.
  int Compteur = 0;

  // Translates the box, completes and centres the lines once, and puts the
  // credits just below the visible area.
  void FormShow(TComponent* sender);
  // Rolls the credits one pixel up; once they are out of sight at the top,
  // they start again from below.
  void Timer1Timer(TComponent* sender);

private:
  void PlacerSousLaBoite();
  bool lignesPretes_ = false;
};

// Height of one credit line in the memo, in pixels.
constexpr int kHauteurLigneAPropos = 16;
