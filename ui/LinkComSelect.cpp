#include "ui/LinkComSelect.h"

#include <string>

#include "link/LinkPort.h"
#include "link/LinkProbe.h"
#include "platform/rtl/Numbers.h"

namespace {
// The numbers the dialog offers, as the serial ports were counted.
constexpr int kLastPort = 50;
}  // namespace

TComSelectForm::TComSelectForm(TComponent* owner) : TForm(owner) {
  SetName("ComSelectForm");
  SetCaption("Select Port");
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetClientWidth(220);
  SetClientHeight(131);

  Bevel1 = new TBevel(this);
  Bevel1->SetName("Bevel1");
  Bevel1->SetParent(this);
  Bevel1->SetBounds(8, 8, 204, 84);

  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(this);
  Label1->SetBounds(16, 14, 188, 16);
  Label1->SetCaption("The configured serial port is not valid.");

  Label2 = new TLabel(this);
  Label2->SetName("Label2");
  Label2->SetParent(this);
  Label2->SetBounds(16, 34, 188, 16);
  Label2->SetCaption("Please choose another port.");

  PortsComboBox = new TComboBox(this);
  PortsComboBox->SetName("PortsComboBox");
  PortsComboBox->SetParent(this);
  PortsComboBox->SetStyle(csDropDownList);
  PortsComboBox->SetBounds(16, 60, 188, 24);

  OkBtn = new TButton(this);
  OkBtn->SetName("OkBtn");
  OkBtn->SetParent(this);
  OkBtn->SetCaption("OK");
  OkBtn->SetBounds(32, 100, 75, 25);
  OkBtn->SetDefault(true);
  OkBtn->ModalResult = mrOk;

  AbortBtn = new TButton(this);
  AbortBtn->SetName("AbortBtn");
  AbortBtn->SetParent(this);
  AbortBtn->SetCaption("Cancel");
  AbortBtn->SetBounds(113, 100, 75, 25);
  AbortBtn->Cancel = true;
  AbortBtn->ModalResult = mrCancel;

  OnCreate = [this](TComponent* sender) { FormCreate(sender); };
  DoCreate();
}

void TComSelectForm::FormCreate(TComponent*) {
  TStrings& items = PortsComboBox->Items();
  for (int n = 1; n <= kLastPort; ++n)
    if (IsPortAvailable(n)) items.Add("COM" + std::to_string(n));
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
  if (chosen <= 0) return false;
  comNumber = uint16_t(chosen);
  return true;
}

void InstallComSelectForm() { SetComSelectDialog(ExecuteComSelectForm); }
