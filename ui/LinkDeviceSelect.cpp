#include "ui/LinkDeviceSelect.h"

#include "link/LinkTapi.h"
#include "platform/forms/FormLoader.h"

TDeviceSelectionForm::TDeviceSelectionForm(TComponent* owner) : TForm(owner) {
  DefineMethod("dsfOkBitBtnClick", TNotifyEvent([this](TComponent* sender) { dsfOkBitBtnClick(sender); }));
  DefineMethod("dsfCancelBitBtnClick", TNotifyEvent([this](TComponent* sender) { dsfCancelBitBtnClick(sender); }));
  LoadFormFromResource("DeviceSelectionForm.dfm", this);
  dsfComboBox = FormComponent<TComboBox>(this, "dsfComboBox");
  dsfOkBitBtn = FormComponent<TBitBtn>(this, "dsfOkBitBtn");
  dsfCancelBitBtn = FormComponent<TBitBtn>(this, "dsfCancelBitBtn");
  OnCreate = [this](TComponent* sender) { FormCreate(sender); };
  OnShow = [this](TComponent* sender) { FormShow(sender); };
  OnDestroy = [this](TComponent* sender) { FormDestroy(sender); };
  DoCreate();
}

void TDeviceSelectionForm::EnumDevices() {
  // The probe is not interleaved with the program's messages: a port number
  // without a device fails at once and only the ports present are opened, so
  // the list is there in a moment, and messages run from inside the show
  // handler could act on (or close) the form before its list exists.
  TWaitCursor wait;
  TDeviceSelection::EnumDevices();
}

void TDeviceSelectionForm::FormCreate(TComponent*) {
  DeviceList.Clear();
  Mode = tmAuto;
  ComNumber = 0;
  DeviceName.clear();
  ShowTapiDevices = false;
  ShowPorts = false;
  Listed = false;
}

void TDeviceSelectionForm::FormShow(TComponent*) {
  // Shown again, the form keeps the list and the selection it had.
  if (Listed) return;
  EnumDevices();
  dsfComboBox->Items().Assign(DeviceList);
  dsfComboBox->SetItemIndex(InitialIndex());
  Listed = true;
}

void TDeviceSelectionForm::FormDestroy(TComponent*) { DeviceList.Clear(); }

void TDeviceSelectionForm::dsfOkBitBtnClick(TComponent*) {
  int index = dsfComboBox->ItemIndex();
  Choose(index >= 0 ? dsfComboBox->Items()[index] : std::string());
  SetModalResult(mrOk);
}

void TDeviceSelectionForm::dsfCancelBitBtnClick(TComponent*) { SetModalResult(mrCancel); }

TStringList SelectableDevices() {
  TStringList devices;
  TDeviceSelectionForm form(nullptr);
  // Asked one kind at a time, so that the ports come before the lines.
  form.ShowPorts = true;
  form.EnumDevices();
  form.ShowPorts = false;
  form.ShowTapiDevices = true;
  form.EnumDevices();
  // "Direct to COM3" is listed as "COM3", the way the root names a port.
  const std::string prefix = TDeviceSelection::DirectPrefix;
  for (const std::string& entry : form.DeviceList)
    devices.Add(entry.rfind(prefix, 0) == 0 ? entry.substr(prefix.size() - 3) : entry);
  return devices;
}

bool ExecuteDeviceSelectionForm(std::string& lineName) {
  TDeviceSelectionForm form(nullptr);
  // A port cannot be handed back as a line name: the lines only.
  form.ShowTapiDevices = true;
  form.DeviceName = lineName;
  if (form.ShowModal() != mrOk || form.Mode != tmAuto || form.DeviceName.empty()) return false;
  lineName = form.DeviceName;
  return true;
}

void InstallDeviceSelectionForm() { SetTapiSelectDialog(ExecuteDeviceSelectionForm); }
