/*
 * Finds which serial ports can be used and keeps the COM number table in step with the devices
 * present. IsPortAvailable probes one port by opening and closing it at once; AvailableComPorts
 * runs that probe over every known number. LoadComPortSettings reads the remembered assignments
 * from the settings, builds and installs the table from a device scan, and writes back only the
 * numbers handed out for the first time.
 */
#include "link/LinkProbe.h"

#include <map>

#include "link/LinkDispatcher.h"
#include "platform/comm/ComPorts.h"
#include "platform/comm/Comm.h"
#include "platform/rtl/Numbers.h"
#include "platform/win/Registry.h"

namespace {
const char* kPortsKey = "\\Software\\Brenmar\\Link\\Ports";
}

std::string ComPortName(int comNumber) { return "\\\\.\\COM" + std::to_string(comNumber); }

bool IsPortAvailable(int comNumber) {
  // Zero and negative numbers are refused before any device is touched.
  if (comNumber <= 0) return false;
  // A dispatcher without owner, as the port would open it, without threads.
  TLinkWin32Dispatcher probe(nullptr);
  // A successful open is closed straight away, so the probe never keeps the port.
  if (probe.OpenCom(ComPortName(comNumber), 64, 64) >= 0) {
    probe.CloseCom();
    return true;
  }
  // A failed open still counts when the system reports access denied: the port exists but is held
  // elsewhere. Any other error means it is not there.
  return GetLastError() == ERROR_ACCESS_DENIED;
}

void LoadComPortSettings() {
  std::map<int, std::string> remembered;
  {
    // Read in its own scope so the read-only key is closed before the key is opened for writing
    // below.
    TRegistry reg;
    if (reg.OpenKeyReadOnly(kPortsKey))
      for (const std::string& name : reg.GetValueNames())
        if (int n = ComNumberFromName(name); n > 0) remembered[n] = reg.ReadString(name);
  }
  TComPortTable table;
  table.Build(ScanSerialDevices(), remembered);
  SetComPortTable(table);
  if (table.Assignments() == remembered) return;
  TRegistry reg;
  if (!reg.OpenKey(kPortsKey, true)) return;
  // Remembered numbers are never rewritten, so a path typed in by hand keeps its place.
  for (const auto& [n, device] : table.Assignments())
    if (!remembered.count(n)) reg.WriteString("COM" + std::to_string(n), device);
}

std::vector<int> AvailableComPorts() {
  std::vector<int> ports;
  for (int n : ComPortNumbers())
    if (IsPortAvailable(n)) ports.push_back(n);
  return ports;
}
