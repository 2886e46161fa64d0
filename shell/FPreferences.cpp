#include "shell/FPreferences.h"

#include <algorithm>

#include "core/KqdFiles.h"
#include "core/TextFields.h"
#include "core/Traductions.h"
#include "ui/TraductionsFormes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Text.h"
#include "platform/win/Registry.h"
#include "ui/FAbouts.h"
#include "ui/InputQuerys.h"
#include "core/Registres.h"

TFPreference* FPreference = nullptr;

namespace {

TLabel* Etiquette(TComponent* owner, TWinControl* parent, const std::string& nom,
                  const std::string& texte, int left, int top) {
  auto* label = new TLabel(owner);
  label->SetName(nom);
  label->SetParent(parent);
  label->SetCaption(texte);
  label->SetLeft(left);
  label->SetTop(top);
  return label;
}

TCheckBox* CaseACocher(TComponent* owner, TWinControl* parent, const std::string& nom,
                       const std::string& texte, int left, int top, int width) {
  auto* box = new TCheckBox(owner);
  box->SetName(nom);
  box->SetParent(parent);
  box->SetCaption(texte);
  box->SetBounds(left, top, width, 20);
  return box;
}

TTabSheet* Onglet(TComponent* owner, TPageControl* pages, const std::string& nom, const std::string& texte) {
  auto* sheet = new TTabSheet(owner);
  sheet->SetName(nom);
  sheet->SetPageControl(pages);
  sheet->SetCaption(texte);
  return sheet;
}

// The old files compare a line and a word on the shorter of the two, so
// "Ram" stands for "Ram_min" and "o" for "oui".
bool SurLePlusCourt(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  return SameText(a.substr(0, n), b.substr(0, n));
}

// "0F000H", "f000" -> 0xF000; anything that is not hexadecimal raises.
uint32_t Hexadecimal(std::string valeur) {
  valeur = UpperCase(valeur);
  if (!valeur.empty() && valeur.back() == 'H') valeur.pop_back();
  return HexToInt(valeur);
}

bool OuiNon(const std::string& valeur) {
  return SurLePlusCourt(valeur, "oui") || SurLePlusCourt(valeur, "1");
}

const char* const kMotsCles[] = {"Ram_min", "Ram_max", "Par_min", "Par_max",
                                 "Adr_Defaut", "EcrAdr16", "Reinit", "Public"};

}  // namespace

TFPreference::TFPreference(TComponent* owner) : TForm(owner) {
  SetName("FPreference");
  SetCaption("Préferences");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetClientWidth(480);
  SetClientHeight(300);

  Pages = new TPageControl(this);
  Pages->SetName("Pages");
  Pages->SetParent(this);
  Pages->SetBounds(8, 8, 464, 248);

  tsStandard = Onglet(this, Pages, "tsStandard", "Standard");
  gbCommunication = new TGroupBox(this);
  gbCommunication->SetName("gbCommunication");
  gbCommunication->SetParent(tsStandard);
  gbCommunication->SetCaption("Communication");
  gbCommunication->SetBounds(8, 4, 440, 124);
  Etiquette(this, gbCommunication, "lbEssais", "Nombre d'essais Modem", 12, 22);
  TapiEssais = new TSpinEdit(this);
  TapiEssais->SetName("TapiEssais");
  TapiEssais->SetParent(gbCommunication);
  TapiEssais->SetBounds(180, 18, 64, 22);
  TapiEssais->SetMinValue(0);
  TapiEssais->SetMaxValue(99);
  TapiEssais->SetValue(3);
  Etiquette(this, gbCommunication, "lbAttente", "Delai entre les essais", 12, 48);
  TapiAttente = new TSpinEdit(this);
  TapiAttente->SetName("TapiAttente");
  TapiAttente->SetParent(gbCommunication);
  TapiAttente->SetBounds(180, 44, 64, 22);
  TapiAttente->SetMinValue(0);
  TapiAttente->SetMaxValue(9999);
  TapiAttente->SetValue(60);
  Etiquette(this, gbCommunication, "lbSecondes", "s", 250, 48);
  Etiquette(this, gbCommunication, "lbPeripherique", "Périphérique", 12, 74);
  Device = new TComboBox(this);
  Device->SetName("Device");
  Device->SetParent(gbCommunication);
  Device->SetStyle(csDropDownList);
  Device->SetBounds(120, 70, 308, 22);
  Device->OnChange = [this](TComponent* sender) { DeviceChange(sender); };
  Etiquette(this, gbCommunication, "lbPrefixe", "Préfixe modem", 12, 100);
  PrefixeModem = new TEdit(this);
  PrefixeModem->SetName("PrefixeModem");
  PrefixeModem->SetParent(gbCommunication);
  PrefixeModem->SetBounds(120, 96, 120, 22);
  PrefixeModem->SetText("");
  cbTjVisible = CaseACocher(this, tsStandard, "cbTjVisible", "Explorateur toujours Visible", 8, 136, 300);
  cbSauveMotDePasse =
      CaseACocher(this, tsStandard, "cbSauveMotDePasse", "Sauvegarder le mot de passe", 8, 158, 300);
  cbAnnuaire = CaseACocher(this, tsStandard, "cbAnnuaire", "Utiliser l'annuaire", 8, 180, 300);
  LBRegion = Etiquette(this, tsStandard, "LBRegion", "FR", 420, 184);
  LBRegion->OnClick = [this](TComponent* sender) { LBRegionClick(sender); };

  tsTechnicien = Onglet(this, Pages, "tsTechnicien", "Technicien");
  cbHistorique = CaseACocher(
      this, tsTechnicien, "cbHistorique",
      "Utilisation du module de base de données d'historique (logiciel séparé).", 8, 12, 444);

  TSBrenmar = Onglet(this, Pages, "TSBrenmar", "Brenmar");
  Etiquette(this, TSBrenmar, "lbBauds", "Bauds", 8, 16);
  Baud = new TComboBox(this);
  Baud->SetName("Baud");
  Baud->SetParent(TSBrenmar);
  Baud->SetStyle(csDropDownList);
  Baud->SetBounds(90, 12, 100, 22);
  Baud->Items().Assign(std::vector<std::string>{"Auto", "1200", "2400", "4800", "9600"});
  Baud->SetItemIndex(0);
  Etiquette(this, TSBrenmar, "lbSimulation", "Simulation", 8, 44);
  Simulation = new TComboBox(this);
  Simulation->SetName("Simulation");
  Simulation->SetParent(TSBrenmar);
  Simulation->SetBounds(90, 40, 200, 22);
  Simulation->Items().Assign(
      std::vector<std::string>{"Orve-V02 16/01/2003", "TModemQuorvane", "TQel", "TK208"});
  Simulation->SetText("");
  Trace = CaseACocher(this, TSBrenmar, "Trace", "Trace", 8, 72, 200);
  BTConversion = new TButton(this);
  BTConversion->SetName("BTConversion");
  BTConversion->SetParent(TSBrenmar);
  BTConversion->SetCaption("Conversion d'un fichier Dos");
  BTConversion->SetBounds(8, 104, 200, 25);
  BTConversion->OnClick = [this](TComponent* sender) { BTConversionClick(sender); };

  TSRetD = Onglet(this, Pages, "TSRetD", "R&&D");
  TestAutomation = CaseACocher(this, TSRetD, "TestAutomation", "FAutomation", 8, 12, 200);
  Button1 = new TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(TSRetD);
  Button1->SetCaption("Création d'un fichier SAM");
  Button1->SetBounds(8, 44, 200, 25);
  // The SAM file encoder comes with its own window; until then the button
  // says what it is for but does nothing.
  Button1->SetEnabled(false);
  Button1->OnClick = [this](TComponent* sender) { Button1Click(sender); };

  btOK = new TButton(this);
  btOK->SetName("btOK");
  btOK->SetParent(this);
  btOK->SetCaption("OK");
  btOK->SetBounds(312, 266, 75, 25);
  btOK->SetDefault(true);
  btOK->ModalResult = mrOk;
  btOK->OnClick = [this](TComponent* sender) { btOKClick(sender); };

  btAnnuler = new TButton(this);
  btAnnuler->SetName("btAnnuler");
  btAnnuler->SetParent(this);
  btAnnuler->SetCaption("Annuler");
  btAnnuler->SetBounds(397, 266, 75, 25);
  btAnnuler->Cancel = true;
  btAnnuler->ModalResult = mrCancel;
  btAnnuler->OnClick = [this](TComponent* sender) { btAnnulerClick(sender); };

  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetName("OpenDialog");
  OpenDialog->Filter = "*.kqd|*.kqd|*.*|*.*";

  Pages->SetActivePage(tsStandard);
  OnShow = [this](TComponent* sender) { FormShow(sender); };
  OnClose = [this](TComponent* sender, TCloseAction& action) { FormClose(sender, action); };
}

void TFPreference::FormShow(TComponent*) {
  if (!traduite_) {
    traduite_ = true;
    TraduireForme(this);
  }
  LBRegion->SetCaption(CodeLangue());
  Pages->SetActivePage(tsStandard);
}

void TFPreference::FormClose(TComponent*, TCloseAction&) {
  // Closed by its title bar: edits not saved are undone, as with "Annuler".
  if (ModalResult() != mrOk && !relue_) {
    LirePreferences();
    DeviceChange(this);
  }
  relue_ = false;
}

void TFPreference::LirePreferences() {
  TRegistry registre;
  bool existait = registre.KeyExists(CLE_KALDER);
  registre.OpenKey(CLE_KALDER, true);
  // A value of another type (edited by hand) counts as missing.
  auto entier = [&](const char* nom, int& valeur) {
    if (registre.GetDataType(nom) != TRegDataType::rdInteger) return false;
    valeur = registre.ReadInteger(nom);
    return true;
  };
  auto texte = [&](const char* nom, std::string& valeur) {
    if (registre.GetDataType(nom) != TRegDataType::rdString) return false;
    valeur = registre.ReadString(nom);
    return true;
  };
  auto caseACocher = [&](const char* nom, TCheckBox* box) {
    int valeur;
    if (entier(nom, valeur)) box->SetChecked(valeur != 0);
  };

  int n;
  std::string s;
  if (entier("TapiEssais", n)) TapiEssais->SetValue(n);
  if (entier("TapiAttente", n)) TapiAttente->SetValue(n);
  if (entier("Baud", n) && n >= 0 && n < Baud->Items().Count())
    Baud->SetItemIndex(n);
  else
    Baud->SetItemIndex(0);
  if (texte("Simulation", s)) Simulation->SetText(s);
  caseACocher("TjVisible", cbTjVisible);
  caseACocher("Trace", Trace);
  if (texte("DeviceID", s)) {
    int index = -1;
    for (int i = 0; i < Device->Items().Count() && index < 0; ++i)
      if (Device->Items()[i] == s) index = i;
    Device->SetItemIndex(index);
  }
  caseACocher("SauveMotDePasse", cbSauveMotDePasse);
  caseACocher("TestAutomation", TestAutomation);
  caseACocher("Annuaire", cbAnnuaire);
  caseACocher("Historique", cbHistorique);
  if (texte("PrefixeModem", s)) PrefixeModem->SetText(s);

  if (!existait) EcrirePreferences();
}

void TFPreference::EcrirePreferences() {
  TRegistry registre;
  registre.OpenKey(CLE_KALDER, true);
  auto booleen = [&](const char* nom, TCheckBox* box) { registre.WriteInteger(nom, box->Checked() ? 1 : 0); };
  registre.WriteString("Version", VersionCourte());
  registre.WriteInteger("TapiEssais", TapiEssais->Value());
  registre.WriteInteger("TapiAttente", TapiAttente->Value());
  registre.WriteInteger("Baud", Baud->ItemIndex());
  registre.WriteString("Simulation", Simulation->GetText());
  booleen("SauveMotDePasse", cbSauveMotDePasse);
  booleen("Trace", Trace);
  booleen("TjVisible", cbTjVisible);
  int device = Device->ItemIndex();
  registre.WriteString("DeviceID", device >= 0 ? Device->Items()[device] : std::string());
  booleen("TestAutomation", TestAutomation);
  booleen("Annuaire", cbAnnuaire);
  booleen("Historique", cbHistorique);
  registre.WriteString("PrefixeModem", PrefixeModem->GetText());
}

void TFPreference::btOKClick(TComponent*) {
  EcrirePreferences();
}

void TFPreference::btAnnulerClick(TComponent*) {
  LirePreferences();
  relue_ = true;
  // The main window's list showed the edited device; it follows back.
  DeviceChange(this);
}

void TFPreference::DeviceChange(TComponent*) {
  if (OnDeviceChange) OnDeviceChange(this);
}

void TFPreference::LBRegionClick(TComponent*) {
  try {
    if (!EditerFichierLangue()) MessageDlgOver(this, RuntimeText(rtNoEditor, NomFichierLangue()), mtError, mbOK);
  } catch (const Exception& e) {
    MessageDlgOver(this, e.Message(), mtError, mbOK);
  }
}

void TFPreference::Button1Click(TComponent*) {}

std::string TFPreference::NomFichierConverti(const std::string& fichierDos) {
  if (SameText(ExtractFileExt(fichierDos), ".kqd")) return ChangeFileExt(fichierDos, ".converti.kqd");
  return ChangeFileExt(fichierDos, ".kqd");
}

void TFPreference::ConvertirFichierDos(std::vector<std::string>& lignes, std::string& identification) {
  uint32_t ramMin = 0, ramMax = 0, parMin = 0, parMax = 0;
  int64_t defaut = -1;
  bool ecrAdr16 = false, reinit = false;
  std::vector<std::string> variables;

  for (size_t numero = 0; numero < lignes.size(); ++numero) {
    const std::string& ligne = lignes[numero];
    if (Trim(ligne).empty()) continue;
    try {
      for (int k = 0; k < int(std::size(kMotsCles)); ++k) {
        if (!SurLePlusCourt(ligne, kMotsCles[k])) continue;
        // Blanks around "=" are common in the old files and mean nothing.
        std::string valeur = Trim(ExtractField(2, ligne, "="));
        switch (k) {
          case 0: ramMin = Hexadecimal(valeur); break;
          case 1: ramMax = Hexadecimal(valeur); break;
          case 2: parMin = Hexadecimal(valeur); break;
          case 3: parMax = Hexadecimal(valeur); break;
          case 4: defaut = Hexadecimal(valeur); break;
          case 5: ecrAdr16 = OuiNon(valeur); break;
          case 6: reinit = OuiNon(valeur); break;
          default: {
            std::vector<std::string> champs;
            int nombre = std::min(SplitFields(ligne, ";", champs, 29), 30);
            std::string variable;
            if (nombre >= 3) {
              variable = Trim(champs[2]) + "=" + Trim(champs[1]);
              for (int i = 3; i < nombre; ++i) variable += "," + Trim(champs[size_t(i)]);
            }
            variables.push_back(variable);
          }
        }
      }
    } catch (const Exception&) {
      throw Exception("Erreur de conversion en ligne : " + IntToStr(int64_t(numero + 1)));
    }
  }

  std::string id, texte;
  DemanderTexte(this, "[Kalder]", "ID", id);
  DemanderTexte(this, "[Kalder]", "Texte", texte);
  identification = Trim(id);

  std::vector<std::string> resultat = {
      "[Kalder]",
      "ID=" + identification,
      "Texte=" + texte,
      std::string("EcrAdr16=") + (ecrAdr16 ? "1" : "0"),
      std::string("Reinit=") + (reinit ? "1" : "0"),
  };
  if (defaut >= 0) resultat.push_back("Defaut=" + IntToHex(uint64_t(defaut), 4));
  for (const char* l : {"", "[Fiches]", "TFGrille=Tableaux des paramètres et variables", "", "[Pages]"})
    resultat.push_back(l);
  resultat.push_back("Variables=" + IntToHex(ramMin, 4) + "," + IntToHex(ramMax, 4) + ",R");
  resultat.push_back("Parametres=" + IntToHex(parMin, 4) + "," + IntToHex(parMax, 4) + ",R+W");
  resultat.push_back("");
  resultat.push_back("[Variables]");
  resultat.insert(resultat.end(), variables.begin(), variables.end());
  resultat.push_back("");
  resultat.push_back("[Hints]");
  lignes = std::move(resultat);
}

void TFPreference::BTConversionClick(TComponent*) {
  if (!OpenDialog->Execute()) return;
  const std::string source = OpenDialog->FileName;
  const std::string cible = NomFichierConverti(source);
  try {
    TStringList fichier;
    fichier.LoadFromFile(source);
    std::vector<std::string> lignes(fichier.begin(), fichier.end());
    std::string identification;
    ConvertirFichierDos(lignes, identification);

    if (FileExists(cible) &&
        MessageDlgOver(this, "Le fichier " + cible + " existe déjà. Le remplacer ?", mtConfirmation,
                       mbYes | mbNo) != mrYes)
      return;
    TStringList sortie;
    for (const auto& l : lignes) sortie.Add(l);
    sortie.SaveToFile(cible);

    // An empty item would be a key every identification starts with: the
    // file would be taken for any device.
    std::vector<std::string> items;
    for (const auto& item : SplitString(identification, ',')) {
      if (items.size() == 64) break;
      std::string propre = Trim(item);
      if (!propre.empty()) items.push_back(propre);
    }
    if (!items.empty()) {
      std::string config = FichierConfig ? FichierConfig() : std::string();
      if (config.empty()) config = ProgramFolder() + "kalder.ini";
      TKqdFile ini(config);
      for (const auto& item : items) ini.WriteString("Fichiers", item, ExtractFileName(cible));
      ini.UpdateFile();
      Simulation->SetText(items.front());
    }
    EcrirePreferences();
    MessageDlgOver(this, "OK", mtInformation, mbOK);
  } catch (const Exception& e) {
    MessageDlgOver(this, e.Message(), mtError, mbOK);
  }
}
