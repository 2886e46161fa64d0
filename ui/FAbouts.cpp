#include "ui/FAbouts.h"

#include <vector>

#include "platform/forms/FormLoader.h"
#include "ui/TraductionsFormes.h"

std::string VersionFichier() {
#ifdef KALDER_VERSION_FICHIER
  return KALDER_VERSION_FICHIER;
#else
  return std::string();
#endif
}

std::string VersionCourte(std::string_view version) {
  for (int fois = 0; fois < 2; ++fois) {
    auto point = version.rfind('.');
    if (point == std::string_view::npos) return std::string();
    version = version.substr(0, point);
  }
  return std::string(version);
}

std::string VersionCourte() {
  return VersionCourte(VersionFichier());
}

namespace {

// Characters, not bytes: the lines are centred by blanks in a fixed font.
int Longueur(const std::string& texte) {
  int n = 0;
  for (unsigned char c : texte)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Lines of at most 34 characters are centred on 35 columns.
std::string Centree(const std::string& ligne) {
  int longueur = Longueur(ligne);
  if (longueur > 34) return ligne;
  return std::string(size_t((33 - longueur) / 2 + 1), ' ') + ligne;
}

const std::vector<std::string> kCredits = {
    "Kalder version ",
    "----------------------------------",
    "",
    "Maintenance des armoires",
    "de manoeuvre d'ascenseurs",
    "",
    "Conception et réalisation",
    "Brenmar",
    "",
    "Lecture et réglage des paramètres,",
    "défauts, courbes et supervision",
    "",
    "Version Linux",
    "Qt 6, C++20",
};

}  // namespace

TFAbout::TFAbout(TComponent* owner) : TForm(owner) {
  // The timer rolls the credits only while the box is shown (OnHide).
  DefineMethod("Timer1Timer", TNotifyEvent([this](TComponent* sender) { Timer1Timer(sender); }));
  LoadFormFromResource("FAbout.dfm", this);
  Panel1 = FormComponent<TPanel>(this, "Panel1");
  btOK = FormComponent<TButton>(this, "btOK");
  ScrollBox = FormComponent<TScrollBox>(this, "ScrollBox");
  Memo = FormComponent<TMemo>(this, "Memo");
  Timer1 = FormComponent<TTimer>(this, "Timer1");
  // The credits are centred with blanks: every character the same width.
  Memo->Font().SetName("Courier New");
  Memo->Font().SetSize(9);
  Memo->Lines().Assign(kCredits);
  Memo->SetHeight(kHauteurLigneAPropos * Memo->Lines().Count());
  OnShow = [this](TComponent* sender) { FormShow(sender); };
  OnHide = [this](TComponent*) { Timer1->SetEnabled(false); };
}

void TFAbout::FormShow(TComponent*) {
  // Shown again, the box keeps the lines it made the first time.
  if (!lignesPretes_) {
    lignesPretes_ = true;
    TraduireForme(this);
    TStrings& lignes = Memo->Lines();
    if (lignes.Count() > 0) lignes.Put(0, lignes[0] + VersionFichier());
    for (int i = 0; i < lignes.Count(); ++i) lignes.Put(i, Centree(lignes[i]));
  }
  // The box's scrolled area is made the size of what it shows while the
  // memo fits in it; the memo then rolls over that area, clipped by it,
  // and the box never needs its scroll bars.
  Memo->SetBounds(0, 0, ScrollBox->Width(), 1);
  ScrollBox->UpdateExtent();
  PlacerSousLaBoite();
  Timer1->SetEnabled(true);
}

void TFAbout::Timer1Timer(TComponent*) {
  Memo->SetTop(Memo->Top() - 1);
  ++Compteur;
  if (Compteur >= Memo->Height() + ScrollBox->Height()) PlacerSousLaBoite();
}

void TFAbout::PlacerSousLaBoite() {
  Memo->SetBounds(Memo->Left(), ScrollBox->Height(), Memo->Width(),
                  kHauteurLigneAPropos * Memo->Lines().Count());
  Compteur = 0;
}
