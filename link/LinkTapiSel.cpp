/*
 * Builds the list the device selection offers and maps a chosen entry back to a mode and a port.
 * Modem lines are asked for by name through a short-lived line application; serial ports 1 to 50
 * follow, each written as the prefix plus its number, when the settings do not hide them and the
 * probe finds them available. The hidden ports are read from the settings once and cached;
 * ReloadExcludedPorts replaces the cache.
 */
#include "link/LinkTapiSel.h"

#include "link/LinkProbe.h"
#include "platform/rtl/Numbers.h"
#include "platform/tapi/Tapi.h"
#include "platform/win/Registry.h"

namespace {

std::set<int>& Excluded() {
  // A function-local static, so the settings are read at the first PortExclu call and not again
  // unless ReloadExcludedPorts assigns a new set.
  static std::set<int> ports = ReadExcludedPorts();
  return ports;
}

}  // namespace

std::set<int> ReadExcludedPorts() {
  std::set<int> ports;
  try {
    TRegistry reg;
    if (!reg.OpenKeyReadOnly("Software\\Brenmar\\Link")) return ports;
    for (int n = 1; n <= 50; ++n) {
      std::string name = "COM" + std::to_string(n);
      // A port is hidden only when its value exists, is an integer and reads False; a missing
      // value or a string value leaves the port shown.
      if (reg.ValueExists(name) && reg.GetDataType(name) == TRegDataType::rdInteger && !reg.ReadBool(name))
        ports.insert(n);
    }
  } catch (const std::exception&) {
    // Unreadable settings hide nothing.
  }
  return ports;
}

void ReloadExcludedPorts() { Excluded() = ReadExcludedPorts(); }

bool PortExclu(int comNumber) { return Excluded().count(comNumber) != 0; }

void TDeviceSelection::EnumDevices() {
  if (ShowTapiDevices) EnumTapiLines();
  if (ShowPorts) EnumComPorts();
}

void TDeviceSelection::EnumTapiLines() {
  HLINEAPP app = 0;
  uint32_t devices = 0;
  // If the telephony layer cannot be initialised, no modem lines are listed. The callback does
  // nothing because only capabilities are read.
  if (lineInitialize(app, [](uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {}, "", devices) != 0)
    return;
  for (uint32_t id = 0; id < devices; ++id) {
    uint32_t version = 0;
    LINEEXTENSIONID ext;
    // A line that cannot negotiate version 1.4 is skipped rather than failing the whole list.
    if (lineNegotiateAPIVersion(app, id, TAPI_VERSION_1_4, TAPI_VERSION_1_4, version, ext) != 0) continue;
    std::unique_ptr<LINEDEVCAPS> caps;
    if (lineGetDevCaps(app, id, version, 0, caps) != 0 || !caps) continue;
    // Lines without a name are left out, since an entry is found again only by its text.
    if (!caps->LineName.empty()) DeviceList.Add(caps->LineName);
  }
  // Releases the line application opened above, so each enumeration starts afresh.
  lineShutdown(app);
}

void TDeviceSelection::EnumComPorts() {
  for (int n = 1; n <= 50; ++n)
    if (!PortExclu(n) && IsPortAvailable(n)) DeviceList.Add(DirectPrefix + std::to_string(n));
}

int TDeviceSelection::InitialIndex() const {
  // In tmOff the entry sought is the port's, e.g. ComNumber 3 looks for "Direct to COM3";
  // otherwise the saved line name.
  std::string wanted = Mode == tmOff ? DirectPrefix + std::to_string(ComNumber) : DeviceName;
  int i = DeviceList.IndexOf(wanted);
  if (i >= 0) return i;
  return DeviceList.Count() > 0 ? 0 : -1;
}

void TDeviceSelection::Choose(const std::string& entry) {
  DeviceName = entry;
  // Any entry holding the prefix counts as a port: "Direct to COM7" gives tmOff and ComNumber 7.
  // Text after the prefix that is not a number gives 0.
  if (entry.find(DirectPrefix) != std::string::npos) {
    Mode = tmOff;
    size_t at = entry.find(DirectPrefix) + std::string(DirectPrefix).size();
    ComNumber = uint16_t(StrToIntDef(entry.substr(at), 0));
  } else {
    Mode = tmAuto;
    ComNumber = 0;
  }
}
