// The port selection dialog over pseudo-terminals standing for the serial
// ports: only the COM numbers a test puts there exist.
#include "ui/LinkComSelect.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "link/LinkErrors.h"
#include "link/LinkPort.h"
#include "platform/comm/ComPorts.h"
#include "tests/support/PendantModal.h"
#include "tests/support/PtyLine.h"
#include "tests/support/UserInput.h"

namespace {

std::vector<std::string> Items(TComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->Items().Count(); ++i) items.push_back(combo->Items()[i]);
  return items;
}

// No port of the machine, only those the test makes.
struct NoMachinePorts : testing::Test {
  NoMachinePorts() { SetComPortTable(TComPortTable{}); }
  ~NoMachinePorts() override { SetComSelectDialog(nullptr); }
};

using ComSelectForm = NoMachinePorts;

TEST_F(ComSelectForm, ListsThePortsThatCanBeUsedAndSelectsTheFirst) {
  TPtyLine com2(2), held(5), com17(17), com50(50), com51(51);
  // Another program holds port 5: it is there, so it is offered.
  int holder = open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  // Numbers whose device is not a serial port, or is gone, are not.
  setenv("KALDER_COM9", "/dev/null", 1);
  setenv("KALDER_COM12", "/dev/no-such-port", 1);

  TComSelectForm form(nullptr);
  EXPECT_EQ(Items(form.PortsComboBox), (std::vector<std::string>{"COM2", "COM5", "COM17", "COM50"}))
      << "the dialog offers numbers 1 to 50";
  EXPECT_EQ(form.PortsComboBox->ItemIndex(), 0);
  EXPECT_EQ(form.SelectedComPort(), 2);
  form.PortsComboBox->SetItemIndex(2);
  EXPECT_EQ(form.SelectedComPort(), 17);

  EXPECT_EQ(form.Caption(), "Select Port");
  EXPECT_EQ(form.Label1->Caption(), "The configured serial port is not valid.");
  EXPECT_EQ(form.Label2->Caption(), "Please choose another port.");
  EXPECT_EQ(form.ClientWidth(), 220);
  EXPECT_EQ(form.ClientHeight(), 131);
  EXPECT_EQ(form.PortsComboBox->Style(), csDropDownList);
  EXPECT_EQ(form.OkBtn->Caption(), "OK");
  EXPECT_TRUE(form.OkBtn->Default());
  EXPECT_EQ(form.AbortBtn->Caption(), "Cancel");

  unsetenv("KALDER_COM9");
  unsetenv("KALDER_COM12");
  close(holder);
}

TEST_F(ComSelectForm, WithoutAnyPortNothingIsSelectedAndOkChoosesNothing) {
  TComSelectForm form(nullptr);
  EXPECT_EQ(form.PortsComboBox->Items().Count(), 0);
  EXPECT_EQ(form.PortsComboBox->ItemIndex(), -1);
  EXPECT_EQ(form.SelectedComPort(), 0);

  uint16_t chosen = 7;
  PendantModal ok([](TForm* f) { UserClick(static_cast<TComSelectForm*>(f)->OkBtn); });
  EXPECT_FALSE(ExecuteComSelectForm(chosen));
  EXPECT_TRUE(ok.Fait());
  EXPECT_EQ(chosen, 7) << "left as it was";
}

// A port opened without a number asks the user through the dialog.
TEST_F(ComSelectForm, APortWithoutANumberAsksForOne) {
  TPtyLine com4(4), com8(8);
  InstallComSelectForm();
  struct Case {
    const char* what;
    int pick;  // entry chosen in the list, -1: the one selected
    bool ok;   // OK, else Cancel
    int opened;  // the number the port opened on, 0: not opened
  } cases[] = {
      {"OK on the first, selected at once", -1, true, 4},
      {"the user picks another", 1, true, 8},
      {"Cancel", 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto port = std::make_unique<TLinkComPort>(nullptr);
    port->SetAutoOpen(false);
    port->SetTapiMode(tmOff);
    port->SetComNumber(0);
    port->SetPromptForPort(true);
    PendantModal user([&](TForm* f) {
      auto* dialog = dynamic_cast<TComSelectForm*>(f);
      ASSERT_NE(dialog, nullptr);
      if (c.pick >= 0) UserChoose(dialog->PortsComboBox, c.pick);
      UserClick(c.ok ? static_cast<TControl*>(dialog->OkBtn) : dialog->AbortBtn);
      EXPECT_EQ(dialog->ModalResult(), c.ok ? mrOk : mrCancel);
    });
    if (c.opened) {
      port->SetOpen(true);
      EXPECT_EQ(port->State(), TPortState::psOpen);
      EXPECT_EQ(port->ComNumber(), c.opened);
      port->SetOpen(false);
    } else {
      try {
        port->SetOpen(true);
        ADD_FAILURE() << "opened";
      } catch (const ELinkException& e) {
        EXPECT_EQ(e.ErrorCode, ecNoPortSelected);
      }
      EXPECT_FALSE(port->Open());
      EXPECT_EQ(port->ComNumber(), 0);
    }
    EXPECT_TRUE(user.Fait());
  }
}

}  // namespace
