// The device selection form over the loopback telephony provider and
// pseudo-terminals standing for the serial ports: only the lines and the
// COM numbers a test makes exist.
#include "ui/LinkDeviceSelect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "link/LinkErrors.h"
#include "link/LinkPort.h"
#include "link/LinkTapi.h"
#include "platform/comm/ComPorts.h"
#include "platform/tapi/TapiLoopback.h"
#include "platform/win/Registry.h"
#include "tests/support/PendantModal.h"
#include "tests/support/PtyLine.h"
#include "tests/support/UserInput.h"

namespace {

using Strings = std::vector<std::string>;

// Copies the list's entries in order, for comparison with an expected vector.
Strings Items(const TStringList& list) { return Strings(list.begin(), list.end()); }

Strings Items(TComboBox* combo) {
  Strings items;
  for (int i = 0; i < combo->Items().Count(); ++i) items.push_back(combo->Items()[i]);
  return items;
}

// A loopback line with the given name that handles data-modem calls and can make them.
TTapiLineInfo Line(const std::string& name) { return {name, "", LINEMEDIAMODE_DATAMODEM, LINEFEATURE_MAKECALL}; }

// Ports 12, 33, 34 and 35 open; 36 names something that is no serial port.
// The settings hide 33 and keep 34 explicitly; 35 has no value, 36 is
// hidden too but could not be listed anyway.
struct Devices : testing::Test {
  Devices() {
    // An empty table leaves only the ports this fixture makes and the KALDER_COM variables.
    SetComPortTable(TComPortTable{});
    // /dev/null is not a serial port, so COM36 is never listed.
    setenv("KALDER_COM36", "/dev/null", 1);
    TRegistry reg;
    EXPECT_TRUE(reg.OpenKey("Software\\Brenmar\\Link", true));
    // False hides a port and true keeps it. COM35 has no value and stays listed.
    reg.WriteBool("COM33", false);
    reg.WriteBool("COM34", true);
    reg.WriteBool("COM36", false);
    // Reloading makes the form see the values just written.
    ReloadExcludedPorts();
  }
  // The variable and any dialog hook a test installed are undone so that later tests start without
  // them.
  ~Devices() override {
    unsetenv("KALDER_COM36");
    SetTapiSelectDialog(nullptr);
  }
  // The pty lines live as long as the fixture, so each test has COM12, 33, 34 and 35.
  TPtyLine com12{12}, com33{33}, com34{34}, com35{35};
};

using DeviceSelectionForm = Devices;

TEST_F(DeviceSelectionForm, ListsTheLinesThenThePortsTheSettingsLeaveIn) {
  TTapiLoopback lines({Line("Modem A"), Line(""), Line("Modem B")});
  const Strings modems{"Modem A", "Modem B"};  // a line without a name adds nothing
  const Strings ports{"Direct to COM12", "Direct to COM34", "Direct to COM35"};
  Strings both = modems;
  both.insert(both.end(), ports.begin(), ports.end());
  struct Case {
    bool tapi, ports;
    Strings listed;
  } cases[] = {{false, false, {}}, {true, false, modems}, {false, true, ports}, {true, true, both}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lines " << c.tapi << ", ports " << c.ports);
    TDeviceSelectionForm form(nullptr);
    form.ShowTapiDevices = c.tapi;
    form.ShowPorts = c.ports;
    form.EnumDevices();
    EXPECT_EQ(Items(form.DeviceList), c.listed);
    // A second call appends to what is there.
    form.EnumDevices();
    // The count doubles: with both set, 5 entries become 10.
    EXPECT_EQ(form.DeviceList.Count(), int(2 * c.listed.size()));
  }
}

TEST_F(DeviceSelectionForm, MadeEmptyWithItsFixedLook) {
  TDeviceSelectionForm form(nullptr);
  EXPECT_EQ(form.DeviceList.Count(), 0);
  EXPECT_EQ(form.Mode, tmAuto);
  EXPECT_EQ(form.ComNumber, 0);
  EXPECT_EQ(form.DeviceName, "");
  EXPECT_FALSE(form.ShowTapiDevices);
  EXPECT_FALSE(form.ShowPorts);
  // Listed is false until the devices have been enumerated.
  EXPECT_FALSE(form.Listed);
  EXPECT_EQ(form.Caption(), "Device Selection");
  EXPECT_EQ(form.ClientWidth(), 226);
  EXPECT_EQ(form.ClientHeight(), 75);
  EXPECT_EQ(form.dsfComboBox->Style(), csDropDownList);
  EXPECT_EQ(form.dsfOkBitBtn->Caption(), "OK");
  EXPECT_TRUE(form.dsfOkBitBtn->Default());
  EXPECT_EQ(form.dsfCancelBitBtn->Caption(), "Cancel");
}

TEST_F(DeviceSelectionForm, ShownModallyPreselectsAndTakesTheChoice) {
  TTapiLoopback lines({Line("Modem A"), Line("Modem B")});
  // Preselection follows the current choice: a port by ComNumber when Mode is tmOff, a line by
  // DeviceName otherwise. A choice that is gone falls back to entry 0.
  struct Case {
    const char* what;
    TTapiMode mode;
    uint16_t port;
    const char* name;
    const char* preselected;
    const char* pick;  // "" keeps the preselected entry
    bool ok;           // OK, else Escape
    TTapiMode modeAfter;
    uint16_t portAfter;
    const char* nameAfter;
  } cases[] = {
      {"a port was chosen: its entry", tmOff, 35, "", "Direct to COM35", "Direct to COM12", true, tmOff, 12,
       "Direct to COM12"},
      {"a line was chosen: its entry", tmAuto, 0, "Modem B", "Modem B", "Modem A", true, tmAuto, 0, "Modem A"},
      {"a line that is gone: the first", tmAuto, 0, "Gone Modem", "Modem A", "", true, tmAuto, 0, "Modem A"},
      {"a port that is gone: the first", tmOff, 9, "", "Modem A", "Direct to COM34", true, tmOff, 34,
       "Direct to COM34"},
      {"Escape leaves the choice", tmOff, 12, "Direct to COM12", "Direct to COM12", "Modem B", false, tmOff, 12,
       "Direct to COM12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDeviceSelectionForm form(nullptr);
    form.ShowTapiDevices = form.ShowPorts = true;
    form.Mode = c.mode;
    form.ComNumber = c.port;
    form.DeviceName = c.name;
    std::string preselected;
    PendantModal user([&](TForm*) {
      TComboBox* combo = form.dsfComboBox;
      // The selection is read before anything is chosen, so it is the form's preselection.
      if (combo->ItemIndex() >= 0) preselected = combo->Items()[combo->ItemIndex()];
      // IndexOf finds the entry by its text.
      if (*c.pick) UserChoose(combo, combo->Items().IndexOf(c.pick));
      if (c.ok)
        UserClick(form.dsfOkBitBtn);
      else
        UserType(combo, "\x1b");
      // Said by the form itself, not by the helper closing what stays up.
      EXPECT_EQ(form.ModalResult(), c.ok ? mrOk : mrCancel);
    });
    // ShowModal returns the modal result the form set.
    EXPECT_EQ(form.ShowModal(), c.ok ? mrOk : mrCancel);
    EXPECT_TRUE(user.Fait());
    EXPECT_EQ(preselected, c.preselected);
    EXPECT_EQ(form.Mode, c.modeAfter);
    EXPECT_EQ(form.ComNumber, c.portAfter);
    EXPECT_EQ(form.DeviceName, c.nameAfter);
  }
}

TEST_F(DeviceSelectionForm, ShownAgainKeepsItsListAndSelection) {
  TTapiLoopback lines({Line("Modem A")});
  TDeviceSelectionForm form(nullptr);
  form.ShowTapiDevices = form.ShowPorts = true;
  PendantModal first([&](TForm*) {
    // The list is Modem A, COM12, COM34, COM35, so entry 2 is "Direct to COM34" and ComNumber
    // becomes 34.
    UserChoose(form.dsfComboBox, 2);
    UserClick(form.dsfOkBitBtn);
  });
  ASSERT_EQ(form.ShowModal(), mrOk);
  ASSERT_TRUE(form.Listed);
  EXPECT_EQ(form.ComNumber, 34);

  Strings seen;
  int selected = -1;
  PendantModal again([&](TForm*) {
    seen = Items(form.dsfComboBox);
    selected = form.dsfComboBox->ItemIndex();
  });
  // Nothing is clicked, so the helper closes the form and it returns mrCancel.
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(seen, (Strings{"Modem A", "Direct to COM12", "Direct to COM34", "Direct to COM35"}));
  EXPECT_EQ(selected, 2);
  // Showing the form again does not enumerate again, unlike a second EnumDevices call, so the
  // count stays 4.
  EXPECT_EQ(form.DeviceList.Count(), 4);
}

TEST_F(Devices, TheRootListsThePortsFirstByTheirComNames) {
  TTapiLoopback lines({Line("Modem A"), Line("Modem B")});
  // Ports come first under their COM names, without "Direct to", then the lines; COM33 is left out
  // by the settings.
  EXPECT_EQ(Items(SelectableDevices()), (Strings{"COM12", "COM34", "COM35", "Modem A", "Modem B"}));
}

// The modem device asks through the form when its SelectedDevice names no
// line; only lines are offered, since a port is no answer to it.
TEST_F(Devices, TheModemDeviceAsksForALine) {
  TTapiLoopback lines({Line("Line A"), Line("Line B")});
  InstallDeviceSelectionForm();
  struct Case {
    const char* what;
    bool ok;
  } cases[] = {{"OK on the second line", true}, {"Cancel", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The port is never opened on its own and uses the telephony mode, and the device dials
    // through it.
    auto port = std::make_unique<TLinkComPort>(nullptr);
    port->SetAutoOpen(false);
    port->SetTapiMode(tmOn);
    auto tapi = std::make_unique<TLinkTapiDevice>(nullptr);
    tapi->ComPort = port.get();
    Strings offered;
    PendantModal user([&](TForm* f) {
      auto* form = dynamic_cast<TDeviceSelectionForm*>(f);
      ASSERT_NE(form, nullptr);
      offered = Items(form->dsfComboBox);
      // Entry 1 is "Line B", since only lines are offered.
      UserChoose(form->dsfComboBox, 1);
      UserClick(c.ok ? form->dsfOkBitBtn : form->dsfCancelBitBtn);
      EXPECT_EQ(form->ModalResult(), c.ok ? mrOk : mrCancel);
    });
    if (c.ok) {
      // Dial opens the form because no line is selected; on OK the chosen line dials the number on
      // the loopback.
      tapi->Dial("555");
      EXPECT_EQ(tapi->SelectedDevice(), "Line B");
      EXPECT_EQ(lines.Dialled, Strings{"555"});
    } else {
      // On Cancel, Dial throws and no line is selected.
      EXPECT_THROW(tapi->Dial("555"), ETapiNoSelect);
      EXPECT_EQ(tapi->SelectedDevice(), "");
    }
    EXPECT_TRUE(user.Fait());
    EXPECT_EQ(offered, (Strings{"Line A", "Line B"}));
    tapi.reset();
    // Clearing Dialled makes the next case's check see only its own dial.
    lines.Dialled.clear();
  }
}

}  // namespace
