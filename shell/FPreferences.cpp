#include "shell/FPreferences.h"

#include <algorithm>
#include <optional>

#include "core/KqdFiles.h"
#include "core/TextFields.h"
#include "core/Traductions.h"
#include "ui/TraductionsFormes.h"
#include "platform/forms/FormLoader.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Text.h"
#include "platform/win/Registry.h"
#include "shell/FSams.h"
#include "ui/FAbouts.h"
#include "ui/InputQuerys.h"
#include "core/Registres.h"

TFPreference* FPreference = nullptr;

namespace {

// The old files compare a line and a word on the shorter of the two, so
// "Ram" stands for "Ram_min" and "o" for "oui".
bool SurLePlusCourt(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  return SameText(a.substr(0, n), b.substr(0, n));
}

// "0F000H", "f000" -> 0xF000; anything else raises, saying what is wrong
// with the value.
uint32_t Hexadecimal(const std::string& valeur) {
  std::string chiffres = UpperCase(valeur);
  if (!chiffres.empty() && chiffres.back() == 'H') chiffres.pop_back();
  uint32_t nombre = 0;
  if (TryHexToInt(chiffres, nombre)) return nombre;
  if (valeur.empty())
    throw Exception(
        TraduireTexte("TFPreference", "MsgValeurAbsente", "un nombre hexadécimal y est attendu et il n'y en a pas"));
  throw Exception(Format(TraduireTexte("TFPreference", "MsgPasHexadecimal",
                                       "« %s » n'est pas un nombre hexadécimal de 8 chiffres au plus"),
                         {valeur}));
}

bool OuiNon(const std::string& valeur) {
  return SurLePlusCourt(valeur, "oui") || SurLePlusCourt(valeur, "1");
}

const char* const kNonEcrit = "Le fichier %s ne peut pas être écrit : %s";

// Runs `action` on the file `nom`; when the file cannot be read or written,
// raises the translated message `cle` naming it and the system's reason.
template <class Action>
void SurFichier(const char* cle, const char* defaut, const std::string& nom, Action action) {
  try {
    action();
  } catch (const EFileError& e) {
    throw Exception(Format(TraduireTexte("TFPreference", cle, defaut), {nom, e.Reason()}));
  }
}

const char* const kMotsCles[] = {"Ram_min", "Ram_max", "Par_min", "Par_max",
                                 "Adr_Defaut", "EcrAdr16", "Reinit", "Public"};

// Whether the lines hold one of the lines that give a definition its pages
// or its variables. A definition file has "EcrAdr16" and "Reinit" lines too:
// taken for a DOS file, it would become an empty definition.
bool ContientMemoireDos(const std::vector<std::string>& lignes) {
  for (const auto& ligne : lignes) {
    if (Trim(ligne).empty()) continue;
    for (const char* mot : {"Ram_min", "Ram_max", "Par_min", "Par_max", "Public"})
      if (SurLePlusCourt(ligne, mot)) return true;
  }
  return false;
}

// The keys an identification gives, at most 64. An empty one would be a key
// every identification starts with: the file would be taken for any device.
std::vector<std::string> ItemsIdentification(const std::string& identification) {
  std::vector<std::string> items;
  for (const auto& item : SplitString(identification, ',')) {
    if (items.size() == 64) break;
    std::string propre = Trim(item);
    if (!propre.empty()) items.push_back(propre);
  }
  return items;
}

// What the user is told once the definition file `cible` is written and
// registered in `config` under `items`.
std::string CompteRenduConversion(const std::string& cible, const std::string& config,
                                  const std::vector<std::string>& items) {
  std::string compteRendu =
      Format(TraduireTexte("TFPreference", "MsgConverti", "Le fichier de définition %s a été écrit."), {cible});
  if (items.empty())
    return compteRendu + "\n" +
           TraduireTexte("TFPreference", "MsgSansIdentification",
                         "Aucune identification n'a été donnée : aucun appareil ne le prendra.");
  std::string liste;
  for (const auto& item : items) liste += (liste.empty() ? "" : ", ") + item;
  return compteRendu + "\n" +
         Format(TraduireTexte("TFPreference", "MsgIdentifications",
                              "Il servira aux appareils d'identification %s (section [Fichiers] de %s).\nLa "
                              "simulation est maintenant « %s » : cet appareil répondra à la prochaine connexion."),
                {liste, config, items.front()});
}

// The identifications the "Fichiers" section of `config` gives to the
// definition file `fichier`, joined by ", ".
std::string IdentificationsDuFichier(const std::string& config, const std::string& fichier) {
  TKqdFile ini(config);
  TStringList fichiers;
  ini.ReadSectionValues("Fichiers", fichiers);
  std::string liste;
  for (int i = 0; i < fichiers.Count(); ++i)
    if (SameText(Trim(fichiers.ValueFromIndex(i)), fichier)) liste += (liste.empty() ? "" : ", ") + fichiers.Names(i);
  return liste;
}

// The identifications among `items` that the "Fichiers" section of `config`
// gives to another definition file than `fichier`, one line each naming
// that file.
std::string IdentificationsDejaPrises(const std::string& config, const std::vector<std::string>& items,
                                      const std::string& fichier) {
  TKqdFile ini(config);
  std::string prises;
  for (const auto& item : items) {
    std::string actuel = ini.ReadString("Fichiers", item, "");
    if (actuel.empty() || SameText(actuel, fichier)) continue;
    prises += Format(TraduireTexte("TFPreference", "MsgIdentificationPrise",
                                   "L'identification « %s » désigne déjà le fichier de définition %s."),
                     {item, actuel}) +
              "\n";
  }
  return prises;
}

}  // namespace

TFPreference::TFPreference(TComponent* owner) : TForm(owner) {
  DefineMethod("DeviceChange", TNotifyEvent([this](TComponent* sender) { DeviceChange(sender); }));
  DefineMethod("LBRegionClick", TNotifyEvent([this](TComponent* sender) { LBRegionClick(sender); }));
  DefineMethod("BTConversionClick", TNotifyEvent([this](TComponent* sender) { BTConversionClick(sender); }));
  DefineMethod("Button1Click", TNotifyEvent([this](TComponent* sender) { Button1Click(sender); }));
  DefineMethod("btOKClick", TNotifyEvent([this](TComponent* sender) { btOKClick(sender); }));
  DefineMethod("btAnnulerClick", TNotifyEvent([this](TComponent* sender) { btAnnulerClick(sender); }));
  LoadFormFromResource("FPreference.dfm", this);
  Pages = FormComponent<TPageControl>(this, "Pages");
  tsStandard = FormComponent<TTabSheet>(this, "tsStandard");
  gbCommunication = FormComponent<TGroupBox>(this, "gbCommunication");
  TapiEssais = FormComponent<TSpinEdit>(this, "TapiEssais");
  TapiAttente = FormComponent<TSpinEdit>(this, "TapiAttente");
  Device = FormComponent<TComboBox>(this, "Device");
  PrefixeModem = FormComponent<TEdit>(this, "PrefixeModem");
  cbTjVisible = FormComponent<TCheckBox>(this, "cbTjVisible");
  cbSauveMotDePasse = FormComponent<TCheckBox>(this, "cbSauveMotDePasse");
  cbAnnuaire = FormComponent<TCheckBox>(this, "cbAnnuaire");
  LBRegion = FormComponent<TLabel>(this, "LBRegion");
  tsTechnicien = FormComponent<TTabSheet>(this, "tsTechnicien");
  cbHistorique = FormComponent<TCheckBox>(this, "cbHistorique");
  TSBrenmar = FormComponent<TTabSheet>(this, "TSBrenmar");
  Baud = FormComponent<TComboBox>(this, "Baud");
  Simulation = FormComponent<TComboBox>(this, "Simulation");
  Trace = FormComponent<TCheckBox>(this, "Trace");
  BTConversion = FormComponent<TButton>(this, "BTConversion");
  TSRetD = FormComponent<TTabSheet>(this, "TSRetD");
  TestAutomation = FormComponent<TCheckBox>(this, "TestAutomation");
  Button1 = FormComponent<TButton>(this, "Button1");
  btOK = FormComponent<TButton>(this, "btOK");
  btAnnuler = FormComponent<TButton>(this, "btAnnuler");
  OpenDialog = FormComponent<TOpenDialog>(this, "OpenDialog");
  OnShow = [this](TComponent* sender) { FormShow(sender); };
  OnClose = [this](TComponent* sender, TCloseAction& action) { FormClose(sender, action); };
}

void TFPreference::FormShow(TComponent*) {
  if (!traduite_) {
    traduite_ = true;
    TraduireForme(this);
  }
  // As saved now: another copy of the program may have changed them.
  Relire();
  LBRegion->SetCaption(CodeLangue());
  Pages->SetActivePage(tsStandard);
}

void TFPreference::FormClose(TComponent*, TCloseAction&) {
  // Closed by its title bar: edits not saved are undone, as with "Annuler".
  if (ModalResult() != mrOk && !retabli_) {
    Retablir();
    DeviceChange(this);
  }
  retabli_ = false;
}

void TFPreference::LirePreferences() {
  if (!Relire()) Ecrire(true);
}

std::vector<TFPreference::Champ> TFPreference::Champs() const {
  auto spin = [](const char* nom, TSpinEdit* s) {
    return Champ{nom, [s] { return Valeur(s->Value()); },
                 [s](const Valeur& v) {
                   s->SetValue(std::get<int>(v));
                   // A text typed and not taken over would show again on reopening.
                   s->ShowValue();
                 },
                 {}};
  };
  auto texte = [](const char* nom, auto* c) {
    return Champ{nom, [c] { return Valeur(c->GetText()); },
                 [c](const Valeur& v) { c->SetText(std::get<std::string>(v)); }, {}};
  };
  auto booleen = [](const char* nom, TCheckBox* c) {
    return Champ{nom, [c] { return Valeur(c->Checked() ? 1 : 0); },
                 [c](const Valeur& v) { c->SetChecked(std::get<int>(v) != 0); }, {}};
  };
  TComboBox* baud = Baud;
  TComboBox* device = Device;
  return {
      spin("TapiEssais", TapiEssais),
      spin("TapiAttente", TapiAttente),
      // An index the list does not have, or none saved: its first item.
      {"Baud", [baud] { return Valeur(baud->ItemIndex()); },
       [baud](const Valeur& v) {
         int n = std::get<int>(v);
         baud->SetItemIndex(n >= 0 && n < baud->Items().Count() ? n : 0);
       },
       Valeur(0)},
      texte("Simulation", Simulation),
      booleen("SauveMotDePasse", cbSauveMotDePasse),
      booleen("Trace", Trace),
      booleen("TjVisible", cbTjVisible),
      // The device by its line's text; one no longer in the list selects none.
      {"DeviceID",
       [device] {
         int i = device->ItemIndex();
         return Valeur(i >= 0 ? device->Items()[i] : std::string());
       },
       [device](const Valeur& v) {
         int index = -1;
         for (int i = 0; i < device->Items().Count() && index < 0; ++i)
           if (device->Items()[i] == std::get<std::string>(v)) index = i;
         device->SetItemIndex(index);
       },
       {}},
      booleen("TestAutomation", TestAutomation),
      booleen("Annuaire", cbAnnuaire),
      booleen("Historique", cbHistorique),
      texte("PrefixeModem", PrefixeModem),
  };
}

bool TFPreference::Relire() {
  TRegistry registre;
  if (!registre.OpenKeyReadOnly(CLE_KALDER)) {
    lus_ = Reglages();
    return false;
  }
  for (const Champ& champ : Champs()) {
    // A value of another type (edited by hand) counts as missing.
    bool entier = std::holds_alternative<int>(champ.valeur());
    if (registre.GetDataType(champ.nom) == (entier ? TRegDataType::rdInteger : TRegDataType::rdString))
      champ.montrer(entier ? Valeur(registre.ReadInteger(champ.nom)) : Valeur(registre.ReadString(champ.nom)));
    else if (champ.absent)
      champ.montrer(*champ.absent);
  }
  // A setting the file does not hold keeps the value in use, the default
  // on a fresh profile: OK then saves it when the user changes it.
  lus_ = Reglages();
  return true;
}

void TFPreference::Retablir() {
  std::vector<Champ> champs = Champs();
  for (size_t i = 0; i < lus_.size(); ++i) champs[i].montrer(lus_[i].second);
}

std::vector<TFPreference::Reglage> TFPreference::Reglages() const {
  std::vector<Reglage> reglages;
  for (const Champ& champ : Champs()) reglages.emplace_back(champ.nom, champ.valeur());
  return reglages;
}

void TFPreference::EcrirePreferences() { Ecrire(lus_.empty()); }

void TFPreference::Ecrire(bool toutes, const std::string& seul) {
  std::vector<Reglage> reglages = Reglages();
  if (lus_.size() != reglages.size()) lus_ = reglages, toutes = true;
  TRegistry registre;
  bool ouvert = false;
  for (size_t i = 0; i < reglages.size(); ++i) {
    if (!seul.empty() && reglages[i].first != seul) continue;
    // Written back as read, a setting would undo what another copy saved since.
    if (!toutes && reglages[i].second == lus_[i].second) continue;
    if (!ouvert) {
      registre.OpenKey(CLE_KALDER, true);
      registre.WriteString("Version", VersionCourte());
      ouvert = true;
    }
    const char* nom = reglages[i].first;
    if (const int* entier = std::get_if<int>(&reglages[i].second))
      registre.WriteInteger(nom, *entier);
    else
      registre.WriteString(nom, std::get<std::string>(reglages[i].second));
    lus_[i] = reglages[i];
  }
}

void TFPreference::btOKClick(TComponent*) {
  EcrirePreferences();
}

void TFPreference::btAnnulerClick(TComponent*) {
  // The values in use, not the file's: a setting it does not hold yet would
  // keep the edit, and OK would then find nothing changed.
  Retablir();
  retabli_ = true;
  // The main window's list showed the edited device; it follows back.
  DeviceChange(this);
}

void TFPreference::DeviceChange(TComponent*) {
  if (OnDeviceChange) OnDeviceChange(this);
}

void TFPreference::LBRegionClick(TComponent*) {
  try {
    std::string message = RuntimeText(rtNoEditor, NomFichierLangue());
    if (!EditerFichierLangue([message] { MessageDlg(message, mtError, mbOK); })) MessageDlgOver(this, message, mtError, mbOK);
  } catch (const Exception& e) {
    MessageDlgOver(this, e.Message(), mtError, mbOK);
  }
}

void TFPreference::Button1Click(TComponent*) {
  TFSam encodeur(this);
  encodeur.ShowModal();
}

std::string TFPreference::NomFichierConverti(const std::string& fichierDos) {
  if (SameText(ExtractFileExt(fichierDos), ".kqd")) return ChangeFileExt(fichierDos, ".converti.kqd");
  return ChangeFileExt(fichierDos, ".kqd");
}

bool TFPreference::ConvertirFichierDos(std::vector<std::string>& lignes, std::string& identification) {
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
    } catch (const Exception& e) {
      throw Exception(
          Format(TraduireTexte("TFPreference", "MsgErreurLigne", "Erreur de conversion en ligne %d « %s » : %s."),
                 {int64_t(numero + 1), Trim(ligne), e.Message()}));
    }
  }

  std::string id, texte;
  if (!DemanderTexte(this, "[Kalder]", "ID", id) || !DemanderTexte(this, "[Kalder]", "Texte", texte)) return false;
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
  return true;
}

std::string TFPreference::FichierConfiguration() const {
  std::string config = FichierConfig ? FichierConfig() : std::string();
  // Named whole: the user is told where it is.
  return ExpandFileName(config.empty() ? ProgramFolder() + "kalder.ini" : config);
}

std::string TFPreference::DossierDefinitions() const { return ExtractFilePath(FichierConfiguration()); }

bool TFPreference::LireFichierDos(const std::string& source, std::vector<std::string>& lignes,
                                  std::string& identification) {
  std::string raison;
  std::optional<std::string> octets = ReadFileBytes(source, &raison);
  if (!octets)
    throw Exception(Format(TraduireTexte("TFPreference", "MsgLecture", "Le fichier %s ne peut pas être lu : %s"),
                           {source, raison}));
  // A picture, or a definition file, chosen by mistake: refused before the
  // user is asked anything.
  if (!IsPlainText(*octets)) throw Exception(RuntimeText(rtFileNotText, source));
  TStringList fichier;
  fichier.SetText(DecodeText(std::move(*octets)).Text);
  lignes.assign(fichier.begin(), fichier.end());
  if (!ContientMemoireDos(lignes))
    throw Exception(Format(TraduireTexte("TFPreference", "MsgPasDos",
                                         "Le fichier %s n'est pas un fichier de variables Dos : il n'a aucune ligne "
                                         "Ram_min, Ram_max, Par_min, Par_max ou Public. Rien n'a été converti."),
                           {source}));
  try {
    return ConvertirFichierDos(lignes, identification);
  } catch (const Exception& e) {
    throw Exception(Format(TraduireTexte("TFPreference", "MsgNonConverti",
                                         "Le fichier %s n'a pas été converti.\n%s\nRien n'a été écrit."),
                           {source, e.Message()}));
  }
}

bool TFPreference::RepointerIdentifications(const std::string& config, const std::vector<std::string>& items,
                                            const std::string& cible) {
  std::string prises = IdentificationsDejaPrises(config, items, ExtractFileName(cible));
  if (prises.empty()) return true;
  std::string question = Format(TraduireTexte("TFPreference", "MsgRepointer", "Désigner désormais %s ?"),
                                {ExtractFileName(cible)});
  return MessageDlgOver(this, prises + question, mtConfirmation, mbYes | mbNo, 0, mbNo) == mrYes;
}

void TFPreference::RefuserFichierConfiguration(const std::string& source, const std::string& cible,
                                               const std::string& config) {
  if (!EstFichierLangue(cible) && !SameText(ExpandFileName(cible), ExpandFileName(config))) return;
  throw Exception(Format(
      TraduireTexte("TFPreference", "MsgFichierConfiguration",
                    "Le fichier Dos %s donnerait %s : c'est le fichier de configuration et de langue de "
                    "l'installation, qui désigne le fichier de définition de chaque appareil (section [Fichiers]). "
                    "Il n'est jamais le résultat d'une conversion.\nRenommez le fichier Dos avant de le convertir. "
                    "Rien n'a été converti."),
      {source, cible}));
}

bool TFPreference::RemplacerDefinition(const std::string& config, const std::string& cible) {
  std::string identifications = IdentificationsDuFichier(config, ExtractFileName(cible));
  std::string question =
      identifications.empty()
          ? Format(TraduireTexte("TFPreference", "MsgRemplacer", "Le fichier %s existe déjà. Le remplacer ?"),
                   {cible})
          : Format(TraduireTexte("TFPreference", "MsgRemplacerIdentifications",
                                 "Le fichier %s existe déjà : c'est le fichier de définition des appareils "
                                 "d'identification %s.\nLe remplacer ?"),
                   {cible, identifications});
  return MessageDlgOver(this, question, mtConfirmation, mbYes | mbNo, 0, mbNo) == mrYes;
}

void TFPreference::EnregistrerDefinition(const std::string& cible, const std::string& config,
                                         const std::vector<std::string>& lignes,
                                         const std::vector<std::string>& items) {
  TStringList sortie;
  for (const auto& l : lignes) sortie.Add(l);
  SurFichier("MsgEcriture", kNonEcrit, cible, [&] { sortie.SaveToFile(cible); });
  if (items.empty()) return;
  TKqdFile ini(config);
  for (const auto& item : items) ini.WriteString("Fichiers", item, ExtractFileName(cible));
  SurFichier("MsgEcriture", kNonEcrit, config, [&] { ini.UpdateFile(); });
}

void TFPreference::BTConversionClick(TComponent*) {
  OpenDialog->InitialDir = DossierDefinitions();
  if (!OpenDialog->Execute()) return;
  const std::string source = OpenDialog->FileName;
  // The names under "Fichiers" are relative to the configuration file's
  // folder: the definition goes there, whatever folder the DOS file is in.
  const std::string config = FichierConfiguration();
  const std::string cible = DossierDefinitions() + ExtractFileName(NomFichierConverti(source));
  try {
    RefuserFichierConfiguration(source, cible, config);
    std::string identification;
    std::vector<std::string> lignes;
    // "Annuler" at a prompt: nothing is written.
    if (!LireFichierDos(source, lignes, identification)) return;
    if (FileExists(cible) && !RemplacerDefinition(config, cible)) return;
    std::vector<std::string> items = ItemsIdentification(identification);
    if (!RepointerIdentifications(config, items, cible)) return;
    EnregistrerDefinition(cible, config, lignes, items);
    // The simulation alone is saved: the dialog's other edits still wait
    // for OK, and Annuler still puts them back.
    if (!items.empty()) Simulation->SetText(items.front());
    Ecrire(false, "Simulation");
    MessageDlgOver(this, CompteRenduConversion(cible, config, items), mtInformation, mbOK);
  } catch (const Exception& e) {
    MessageDlgOver(this, e.Message(), mtError, mbOK);
  }
}
