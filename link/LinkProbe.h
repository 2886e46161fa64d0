#pragma once
// Which serial ports can be used: the probe behind every list of ports (the
// device list of the main window, the TAPI selection, the port selection
// dialog when it comes with the forms layer).
#include <string>
#include <vector>

// "\\.\COM5": the name a port is opened by.
std::string ComPortName(int comNumber);
// Whether port N can be used: it opens, or another program holds it (it is
// there, and listed so the user sees it). 0 is never available.
bool IsPortAvailable(int comNumber);
// Builds the COM number table from the devices present and the numbers kept
// in the settings (HKEY_CURRENT_USER "Software\Brenmar\Link\Ports", values
// "COM1", "COM2"... holding a device path; a path typed there by hand
// overrides the scan), then keeps any number handed out for the first time.
void LoadComPortSettings();
// The numbers of the ports that can be used, ascending.
std::vector<int> AvailableComPorts();
