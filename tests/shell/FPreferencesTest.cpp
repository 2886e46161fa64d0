/*
 * Tests the preferences dialog: how it reads its settings from the registry into its controls,
 * saves them on OK, restores them when closed any other way, and keeps two running copies from
 * overwriting each other's changes. The second half tests its converter from DOS variable files to
 * definition files, first as a function on lines of text, then through the conversion button with
 * its file dialog, confirmation boxes, configuration file and failure cases. The file and message
 * dialogs are replaced by hooks that record what was asked and return scripted answers.
 * PendantModal runs a callback while a dialog is shown modal. The Reglages helpers read or set
 * every control at once, so a whole dialog state compares in one equality.
 */
#include "shell/FPreferences.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/KqdFiles.h"
#include "core/Noeud.h"
#include "core/Simulateurs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"
#include "platform/win/Messages.h"
#include "platform/win/Registry.h"
#include "ui/FAbouts.h"
#include "core/Registres.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/win/Shell.h"
#include "platform/win/Timers.h"
#include "tests/support/LangueTemporaire.h"
#include "tests/core/InstallationSimulee.h"
#include "tests/support/PendantModal.h"
#include "tests/support/DisquePlein.h"
#include "tests/support/ReponsesInvites.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/UserInput.h"

// Each test runs in its own process with its own configuration folder: the
// registry starts empty, as on a first start.

namespace {

// The fixed device list every test dialog gets; index 2 is the device kAutres names, so UserChoose
// or SetItemIndex with 2 and writing kAutres select the same line.
const std::vector<std::string> kPeripheriques = {"COM1", "COM2", "Modem Brenmar"};

// Builds an ownerless dialog holding the fixed device list with no line selected, as the main
// window leaves it before preferences are read; the caller owns it.
std::unique_ptr<TFPreference> NouveauDialogue() {
  auto dialogue = std::make_unique<TFPreference>(nullptr);
  dialogue->Device->Items().Assign(kPeripheriques);
  // Filling a drop-down list selects its first line; the main window fills
  // it with no device chosen yet.
  dialogue->Device->SetItemIndex(-1);
  return dialogue;
}

// One field per setting the dialog edits: the two spin boxes, the baud line index, the simulation
// text, the device name, the modem prefix and six check boxes. The defaulted == compares every
// field, so any control that differs fails an EXPECT_EQ.
struct Reglages {
  int essais, attente, baud;
  std::string simulation, device, prefixe;
  bool tjVisible, trace, sauve, automation, annuaire, historique;
  bool operator==(const Reglages&) const = default;
};

// Used by gtest to print a Reglages when a comparison fails: numbers and quoted strings separated
// by commas, then the six booleans run together as digits, so kDefauts prints as
// 3,60,0,'','','',000000.
std::ostream& operator<<(std::ostream& os, const Reglages& r) {
  return os << r.essais << "," << r.attente << "," << r.baud << ",'" << r.simulation << "','" << r.device
            << "','" << r.prefixe << "'," << r.tjVisible << r.trace << r.sauve << r.automation << r.annuaire
            << r.historique;
}

// Reads every control into a Reglages. The device is kept by name rather than by index, with ""
// when no line is selected (ItemIndex -1), so a state read back compares with what Ecrire was
// given.
Reglages Lire(TFPreference& d) {
  int device = d.Device->ItemIndex();
  return {d.TapiEssais->Value(),      d.TapiAttente->Value(),
          d.Baud->ItemIndex(),        d.Simulation->GetText(),
          device < 0 ? "" : d.Device->Items()[device], d.PrefixeModem->GetText(),
          d.cbTjVisible->Checked(),   d.Trace->Checked(),
          d.cbSauveMotDePasse->Checked(), d.TestAutomation->Checked(),
          d.cbAnnuaire->Checked(),    d.cbHistorique->Checked()};
}

// Sets every control from a Reglages; the device line is found by looking its name up in the list.
void Ecrire(TFPreference& d, const Reglages& r) {
  d.TapiEssais->SetValue(r.essais);
  d.TapiAttente->SetValue(r.attente);
  d.Baud->SetItemIndex(r.baud);
  d.Simulation->SetText(r.simulation);
  d.Device->SetItemIndex(d.Device->Items().IndexOf(r.device));
  d.PrefixeModem->SetText(r.prefixe);
  d.cbTjVisible->SetChecked(r.tjVisible);
  d.Trace->SetChecked(r.trace);
  d.cbSauveMotDePasse->SetChecked(r.sauve);
  d.TestAutomation->SetChecked(r.automation);
  d.cbAnnuaire->SetChecked(r.annuaire);
  d.cbHistorique->SetChecked(r.historique);
}

const Reglages kDefauts = {3, 60, 0, "", "", "", false, false, false, false, false, false};
// Differs from kDefauts in every field, so a save and read-back that loses any single setting
// fails the comparison.
const Reglages kAutres = {5, 120, 4, "TQel", "Modem Brenmar", "0,", true, true, true, true, true, true};

}  // namespace

// On a first start, reading the preferences shows the defaults and writes every one of them to the
// registry together with the version: the numbers and the booleans as integers, the three texts as
// empty strings.
TEST(FPreference, FirstStartWritesEveryDefaultAndTheVersionAtOnce) {
  auto dialogue = NouveauDialogue();
  EXPECT_EQ(dialogue->LBRegion->Caption(), "FR");
  dialogue->LirePreferences();
  EXPECT_EQ(Lire(*dialogue), kDefauts);

  TRegistry registre;
  // OpenKey with false does not create the key, so its success shows that the read created it.
  ASSERT_TRUE(registre.OpenKey(CLE_KALDER, false));
  EXPECT_EQ(registre.ReadString("Version"), VersionCourte());
  // An empty version would let the previous check pass even with nothing written.
  EXPECT_FALSE(VersionCourte().empty());
  struct Entier {
    const char* nom;
    int valeur;
  };
  // Every integer setting with its default; the booleans are stored as 0 rather than as text.
  for (const Entier& e : {Entier{"TapiEssais", 3}, {"TapiAttente", 60}, {"Baud", 0}, {"TjVisible", 0},
                          {"Trace", 0}, {"SauveMotDePasse", 0}, {"TestAutomation", 0}, {"Annuaire", 0},
                          {"Historique", 0}}) {
    SCOPED_TRACE(e.nom);
    // ASSERT on the type first, so ReadInteger is never reached on a value stored as another type.
    ASSERT_EQ(registre.GetDataType(e.nom), TRegDataType::rdInteger);
    EXPECT_EQ(registre.ReadInteger(e.nom), e.valeur);
  }
  for (const char* nom : {"Simulation", "DeviceID", "PrefixeModem"}) {
    SCOPED_TRACE(nom);
    EXPECT_EQ(registre.GetDataType(nom), TRegDataType::rdString);
    EXPECT_EQ(registre.ReadString(nom), "");
  }
}

TEST(FPreference, SavedSettingsComeBackInANewDialogWithBooleansAsIntegers) {
  {
    // The scope destroys the first dialog before the registry is opened, so the check sees only
    // what was saved.
    auto dialogue = NouveauDialogue();
    dialogue->LirePreferences();
    Ecrire(*dialogue, kAutres);
    dialogue->btOK->Click();
  }
  TRegistry registre;
  ASSERT_TRUE(registre.OpenKey(CLE_KALDER, false));
  EXPECT_EQ(registre.ReadInteger("Historique"), 1);
  EXPECT_EQ(registre.ReadString("DeviceID"), "Modem Brenmar");
  EXPECT_EQ(registre.ReadInteger("Baud"), 4);

  auto dialogue = NouveauDialogue();
  dialogue->LirePreferences();
  EXPECT_EQ(Lire(*dialogue), kAutres);
  EXPECT_EQ(dialogue->Baud->GetText(), "9600");
}

TEST(FPreference, UnknownOrMissingValuesLeaveTheControlsAsTheyAre) {
  {
    TRegistry registre;
    ASSERT_TRUE(registre.OpenKey(CLE_KALDER, true));
    registre.WriteString("DeviceID", "COM9");  // a port no longer there
    registre.WriteInteger("Baud", 17);
    registre.WriteString("TapiEssais", "7");  // edited by hand with the wrong type
  }
  auto dialogue = NouveauDialogue();
  // Controls set away from their defaults first, so the checks show which ones the read changed.
  dialogue->Device->SetItemIndex(1);
  dialogue->Baud->SetItemIndex(2);
  dialogue->cbAnnuaire->SetChecked(true);
  dialogue->LirePreferences();
  EXPECT_EQ(dialogue->Device->ItemIndex(), -1);
  EXPECT_EQ(dialogue->Baud->ItemIndex(), 0);
  // The string "7" is not taken as a number; the tries keep 3.
  EXPECT_EQ(dialogue->TapiEssais->Value(), 3);
  EXPECT_TRUE(dialogue->cbAnnuaire->Checked());
  // The key existed: nothing was written.
  TRegistry registre;
  ASSERT_TRUE(registre.OpenKey(CLE_KALDER, false));
  EXPECT_FALSE(registre.ValueExists("Version"));
}

// Each way of closing without OK (Annuler, Escape typed in a field, the window's close) after
// editing every setting brings back the last saved values. The dialog reopens on the standard tab
// whichever tab was shown last. The main window hears about the device twice: the user's pick,
// then the restored one.
TEST(FPreference, CancellingRestoresTheLastSavedValuesAndTheMainWindowsDevice) {
  struct Cas {
    const char* nom;
    std::function<void(TFPreference*)> fermer;
  };
  const Cas cas[] = {
      {"Annuler", [](TFPreference* d) { UserClick(d->btAnnuler); }},
      {"Escape", [](TFPreference* d) { UserType(d->PrefixeModem, "\x1b"); }},
      {"title bar", [](TFPreference* d) { d->Close(); }},
  };
  auto dialogue = NouveauDialogue();
  dialogue->LirePreferences();
  Ecrire(*dialogue, kAutres);
  // Saved here, so kAutres is the state a cancel must return to, not kDefauts.
  dialogue->EcrirePreferences();
  std::vector<std::string> devicesSuivis;
  // Records the device text each time the dialog reports a device change; the cast relies on the
  // sender being the dialog itself.
  dialogue->OnDeviceChange = [&](TComponent* sender) {
    auto* d = static_cast<TFPreference*>(sender);
    devicesSuivis.push_back(d->Device->GetText());
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    devicesSuivis.clear();
    TTabSheet* ongletAuDebut = nullptr;
    // The callback runs while ShowModal's loop is running; Fait() tells afterwards whether it ran.
    PendantModal pendant([&](TForm*) {
      ongletAuDebut = dialogue->Pages->ActivePage();
      // Leaves tab 2 active, so the next round checks that the dialog again opens on the standard
      // tab.
      UserSelectTab(dialogue->Pages, 2);
      Ecrire(*dialogue, kDefauts);
      UserChoose(dialogue->Device, 0);  // the user's choice reaches the main window
      c.fermer(dialogue.get());
      EXPECT_EQ(dialogue->ModalResult(), mrCancel);  // closed by the user, not the guard
    });
    // All three closings end the modal session with mrCancel.
    EXPECT_EQ(dialogue->ShowModal(), mrCancel);
    ASSERT_TRUE(pendant.Fait());
    EXPECT_EQ(ongletAuDebut, dialogue->tsStandard);
    EXPECT_EQ(Lire(*dialogue), kAutres);
    ASSERT_FALSE(devicesSuivis.empty());
    EXPECT_EQ(devicesSuivis.front(), "COM1");
    EXPECT_EQ(devicesSuivis.back(), "Modem Brenmar");
  }
}

// OK pressed during the modal session saves the edited values; a fresh dialog that reads the
// preferences shows kAutres.
TEST(FPreference, OkSavesWhatWasEdited) {
  auto dialogue = NouveauDialogue();
  dialogue->LirePreferences();
  PendantModal pendant([&](TForm*) {
    Ecrire(*dialogue, kAutres);
    UserClick(dialogue->btOK);
  });
  EXPECT_EQ(dialogue->ShowModal(), mrOk);
  auto autre = NouveauDialogue();
  autre->LirePreferences();
  EXPECT_EQ(Lire(*autre), kAutres);
}

// ---- Two copies of the program on one settings file ----

namespace {

// A copy of the program: its settings read at its start, as the main window does.
std::unique_ptr<TFPreference> CopieDemarree() {
  auto copie = NouveauDialogue();
  copie->LirePreferences();
  return copie;
}

// The user opens the dialog, changes what `changer` does and clicks OK.
void ChangerEtValider(TFPreference& copie, const std::function<void(TFPreference&)>& changer) {
  // OK only closes the dialog with mrOk while it is shown modal, so the change runs inside a
  // session.
  PendantModal pendant([&](TForm*) {
    changer(copie);
    UserClick(copie.btOK);
  });
  EXPECT_EQ(copie.ShowModal(), mrOk);
}

// The raw bytes of the file behind HKEY_CURRENT_USER, or "(none)" when it cannot be read; two
// snapshots compared byte for byte show whether anything was written.
std::string FichierReglages() { return ReadFileBytes(RegistryFileName(HKEY_CURRENT_USER)).value_or("(none)"); }

// Reads one integer from the settings key without creating the key.
int Entier(const char* nom) {
  TRegistry registre;
  registre.OpenKey(CLE_KALDER, false);
  return registre.ReadInteger(nom);
}

}  // namespace

// Two copies start from the same settings, each checks a different box, and they confirm in both
// orders. Both boxes must be saved at the end, so the copy that confirms last must not write back
// the other setting from the values it read at its start.
TEST(FPreference, EachCopyWritesBackOnlyWhatItsUserChanged) {
  struct Cas {
    const char* ordre;
    bool bDabord;
  };
  for (const Cas& c : {Cas{"B then A", true}, Cas{"A then B", false}}) {
    SCOPED_TRACE(c.ordre);
    // Clears the configuration folder, so each order starts as a first start.
    std::filesystem::remove_all(UserConfigFolder());
    auto a = CopieDemarree();
    auto b = CopieDemarree();
    auto parB = [](TFPreference& d) { d.cbSauveMotDePasse->SetChecked(true); };
    auto parA = [](TFPreference& d) { d.cbAnnuaire->SetChecked(true); };
    // Both dialogs are open before either OK.
    PendantModal pendant([&](TForm*) {
      // While the later copy's dialog is shown, the earlier copy runs a whole session of its own
      // and confirms, so both dialogs are open at once.
      ChangerEtValider(c.bDabord ? *b : *a, c.bDabord ? parB : parA);
      (c.bDabord ? parA : parB)(c.bDabord ? *a : *b);
      // Only then does the later copy make its change and press OK.
      UserClick((c.bDabord ? a : b)->btOK);
    });
    EXPECT_EQ((c.bDabord ? a : b)->ShowModal(), mrOk);
    EXPECT_EQ(Entier("SauveMotDePasse"), 1);
    EXPECT_EQ(Entier("Annuaire"), 1);
  }
}

// A's dialog, opened after B saved, shows B's values although A read its settings before that. B
// saves again while A is open; A changes a box and changes it back, then presses OK. A writes
// nothing, so B's second value of 8 remains.
TEST(FPreference, OpeningShowsWhatAnotherCopySavedAndAnUnchangedOkWritesNothing) {
  auto a = CopieDemarree();
  auto b = CopieDemarree();
  ChangerEtValider(*b, [](TFPreference& d) {
    d.TapiEssais->SetValue(7);
    d.Simulation->SetText("TQel");
    d.Device->SetItemIndex(2);
  });
  // Filled inside A's session before B saves again, so it holds what A's dialog showed when it
  // opened.
  Reglages vus{};
  std::string apresB;
  PendantModal pendant([&](TForm*) {
    vus = Lire(*a);
    // B saves again while A's dialog is open.
    ChangerEtValider(*b, [](TFPreference& d) { d.TapiEssais->SetValue(8); });
    apresB = FichierReglages();
    // A change undone before OK counts as no change.
    a->cbTjVisible->SetChecked(true);
    a->cbTjVisible->SetChecked(false);  // changed, then back: no change
    UserClick(a->btOK);
  });
  EXPECT_EQ(a->ShowModal(), mrOk);
  Reglages attendus = kDefauts;
  attendus.essais = 7;
  attendus.simulation = "TQel";
  attendus.device = "Modem Brenmar";
  EXPECT_EQ(vus, attendus);
  // Byte-equal contents show that A's OK wrote nothing at all, not just the same values.
  EXPECT_EQ(FichierReglages(), apresB);
  EXPECT_EQ(Entier("TapiEssais"), 8);
}

// ---- A fresh profile: the settings hold the simulation and the device only ----

namespace {

// Deletes the configuration folder and writes only the simulation and the device, as strings, so
// every other setting is missing when a copy starts.
void ProfilNeuf() {
  std::filesystem::remove_all(UserConfigFolder());
  TRegistry registre;
  registre.OpenKey(CLE_KALDER, true);
  registre.WriteString("Simulation", "TQel");
  registre.WriteString("DeviceID", "COM2");
}

using Action = std::function<void(TFPreference&)>;

// What the user does to one control, on its tab.
struct Geste {
  // The control's name, used only in the trace.
  const char* controle;
  // The tab selected before the action, as the user must show it to reach the control.
  int onglet;
  Action faire;
};

// The focus leaves the spin box for a control of the dialog: what is typed
// there is taken over.
void QuitterLaBoite(TSpinEdit* boite) {
  // A focus-out event sent directly to the spin box's widget, with the mouse as its reason, as
  // when the user clicks another control.
  QFocusEvent sortie(QEvent::FocusOut, Qt::MouseFocusReason);
  QCoreApplication::sendEvent(boite->Widget(), &sortie);
}

// The texts the spin boxes show, and their values.
std::vector<std::string> TextesDesBoites(TFPreference& d) {
  // What each spin box's widget displays, which can differ from Value() while typed text has not
  // been taken over.
  std::vector<std::string> textes;
  for (TSpinEdit* boite : {d.TapiEssais, d.TapiAttente})
    textes.push_back(qobject_cast<QAbstractSpinBox*>(boite->Widget())->text().toStdString());
  return textes;
}
// The two values as decimal strings in the same order; equal to TextesDesBoites only when each box
// displays its value as a plain number.
std::vector<std::string> ValeursDesBoites(TFPreference& d) {
  return {std::to_string(d.TapiEssais->Value()), std::to_string(d.TapiAttente->Value())};
}

// The dialog opened, `geste` done on its tab, then closed by `fermer`:
// the settings it showed once `geste` was done.
Reglages Session(TFPreference& d, int onglet, const Action& geste, const Action& fermer) {
  // Filled after the action and before the closing, so the caller gets the state the action
  // produced even if the closing changes the controls.
  Reglages vus{};
  PendantModal pendant([&](TForm*) {
    UserSelectTab(d.Pages, onglet);
    geste(d);
    vus = Lire(d);
    fermer(d);
  });
  // The modal result is not checked here; callers look at the returned state and at the files.
  d.ShowModal();
  EXPECT_TRUE(pendant.Fait());
  return vus;
}

}  // namespace

// Every control of every tab, each kind: a change closed away is undone on
// reopening whether the settings file holds it or not; one confirmed with OK
// is what the next start shows.
TEST(FPreference, OnAFreshProfileAChangeClosedAwayIsUndoneAndAChangeConfirmedSurvivesARestart) {
  const Geste gestes[] = {
      {"TapiEssais", 0, [](TFPreference& d) { UserClickArrow(d.TapiEssais, true); }},
      // Typed, not taken over until the focus leaves the box.
      {"TapiAttente", 0,
       [](TFPreference& d) {
         UserSelectAll(d.TapiAttente);
         UserType(d.TapiAttente, "90");
       }},
      {"Device", 0, [](TFPreference& d) { UserChoose(d.Device, 2); }},
      {"PrefixeModem", 0, [](TFPreference& d) { UserType(d.PrefixeModem, "0,"); }},
      {"cbTjVisible", 0, [](TFPreference& d) { UserClick(d.cbTjVisible); }},
      {"cbSauveMotDePasse", 0, [](TFPreference& d) { UserClick(d.cbSauveMotDePasse); }},
      {"cbAnnuaire", 0, [](TFPreference& d) { UserClick(d.cbAnnuaire); }},
      {"cbHistorique", 1, [](TFPreference& d) { UserClick(d.cbHistorique); }},
      {"Baud", 2, [](TFPreference& d) { UserChoose(d.Baud, 3); }},
      {"Simulation", 2, [](TFPreference& d) { UserChoose(d.Simulation, 3); }},
      {"Trace", 2, [](TFPreference& d) { UserClick(d.Trace); }},
      {"TestAutomation", 3, [](TFPreference& d) { UserClick(d.TestAutomation); }},
  };
  struct Fermeture {
    const char* nom;
    Action fermer;
  };
  // Two ways to close without OK: a close event sent to the window, as its title bar sends, and
  // the Annuler button.
  const Fermeture fermetures[] = {
      {"title bar",
       [](TFPreference& d) {
         // A default-constructed QCloseEvent is accepted, so the window goes on closing unless the
         // dialog refuses it.
         QCloseEvent fermeture;
         QCoreApplication::sendEvent(d.Widget(), &fermeture);
       }},
      {"Annuler", [](TFPreference& d) { UserClick(d.btAnnuler); }},
  };
  // OK clicked with the mouse takes the focus from the box the user typed in.
  const Action ok = [](TFPreference& d) {
    // Focus leaves both boxes first, so a typed value such as 90 is taken over as a mouse click on
    // OK would do it.
    for (TSpinEdit* boite : {d.TapiEssais, d.TapiAttente}) QuitterLaBoite(boite);
    UserClick(d.btOK);
  };
  // No action: a session that only reads what a reopened dialog shows.
  const Action rien = [](TFPreference&) {};
  for (const Geste& g : gestes) {
    SCOPED_TRACE(g.controle);
    // A fresh profile and a newly started copy for each control, so the previous control's
    // confirmed change cannot show here.
    ProfilNeuf();
    auto dialogue = CopieDemarree();
    // The state and the file bytes before any change; every session closed away must return to
    // both.
    const Reglages enUsage = Lire(*dialogue);
    const std::string fichier = FichierReglages();
    for (const Fermeture& f : fermetures) {
      SCOPED_TRACE(f.nom);
      // First session makes the change and closes away; its result is not needed.
      Session(*dialogue, g.onglet, g.faire, f.fermer);
      // The reopened dialog must show the values in use again, for both closings.
      EXPECT_EQ(Session(*dialogue, g.onglet, rien, f.fermer), enUsage);
      // After a typed value is closed away, the box must display its value, not the text left in
      // it.
      EXPECT_EQ(TextesDesBoites(*dialogue), ValeursDesBoites(*dialogue)) << "a text typed is shown again";
      // Closing away writes nothing to the settings file.
      EXPECT_EQ(FichierReglages(), fichier);
    }
    Session(*dialogue, g.onglet, g.faire, ok);
    const Reglages confirmes = Lire(*dialogue);
    // A gesture that changed nothing would make the remaining checks prove nothing, so the case
    // fails and moves on.
    if (confirmes == enUsage) {
      ADD_FAILURE() << "nothing changed to confirm";
      continue;
    }
    // Reopened after OK, the dialog shows the confirmed values.
    EXPECT_EQ(Session(*dialogue, g.onglet, rien, [](TFPreference& d) { d.Close(); }), confirmes);
    // A new copy starting from the settings file shows them too, so OK saved them.
    EXPECT_EQ(Lire(*CopieDemarree()), confirmes);
  }
}

// The fixed layout: four visible tabs with these captions, the dialog title, the open dialog's
// filter, five baud lines and the simulation's second line.
TEST(FPreference, FourTabsWithTheirCaptions) {
  auto dialogue = NouveauDialogue();
  ASSERT_EQ(dialogue->Pages->PageCount(), 4);
  const char* attendus[] = {"Standard", "Technicien", "Brenmar", "R&&D"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dialogue->Pages->Pages(i)->Caption(), attendus[i]);
    EXPECT_TRUE(dialogue->Pages->Pages(i)->TabVisible());
  }
  EXPECT_EQ(dialogue->Caption(), "Préferences");
  EXPECT_EQ(dialogue->OpenDialog->Filter, "*.kqd|*.kqd|*.*|*.*");
  EXPECT_EQ(dialogue->Baud->Items().Count(), 5);
  EXPECT_EQ(dialogue->Simulation->Items()[1], "TModemQuorvane");
}

// ---- The DOS variable file converter ----

namespace {

// The result of one conversion: the lines, converted in place, the identification handed back and
// the titles of the prompts asked, in order.
struct Conversion {
  std::vector<std::string> lignes;
  std::string identification;
  std::vector<std::string> titres;
};

// Converts the given lines with the prompts answered from the queue in order, std::nullopt
// cancelling one. The Reponses object answers only while it lives and records each prompt's title;
// the converter's return value is not used.
Conversion Convertir(std::vector<std::string> dos, std::deque<std::optional<std::string>> reponses) {
  auto dialogue = NouveauDialogue();
  Reponses r(std::move(reponses));
  Conversion c{std::move(dos), "", {}};
  dialogue->ConvertirFichierDos(c.lignes, c.identification);
  c.titres = r.Titres;
  return c;
}

// The first line starting with debut, since rfind at position 0 is a prefix test, or "(none)"; for
// debut "Variables=" it returns, say, "Variables=F000,0000,R".
std::string Valeur(const std::vector<std::string>& lignes, const std::string& debut) {
  for (const auto& l : lignes)
    if (l.rfind(debut, 0) == 0) return l;
  return "(none)";
}

}  // namespace

// A whole file converted: the output sections come in a fixed order, ending with an empty hints
// section. Keys match with any case and spaces around "=". Hex values are uppercased without their
// H suffix and leading zeros, then padded to four digits: 0F000H gives F000 and 5 gives 0005. oui
// and non give 1 and 0. A Public line gives an address entry with its trimmed fields joined by
// commas, and a Public line with no address gives none.
TEST(ConvertirFichierDos, WritesTheDefinitionFileInItsOrder) {
  Conversion c = Convertir(
      {
          "Ram_min=0F000H",
          "",
          "RAM_MAX = f1ff",
          "Par_min=2000",
          "par_max=20FFh",
          "Adr_Defaut=5",
          "EcrAdr16=oui",
          "Reinit=non",
          "Public;Vitesse;F010;km/h;2",
          "Public ; Etage ; F012 ",
          "Public;Seul",
      },
      {"Asc12", "Armoire ascenseur"});
  // The ID prompt is asked before the text prompt; its answer also comes back as the
  // identification.
  EXPECT_EQ(c.titres, (std::vector<std::string>{"[Kalder]/ID", "[Kalder]/Texte"}));
  EXPECT_EQ(c.identification, "Asc12");
  const std::vector<std::string> attendu = {
      "[Kalder]",
      "ID=Asc12",
      "Texte=Armoire ascenseur",
      "EcrAdr16=1",
      "Reinit=0",
      "Defaut=0005",
      "",
      "[Fiches]",
      "TFGrille=Tableaux des paramètres et variables",
      "",
      "[Pages]",
      "Variables=F000,F1FF,R",
      "Parametres=2000,20FF,R+W",
      "",
      "[Variables]",
      "F010=Vitesse,km/h,2",
      "F012=Etage",
      "",
      "",
      "[Hints]",
  };
  EXPECT_EQ(c.lignes, attendu);
}

// One line converted alone, one value checked: a missing bound becomes 0000, a value with leading
// zero and H suffix or in lowercase gives the same four digits, and a five-digit value keeps its
// five. EcrAdr16 with an empty value or with no "=" counts as 1. A file with no default address
// line gets no Defaut entry.
TEST(ConvertirFichierDos, ValuesAsTheOldFilesWroteThem) {
  struct Cas {
    std::string ligne;
    std::string debut;
    std::string attendu;
  };
  const Cas cas[] = {
      {"Ram_min=0F000H", "Variables=", "Variables=F000,0000,R"},
      {"Ram_min=f000", "Variables=", "Variables=F000,0000,R"},
      {"ram_min= 0f000h ", "Variables=", "Variables=F000,0000,R"},
      {"EcrAdr16=Oui", "EcrAdr16=", "EcrAdr16=1"},
      {"EcrAdr16=1", "EcrAdr16=", "EcrAdr16=1"},
      {"EcrAdr16=", "EcrAdr16=", "EcrAdr16=1"},
      {"EcrAdr16", "EcrAdr16=", "EcrAdr16=1"},
      {"EcrAdr16=non", "EcrAdr16=", "EcrAdr16=0"},
      {"Reinit=0", "Reinit=", "Reinit=0"},
      {"Reinit=OUI", "Reinit=", "Reinit=1"},
      {"Par_max=1234", "Parametres=", "Parametres=0000,1234,R+W"},
      {"Public;Vitesse;F010", "Defaut=", "(none)"},
      {"Adr_Defaut=0H", "Defaut=", "Defaut=0000"},
      {"Adr_Defaut=1ABCDH", "Defaut=", "Defaut=1ABCD"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ligne);
    // Both prompts answered with empty text, so only the line converted decides the value.
    EXPECT_EQ(Valeur(Convertir({c.ligne}, {"", ""}).lignes, c.debut), c.attendu);
  }
}

// A line that cannot be read throws an exception naming its line number counted from 1, its text
// and what is wrong. It does so before any prompt, and the lines and the identification stay as
// they were. Examples: a value that is not hex, an empty value, and nine digits where at most
// eight are allowed.
TEST(ConvertirFichierDos, LineThatCannotBeReadStopsSayingWhatIsWrongThereAndAsksNothing) {
  struct Cas {
    std::vector<std::string> lignes;
    std::string message;
  };
  const Cas cas[] = {
      // "Ram" is both "Ram_min" and "Ram_max" on its three letters, and has no value.
      {{"Ram_min=F000", "", "Ram"},
       "Erreur de conversion en ligne 3 « Ram » : un nombre hexadécimal y est attendu et il n'y en a pas."},
      {{"Par_min=XYZ"},
       "Erreur de conversion en ligne 1 « Par_min=XYZ » : « XYZ » n'est pas un nombre hexadécimal de 8 chiffres au "
       "plus."},
      {{"Adr_Defaut="},
       "Erreur de conversion en ligne 1 « Adr_Defaut= » : un nombre hexadécimal y est attendu et il n'y en a pas."},
      {{"Ram_min = 123456789H"},
       "Erreur de conversion en ligne 1 « Ram_min = 123456789H » : « 123456789H » n'est pas un nombre hexadécimal "
       "de 8 chiffres au plus."},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.message);
    auto dialogue = NouveauDialogue();
    // Answers that would be used if a prompt were asked; an empty Titres shows none was.
    Reponses r({"jamais", "jamais"});
    std::vector<std::string> lignes = c.lignes;
    std::string identification = "avant";
    try {
      dialogue->ConvertirFichierDos(lignes, identification);
      // Reached only if the conversion threw nothing.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // The lines are converted in place, so equality shows nothing was changed before the error.
    EXPECT_EQ(lignes, c.lignes);
    EXPECT_EQ(identification, "avant");
    EXPECT_TRUE(r.Titres.empty());
  }
}

// Each case cancels the prompt `annulee` (0: "ID", 1: "Texte"); a prompt
// still asked after it is answered.
TEST(ConvertirFichierDos, AnnulerAtEitherPromptStopsWithTheLinesUnchanged) {
  // cas[0] cancels the ID prompt, and its "encore" answer must stay unused; cas[1] answers the ID
  // and cancels the text prompt.
  const std::deque<std::optional<std::string>> cas[] = {{std::nullopt, "encore"}, {"ASC1", std::nullopt}};
  for (size_t annulee = 0; annulee < 2; ++annulee) {
    SCOPED_TRACE(annulee);
    auto dialogue = NouveauDialogue();
    Reponses r(cas[annulee]);
    std::vector<std::string> lignes = {"Ram_min=10"};
    std::string identification = "avant";
    // A cancelled prompt makes the conversion return false; the title count then shows the prompts
    // stop at the cancelled one.
    EXPECT_FALSE(dialogue->ConvertirFichierDos(lignes, identification));
    EXPECT_EQ(lignes, std::vector<std::string>{"Ram_min=10"});
    EXPECT_EQ(identification, "avant");
    EXPECT_EQ(r.Titres.size(), annulee + 1);
  }
}

// ---- "Conversion d'un fichier Dos" ----

// The DOS files are the user's, in a folder of their own; the definition
// files and the configuration that names them are the installation's.
class ConversionDos : public testing::Test {
protected:
  // Each test gets a definition folder holding a configuration with one registered file, a
  // separate folder for the user's DOS files, and a dialog that has read its preferences.
  void SetUp() override {
    dossier_ = UserDataFolder() + "/conversion/";
    anciens_ = UserDataFolder() + "/anciens/";
    std::filesystem::create_directories(dossier_);
    std::filesystem::create_directories(anciens_);
    config_ = dossier_ + "kalder.ini";
    WriteFileAtomic(config_, "[Kalder]\nPavoriBV=,\n\n[Fichiers]\nQEL=Qel.kqd\n");
    dialogue_ = NouveauDialogue();
    dialogue_->LirePreferences();
    // The dialog takes its configuration file name from this function, so conversions register
    // into config_.
    dialogue_->FichierConfig = [this] { return config_; };
    // The file dialog records the folder it starts in and returns choisi_; an empty choisi_ makes
    // it report a cancel.
    SetDialogHook([this](TCommonDialog& d) {
      auto& ouvrir = static_cast<TOpenDialog&>(d);
      departs_.push_back(ouvrir.StartFolder());
      ouvrir.FileName = choisi_;
      return !choisi_.empty();
    });
    // Every message box is recorded with the button Enter would press.
    SetMessageBoxHook([this](const TMessageBoxRequest& m) {
      messages_.push_back(m.Text);
      parDefaut_ = m.DefaultButton;
      // A box offering Yes gets Yes or No by remplacer_; any other box gets OK.
      return m.Buttons & mbYes ? (remplacer_ ? mrYes : mrNo) : mrOk;
    });
  }
  // Clears both hooks, so their captures of this fixture do not outlive it.
  void TearDown() override {
    SetDialogHook(nullptr);
    SetMessageBoxHook(nullptr);
  }

  // Writes a file into the definition folder and returns its path.
  std::string Fichier(const std::string& nom, const std::string& texte) {
    WriteFileAtomic(dossier_ + nom, texte);
    return dossier_ + nom;
  }
  // Writes a file into the DOS files' folder and returns its path.
  std::string Ancien(const std::string& nom, const std::string& texte) {
    WriteFileAtomic(anciens_ + nom, texte);
    return anciens_ + nom;
  }
  // "(missing)" when a file cannot be read, so a comparison then fails with a readable value.
  std::string Lire(const std::string& chemin) { return ReadFileBytes(chemin).value_or("(missing)"); }

  std::string dossier_, anciens_, config_, choisi_;
  bool remplacer_ = true;
  std::vector<std::string> messages_, departs_;
  TMsgDlgButtons parDefaut_ = 0;  // the button Enter presses in the last box
  std::unique_ptr<TFPreference> dialogue_;
};

// A successful conversion: the definition is written into the definition folder, not beside the
// DOS file, which is kept. Each identification typed is registered in the configuration after the
// existing entries, the other settings there unchanged. The simulation becomes the first
// identification in the control and in the settings, and one message tells all this.
TEST_F(ConversionDos, WritesTheDefinitionWhereTheProgramLooksAndSaysWhatWasDone) {
  const std::string dos = "Ram_min=F000\r\nRam_max=F0FF\r\nPublic;Vitesse;F010\r\n";
  choisi_ = Ancien("ASC.VAR", dos);
  Reponses r({" ASC1 , ,ASC2,", "Armoire"});
  // Called directly with the button as sender, as its click does.
  dialogue_->BTConversionClick(dialogue_->BTConversion);

  EXPECT_EQ(departs_, std::vector<std::string>{dossier_});  // among the definition files
  EXPECT_EQ(Lire(choisi_), dos);  // the DOS file is kept
  EXPECT_FALSE(FileExists(anciens_ + "ASC.kqd"));
  TStringList kqd;
  kqd.LoadFromFile(dossier_ + "ASC.kqd");
  // The second line of the definition is the ID line, holding the answer exactly as typed.
  EXPECT_EQ(kqd[1], "ID=ASC1 , ,ASC2,");
  EXPECT_EQ(kqd.Values("Variables"), "F000,F0FF,R");
  EXPECT_EQ(kqd.Values("F010"), "Vitesse");

  TKqdFile ini(config_);
  TStringList fichiers;
  ini.ReadSectionValues("Fichiers", fichiers);
  // " ASC1 , ,ASC2," gives two entries: each part is trimmed and empty parts are skipped.
  EXPECT_EQ(fichiers.Text(), "QEL=Qel.kqd\nASC1=ASC.kqd\nASC2=ASC.kqd\n");
  EXPECT_EQ(ini.ReadString("Kalder", "PavoriBV", "?"), ",");

  EXPECT_EQ(dialogue_->Simulation->GetText(), "ASC1");
  EXPECT_EQ(LireRegistre("Simulation"), "ASC1");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Le fichier de définition " + dossier_ +
                              "ASC.kqd a été écrit.\nIl servira aux appareils d'identification ASC1, ASC2 (section "
                              "[Fichiers] de " + config_ + ").\nLa simulation est maintenant « ASC1 » : cet "
                              "appareil répondra à la prochaine connexion.");

  // The next conversion starts where the user went.
  choisi_.clear();
  // A cancelled file dialog still shows where it started: the folder of the file chosen last time.
  dialogue_->BTConversionClick(dialogue_->BTConversion);
  EXPECT_EQ(departs_.back(), anciens_);
}

// A conversion saves the simulation it sets, and that alone: the dialog's
// other edits wait for OK, and Annuler still puts them back.
TEST_F(ConversionDos, SavesTheSimulationAloneAndAnnulerStillUndoesTheOtherEdits) {
  // The tries before the arrow click; the click makes an unsaved change.
  const int essais = dialogue_->TapiEssais->Value();
  UserClickArrow(dialogue_->TapiEssais, true);
  UserClick(dialogue_->cbAnnuaire);
  // One click toggles the box, so its state before the click is the opposite of now.
  const bool annuaire = !dialogue_->cbAnnuaire->Checked();
  choisi_ = Ancien("ASC.VAR", "Ram_min=F000\r\nRam_max=F0FF\r\n");
  {
    // Scoped, so its answers end with this conversion.
    Reponses r({"ASC1", "Armoire"});
    dialogue_->BTConversionClick(dialogue_->BTConversion);
  }
  EXPECT_EQ(LireRegistre("Simulation"), "ASC1");
  // Annuler puts back the tries and the box, but the simulation stays ASC1, saved by the
  // conversion.
  UserClick(dialogue_->btAnnuler);
  EXPECT_EQ(dialogue_->TapiEssais->Value(), essais);
  EXPECT_EQ(dialogue_->cbAnnuaire->Checked(), annuaire);
  EXPECT_EQ(dialogue_->Simulation->GetText(), "ASC1");
  // A restart shows the same: on disk only the simulation changed.
  std::unique_ptr<TFPreference> redemarre = NouveauDialogue();
  redemarre->LirePreferences();
  EXPECT_EQ(redemarre->TapiEssais->Value(), essais);
  EXPECT_EQ(redemarre->cbAnnuaire->Checked(), annuaire);
  EXPECT_EQ(redemarre->Simulation->GetText(), "ASC1");
}

// End to end: a simulated device of the new identification connects and gets its text from the
// second prompt and its variables from the converted definition.
TEST_F(ConversionDos, ADeviceOfTheNewIdentificationFindsItsDefinition) {
  InstallationSimulee installation;
  // Uses the simulated installation's configuration, so the registration lands where the
  // connection looks for definitions.
  dialogue_->FichierConfig = [&] { return installation.racine->NomFichierConfig; };
  choisi_ = Ancien("ASC.VAR", "Ram_min=F000\nRam_max=F00F\nPar_min=F010\nPar_max=F01F\nPublic;Vitesse;F010;8;D\n");
  {
    Reponses r({"ASC1", "Armoire"});
    dialogue_->BTConversionClick(dialogue_->BTConversion);
  }
  // A simulator for the simulation the conversion selected, ASC1 here.
  CreerSimulateur(installation.racine.get(), dialogue_->Simulation->GetText());
  ASSERT_TRUE(installation.racine->Connecter());
  // Lets the simulated installation run 3000 units of its own time, for the connection to find the
  // device.
  installation.Avancer(3000);
  EXPECT_EQ(installation.racine->Erreurs.Text(), "");
  ASSERT_EQ(installation.racine->NbEnfants(), 1);
  auto* appareil = dynamic_cast<TNoeud*>(installation.racine->Enfant(0));
  ASSERT_NE(appareil, nullptr);
  EXPECT_EQ(appareil->Texte, "Armoire");
  EXPECT_NE(appareil->TrouverVariable("Vitesse"), nullptr);
}

// With an empty identification, the definition is still written but nothing is registered, the
// simulation stays as it was and the message says no device will use it.
TEST_F(ConversionDos, WithoutIdentificationNothingIsRegisteredAndTheUserIsTold) {
  choisi_ = Ancien("D.VAR", "Reinit=1\nPublic;V;F010\n");
  dialogue_->Simulation->SetText("TQel");
  const std::string configAvant = Lire(config_);
  Reponses r({"", ""});
  dialogue_->BTConversionClick(dialogue_->BTConversion);
  EXPECT_NE(Lire(dossier_ + "D.kqd").find("Reinit=1"), std::string::npos);
  EXPECT_EQ(Lire(config_), configAvant);
  EXPECT_EQ(dialogue_->Simulation->GetText(), "TQel");
  EXPECT_EQ(messages_, std::vector<std::string>{"Le fichier de définition " + dossier_ +
                                                "D.kqd a été écrit.\nAucune identification n'a été donnée : aucun "
                                                "appareil ne le prendra."});
}

// A source already named .kqd in the definition folder would be overwritten by its own output, so
// the output takes the .converti.kqd name and is registered under that name.
TEST_F(ConversionDos, SourceNamedLikeADefinitionFileIsNotOverwritten) {
  const std::string dos = "Reinit=1\nRam_min=F000\n";
  choisi_ = Fichier("ancien.kqd", dos);
  Reponses r({"ANC", ""});
  dialogue_->BTConversionClick(dialogue_->BTConversion);
  EXPECT_EQ(Lire(choisi_), dos);
  EXPECT_NE(Lire(dossier_ + "ancien.converti.kqd").find("Reinit=1"), std::string::npos);
  EXPECT_EQ(TKqdFile(config_).ReadString("Fichiers", "ANC", ""), "ancien.converti.kqd");
}

// An existing definition is kept when the user says no, and nothing is registered then; the
// question names the file. Saying yes replaces it.
TEST_F(ConversionDos, ExistingDefinitionFileIsReplacedOnlyWhenTheUserSaysSo) {
  choisi_ = Ancien("B.VAR", "Reinit=1\nRam_max=F0FF\n");
  const std::string existant = Fichier("B.kqd", "[Kalder]\nID=B\n");
  remplacer_ = false;
  {
    Reponses r({"B2", ""});
    // Scoped, so the second conversion gets answers of its own.
    dialogue_->BTConversionClick(dialogue_->BTConversion);
  }
  EXPECT_EQ(Lire(existant), "[Kalder]\nID=B\n");
  EXPECT_EQ(TKqdFile(config_).ReadString("Fichiers", "B2", "none"), "none");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find(existant), std::string::npos);

  remplacer_ = true;
  // Fresh answers for the second conversion.
  Reponses r({"B2", ""});
  dialogue_->BTConversionClick(dialogue_->BTConversion);
  EXPECT_NE(Lire(existant).find("ID=B2"), std::string::npos);
}

// An unreadable line stops everything before any prompt: one message names the DOS file, the line
// and the reason, and says nothing was written. The existing definition, the folder beside the
// source, the configuration and the saved simulation all stay as they were.
TEST_F(ConversionDos, AnErrorNamesTheFileAndWhatIsWrongOnItsLineAndNothingIsWritten) {
  choisi_ = Ancien("orve.txt", "Ram_min=F000\nRam_max = F0G0H\n");
  Fichier("orve.kqd", "[Kalder]\nID=Orve\n");
  const std::string configAvant = Lire(config_);
  // Changes only the control; the empty saved simulation below shows the conversion saved nothing.
  dialogue_->Simulation->SetText("TQel");
  Reponses r({"Orve", "Carte"});
  dialogue_->BTConversionClick(dialogue_->BTConversion);
  EXPECT_EQ(messages_, std::vector<std::string>{"Le fichier " + choisi_ +
                                                " n'a pas été converti.\nErreur de conversion en ligne 2 « Ram_max = "
                                                "F0G0H » : « F0G0H » n'est pas un nombre hexadécimal de 8 chiffres "
                                                "au plus.\nRien n'a été écrit."});
  EXPECT_TRUE(r.Titres.empty());
  EXPECT_EQ(Lire(dossier_ + "orve.kqd"), "[Kalder]\nID=Orve\n");
  EXPECT_FALSE(FileExists(anciens_ + "orve.kqd"));
  EXPECT_EQ(Lire(config_), configAvant);
  EXPECT_EQ(LireRegistre("Simulation"), "");
}

// The configuration and language file names every device's definition file:
// a DOS file that would give it is refused by name before any prompt.
TEST_F(ConversionDos, ADosFileThatWouldGiveTheConfigurationFileIsRefusedBeforeAnyPrompt) {
  // Each case gives the DOS file, the configuration file's name and the output name the DOS file
  // would give.
  struct Cas {
    std::string dos, config, cible;
  };
  const Cas cas[] = {
      {"Kalder.txt", "kalder.ini", "Kalder.kqd"},
      {"KALDER.VAR", "kalder.ini", "KALDER.kqd"},
      {"site.txt", "site.kqd", "site.kqd"},  // an installation whose configuration has another name
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.dos);
    config_ = Fichier(c.config, "[Kalder]\nPavoriBV=,\n\n[Fichiers]\nOrve=orve.kqd\n");
    // The file at the refused output name must keep its contents.
    Fichier(c.cible, "[Fichiers]\nOrve=orve.kqd\n");
    choisi_ = Ancien(c.dos, "Ram_min=F000\nRam_max=F0FF\n");
    messages_.clear();
    Reponses r({"Orve", "Carte"});
    dialogue_->BTConversionClick(dialogue_->BTConversion);
    EXPECT_TRUE(r.Titres.empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Le fichier Dos " + choisi_ + " donnerait " + dossier_ + c.cible +
                                " : c'est le fichier de configuration et de langue de l'installation, qui désigne le "
                                "fichier de définition de chaque appareil (section [Fichiers]). Il n'est jamais le "
                                "résultat d'une conversion.\nRenommez le fichier Dos avant de le convertir. Rien n'a "
                                "été converti.");
    EXPECT_EQ(Lire(dossier_ + c.cible), "[Fichiers]\nOrve=orve.kqd\n");
    // Removed so the next case does not find it.
    std::filesystem::remove(dossier_ + c.cible);
  }
}

// The question says which devices the file it would replace serves.
TEST_F(ConversionDos, TheReplaceQuestionNamesTheIdentificationsOfTheFile) {
  // The configuration names the same definition under two identifications, written with different
  // case, so the question lists both: file names match whatever their case. Enter answers no, and
  // no changes nothing.
  WriteFileAtomic(config_, "[Fichiers]\nQEL=Qel.kqd\nOrve=orve.kqd\nOrve-V03=ORVE.kqd\n");
  const std::string existant = Fichier("orve.kqd", "[Kalder]\nID=Orve\n");
  const std::string configAvant = Lire(config_);
  choisi_ = Ancien("orve.txt", "Ram_min=F000\n");
  remplacer_ = false;
  Reponses r({"Orve", "Carte"});
  dialogue_->BTConversionClick(dialogue_->BTConversion);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Le fichier " + existant +
                              " existe déjà : c'est le fichier de définition des appareils d'identification Orve, "
                              "Orve-V03.\nLe remplacer ?");
  EXPECT_EQ(parDefaut_, mbNo) << "Enter would replace it";
  EXPECT_EQ(Lire(existant), "[Kalder]\nID=Orve\n");
  EXPECT_EQ(Lire(config_), configAvant);
}

// A definition folder that cannot be written is reported with the output file's path and the
// system's reason, and nothing is registered. The test is skipped where the folder cannot be made
// read-only.
TEST_F(ConversionDos, AFolderOfDefinitionsThatCannotBeWrittenIsNamedInFrench) {
  choisi_ = Ancien("E.VAR", "Reinit=1\nPar_min=0\n");
  ReadOnlyFolder verrou(dossier_);
  if (verrou.Writable()) GTEST_SKIP() << "the folder cannot be made read-only here";
  Reponses r({"E1", ""});
  dialogue_->BTConversionClick(dialogue_->BTConversion);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind("Le fichier " + dossier_ + "E.kqd ne peut pas être écrit : ", 0), 0u) << messages_[0];
  EXPECT_EQ(TKqdFile(config_).ReadString("Fichiers", "E1", "none"), "none");
}

// A full disk is reported with the output file and the system text for ENOSPC. No definition,
// partial or temporary, is left, and the configuration keeps its bytes.
TEST_F(ConversionDos, AFullDiskIsNamedAndLeavesNoDefinitionBehind) {
  choisi_ = Ancien("E.VAR", "Reinit=1\nPar_min=0\n");
  DisquePlein disque(dossier_);
  if (!disque.Impossible().empty()) GTEST_SKIP() << disque.Impossible();
  // The configuration is written at known bytes before the disk is filled, so the check after
  // shows it was not rewritten.
  WriteFileAtomic(config_, "[Kalder]\nPavoriBV=,\n\n[Fichiers]\nQEL=Qel.kqd\n");
  const std::string configAvant = Lire(config_);
  disque.Remplir();
  Reponses r({"E1", ""});
  dialogue_->BTConversionClick(dialogue_->BTConversion);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Le fichier " + dossier_ + "E.kqd ne peut pas être écrit : " + SystemErrorText(ENOSPC));
  EXPECT_FALSE(FileExists(dossier_ + "E.kqd"));
  EXPECT_EQ(Lire(config_), configAvant);
  std::set<std::string> noms;
  for (const auto& e : std::filesystem::directory_iterator(dossier_)) noms.insert(e.path().filename().string());
  // The only names allowed in the folder are the filler file and the configuration.
  EXPECT_EQ(noms, (std::set<std::string>{".remplissage", "kalder.ini"})) << "no temporary file left";
}

// A file that is no DOS variable file is refused by name before any prompt:
// a definition file (it has "EcrAdr16" and "Reinit" lines too), a picture.
TEST_F(ConversionDos, AFileThatIsNoDosVariableFileIsRefusedBeforeAnyPrompt) {
  // Each case: the file's name, its bytes, and the reason the message must give.
  struct Cas {
    std::string nom, octets, raison;
  };
  const Cas cas[] = {
      {"orve.kqd", "[Kalder]\nTexte=Carte\nEcrAdr16=0\nReinit=0\n\n[Pages]\nVariables=F800,F8FF,R\n",
       "n'est pas un fichier de variables Dos"},
      {"notes.txt", "Rappeler le client\n", "n'est pas un fichier de variables Dos"},
      {"vide.var", "", "n'est pas un fichier de variables Dos"},
      {"photo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "n'est pas un fichier texte"},
  };
  const std::string configAvant = Lire(config_);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    choisi_ = Ancien(c.nom, c.octets);
    Reponses r({"Orve", "Carte"});
    dialogue_->BTConversionClick(dialogue_->BTConversion);
    EXPECT_TRUE(r.Titres.empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find(choisi_), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find(c.raison), std::string::npos) << messages_[0];
    messages_.clear();
    // Neither of the names an output could take exists.
    EXPECT_FALSE(FileExists(dossier_ + ChangeFileExt(c.nom, ".kqd")));
    EXPECT_FALSE(FileExists(dossier_ + ChangeFileExt(c.nom, ".converti.kqd")));
    EXPECT_EQ(Lire(config_), configAvant);
  }
}

// Cancelling either prompt writes nothing, registers nothing, keeps the simulation and shows no
// box. The count of titles shows the prompts stop at the cancelled one.
TEST_F(ConversionDos, AnnulerAtEitherPromptWritesAndRegistersNothing) {
  choisi_ = Ancien("F.VAR", "Ram_min=F000\n");
  dialogue_->Simulation->SetText("TQel");
  const std::string configAvant = Lire(config_);
  // The prompt cancelled, then an answer to a prompt that should not come.
  const std::deque<std::optional<std::string>> cas[] = {{std::nullopt, "encore"}, {"F1", std::nullopt}};
  for (size_t annulee = 0; annulee < 2; ++annulee) {
    SCOPED_TRACE(annulee);
    Reponses r(cas[annulee]);
    dialogue_->BTConversionClick(dialogue_->BTConversion);
    EXPECT_EQ(r.Titres.size(), annulee + 1);
    EXPECT_FALSE(FileExists(dossier_ + "F.kqd"));
    EXPECT_EQ(Lire(config_), configAvant);
    EXPECT_EQ(dialogue_->Simulation->GetText(), "TQel");
    EXPECT_TRUE(messages_.empty());
  }
}

// An identification that already points at another definition ("qel" matches the QEL entry
// whatever the case) is moved only on yes, Enter answering no. No stops the whole conversion, the
// new file included; yes points both identifications at the new file.
TEST_F(ConversionDos, AnIdentificationOfAnotherDefinitionFileIsPointedElsewhereOnlyWhenTheUserSaysSo) {
  choisi_ = Ancien("G.VAR", "Ram_min=F000\n");
  const std::string configAvant = Lire(config_);
  remplacer_ = false;
  {
    Reponses r({"qel, G2", "Armoire"});
    dialogue_->BTConversionClick(dialogue_->BTConversion);
  }
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0],
            "L'identification « qel » désigne déjà le fichier de définition Qel.kqd.\nDésigner désormais G.kqd ?");
  EXPECT_EQ(parDefaut_, mbNo) << "Enter would point it elsewhere";
  EXPECT_FALSE(FileExists(dossier_ + "G.kqd"));
  EXPECT_EQ(Lire(config_), configAvant);

  remplacer_ = true;
  messages_.clear();
  Reponses r({"qel, G2", "Armoire"});
  dialogue_->BTConversionClick(dialogue_->BTConversion);
  ASSERT_EQ(messages_.size(), 2u);  // the question, then what was done
  TKqdFile ini(config_);
  // The entry keeps its key as written in the configuration; only its file changes.
  EXPECT_EQ(ini.ReadString("Fichiers", "QEL", ""), "G.kqd");
  EXPECT_EQ(ini.ReadString("Fichiers", "G2", ""), "G.kqd");

  // Converted again under the same identifications: they name this file
  // already, nothing is asked but the replacement of the file.
  messages_.clear();
  // A third run under the same identifications: only the replacement of the existing file is
  // asked, then the result is told.
  Reponses encore({"qel, G2", "Armoire"});
  dialogue_->BTConversionClick(dialogue_->BTConversion);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_NE(messages_[0].find("existe déjà"), std::string::npos) << messages_[0];
}

// With no file chosen, the file dialog reports a cancel and no box appears.
TEST_F(ConversionDos, NoFileChosenDoesNothing) {
  dialogue_->BTConversionClick(dialogue_->BTConversion);
  EXPECT_TRUE(messages_.empty());
}

TEST(FPreference, TheLanguageLabelSaysSoWhenNoEditorCanBeStarted) {
  // A language file with an empty messages section for the time of the test.
  LangueTemporaire langue("[Messages]\n");
  auto dialogue = NouveauDialogue();
  std::vector<std::string> boites;
  auto ancienneBoite = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
    boites.push_back(r.Text);
    return mrOk;
  });
  // The opener is replaced by one that reports it could not start; the callback it is given is
  // never called. The real opener is put back just after the click.
  OuvrirFichierLangue = [](const std::string&, std::function<void()>) { return false; };
  dialogue->LBRegion->Click();
  OuvrirFichierLangue = OuvrirDansEditeur;
  SetMessageBoxHook(ancienneBoite);
  ASSERT_EQ(boites.size(), 1u);
  EXPECT_EQ(boites[0], RuntimeText(rtNoEditor, NomFichierLangue()));
  EXPECT_NE(boites[0].find("Kalder.kqd"), std::string::npos);
}

// xdg-open starts but finds no program for the file: said once it has ended.
TEST(FPreference, AnEditorThatFailsAfterStartingIsToldToo) {
  // PATH holds only this folder, whose xdg-open is a script ending with the case's exit code: 3
  // must give one box, 0 none.
  std::string outils = UserDataFolder() + "/outils/";
  ForceDirectories(outils);
  setenv("PATH", outils.c_str(), 1);
  struct Cas {
    const char* fin;
    size_t boites;
  };
  for (const Cas& c : {Cas{"exit 3", 1}, Cas{"exit 0", 0}}) {
    SCOPED_TRACE(c.fin);
    LangueTemporaire langue("[Messages]\n");
    auto dialogue = NouveauDialogue();
    WriteFileAtomic(outils + "xdg-open", std::string("#!/bin/sh\n") + c.fin + "\n");
    // Makes the script executable; without it the start itself would fail.
    ASSERT_EQ(chmod((outils + "xdg-open").c_str(), 0755), 0);
    std::vector<std::string> boites;
    auto ancienneBoite = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
      boites.push_back(r.Text);
      return mrOk;
    });
    // A fake clock that drives the dialog's timers; each Advance lets the dialog check whether the
    // process has ended.
    TFakeClock horloge;
    dialogue->LBRegion->Click();
    // Looked at from time to time until it has ended, then never again.
    for (int i = 0; i < 200 && boites.size() < c.boites + 1; ++i) {
      // Up to 200 rounds of 250 fake clock units, with 5 ms of real sleep each for the script to
      // exit. The loop waits for one box more than expected, so a box repeated after the end also
      // fails the ASSERT below.
      horloge.Advance(250);
      usleep(5000);
    }
    SetMessageBoxHook(ancienneBoite);
    ASSERT_EQ(boites.size(), c.boites);
    if (c.boites) EXPECT_EQ(boites[0], RuntimeText(rtNoEditor, NomFichierLangue()));
  }
}
