/*
 * Lists the serial ports that can be used in a drop-down when the form is created, and turns the
 * user's choice back into a port number. InstallComSelectForm registers ExecuteComSelectForm with
 * SetComSelectDialog. Each entry is "COM" followed by a number, so the number is read back from
 * the text of the selected entry.
 */
#include "ui/LinkComSelect.h"

#include <string>

#include "link/LinkPort.h"
#include "link/LinkProbe.h"
#include "platform/forms/FormLoader.h"
#include "platform/rtl/Numbers.h"

namespace {
// The numbers the dialog offers, as the serial ports were counted.
constexpr int kLastPort = 50;
}  // namespace

TComSelectForm::TComSelectForm(TComponent* owner) : TForm(owner) {
  LoadFormFromResource("ComSelectForm.dfm", this);
  Bevel1 = FormComponent<TBevel>(this, "Bevel1");
  Label1 = FormComponent<TLabel>(this, "Label1");
  Label2 = FormComponent<TLabel>(this, "Label2");
  PortsComboBox = FormComponent<TComboBox>(this, "PortsComboBox");
  OkBtn = FormComponent<TButton>(this, "OkBtn");
  AbortBtn = FormComponent<TButton>(this, "AbortBtn");
  OnCreate = [this](TComponent* sender) { FormCreate(sender); };
  DoCreate();
}

void TComSelectForm::FormCreate(TComponent*) {
  TStrings& items = PortsComboBox->Items();
  for (int n = 1; n <= kLastPort; ++n)
    if (IsPortAvailable(n)) items.Add("COM" + std::to_string(n));
  // When no port was found, nothing is selected and SelectedComPort returns 0.
  if (items.Count() > 0) PortsComboBox->SetItemIndex(0);
}

int TComSelectForm::SelectedComPort() const {
  int index = PortsComboBox->ItemIndex();
  if (index < 0) return 0;
  // "COM12": the number follows the three letters.
  return StrToIntDef(PortsComboBox->Items()[index].substr(3), 0);
}

bool ExecuteComSelectForm(uint16_t& comNumber) {
  TComSelectForm form(nullptr);
  if (form.ShowModal() != mrOk) return false;
  int chosen = form.SelectedComPort();
  // A result of 0 or less is no port at all, so it is treated like Cancel.
  if (chosen <= 0) return false;
  comNumber = uint16_t(chosen);
  return true;
}

void InstallComSelectForm() { SetComSelectDialog(ExecuteComSelectForm); }
