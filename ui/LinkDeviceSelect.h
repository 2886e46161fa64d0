#pragma once
// The device selection form: the modem lines and the serial ports a
// connection can be made through, in a drop-down list. The root builds its
// list of devices with it without showing it; the modem device shows it
// when its SelectedDevice names no line.
#include "link/LinkTapiSel.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/StringLists.h"

// "Device Selection". The list, the choice and the two switches are those
// of TDeviceSelection: DeviceList, Mode (tmAuto for a modem line, tmOff for
// a port), ComNumber, DeviceName, ShowTapiDevices, ShowPorts, Listed.
// They come first so that they outlive the form's OnDestroy.
class TDeviceSelectionForm : public TDeviceSelection, public TForm {
public:
  explicit TDeviceSelectionForm(TComponent* owner);

  TComboBox* dsfComboBox;
  TBitBtn* dsfOkBitBtn;      // "OK": default, mrOk
  TBitBtn* dsfCancelBitBtn;  // "Cancel": Escape, mrCancel

  // Appends the modem lines (ShowTapiDevices), then the ports (ShowPorts),
  // with the wait cursor up meanwhile. The list is not cleared first.
  void EnumDevices();

  void FormCreate(TComponent* sender);
  // The first time only: lists the devices, selects the port's entry
  // (Mode tmOff) or DeviceName's, else the first.
  void FormShow(TComponent* sender);
  void FormDestroy(TComponent* sender);
  // Takes the selected entry as the choice: "Direct to COM12" is port 12
  // in tmOff, anything else a modem line in tmAuto with port 0.
  void dsfOkBitBtnClick(TComponent* sender);
  void dsfCancelBitBtnClick(TComponent* sender);
};

// The root's devices: the ports first ("COM" + number, less those the
// settings hide), then the modem lines by name.
TStringList SelectableDevices();

// Shows the form over the modem lines with `lineName` preselected: true and
// the line the user confirmed.
bool ExecuteDeviceSelectionForm(std::string& lineName);
// Makes the modem device ask through the form (SetTapiSelectDialog). The
// program does it once its forms can be shown.
void InstallDeviceSelectionForm();
