#pragma once
// The port selection dialog: what a port opened without a number
// (ComNumber 0, PromptForPort set) asks the user. Every port of this
// program is opened with a number, so the dialog stays out of sight in
// normal use.
#include <cstdint>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

// "Select Port": the ports that can be used, in a drop-down list.
class TComSelectForm : public TForm {
public:
  // Lists the ports at once (FormCreate).
  explicit TComSelectForm(TComponent* owner);

  TBevel* Bevel1;
  TLabel* Label1;  // "The configured serial port is not valid."
  TLabel* Label2;  // "Please choose another port."
  TComboBox* PortsComboBox;
  TButton* OkBtn;     // "OK": default, mrOk
  TButton* AbortBtn;  // "Cancel": mrCancel

  // "COM1" to "COM50", each port IsPortAvailable accepts; the first is
  // selected.
  void FormCreate(TComponent* sender);
  // The number of the selected entry; 0 when nothing is selected (no port
  // was listed), which the port component refuses as no port at all.
  int SelectedComPort() const;
};

// Shows the dialog modally: true and the number when the user confirmed a
// port, false on Cancel or when there was none to choose.
bool ExecuteComSelectForm(uint16_t& comNumber);
// Makes the port component ask through the dialog (SetComSelectDialog).
// The program does it once its forms can be shown.
void InstallComSelectForm();
