#pragma once
// The devices a connection can be made through: the modem lines by their
// names and the serial ports as "Direct to COM" + number, less the ports the
// settings hide. This is what the device selection form shows and returns;
// the window itself comes with the forms layer, and the root uses the list
// without showing anything.
#include <cstdint>
#include <set>
#include <string>

#include "link/LinkPort.h"
#include "platform/rtl/StringLists.h"

// Ports 1 to 50 whose value "COMn" under HKEY_CURRENT_USER
// "Software\Brenmar\Link" reads False. Read from the settings once, at the
// first question.
bool PortExclu(int comNumber);
// Reads the settings again (tests; a program reads them once).
std::set<int> ReadExcludedPorts();
void ReloadExcludedPorts();

class TDeviceSelection {
public:
  TStringList DeviceList;
  TTapiMode Mode = tmAuto;  // tmAuto: a modem line; tmOff: a port
  uint16_t ComNumber = 0;
  std::string DeviceName;
  bool ShowTapiDevices = false;
  bool ShowPorts = false;
  bool Listed = false;

  // Appends the modem lines when ShowTapiDevices, then the ports when
  // ShowPorts; the list is not cleared first.
  void EnumDevices();
  void EnumTapiLines();
  void EnumComPorts();
  // The entry to select when the list is shown: the port's entry in tmOff,
  // else DeviceName; the first when neither is listed, -1 for an empty list.
  int InitialIndex() const;
  // What OK does with the chosen entry.
  void Choose(const std::string& entry);

  static constexpr const char* DirectPrefix = "Direct to COM";
};
