#pragma once
// COM numbers and Linux serial devices.
//
// The program names ports "COM1", "COM2", ... The table that maps a number to
// a device is built from what the kernel lists in /sys/class/tty: UARTs that
// exist (ttyS*), then USB adapters (ttyUSB*), then USB modems (ttyACM*), each
// kind in numeric order. Numbers handed out before are kept: a remembered
// number maps to a /dev/serial/by-id name where the adapter has one, so a USB
// adapter comes back on its number after a replug or a reboot, and a number
// whose adapter is unplugged stays reserved for it. The environment overrides
// any number (KALDER_COM3=/dev/pts/7), which is how tests put a
// pseudo-terminal behind a COM number.
#include <map>
#include <string>
#include <vector>

struct TSerialDevice {
  std::string Kernel;  // "ttyUSB0"
  std::string Path;    // "/dev/ttyUSB0"
  std::string ById;    // "/dev/serial/by-id/usb-FTDI_..." or ""
};

// The serial devices present. sysClassTty and devDir are parameters so tests
// can give a tree of their own.
std::vector<TSerialDevice> ScanSerialDevices(const std::string& sysClassTty = "/sys/class/tty",
                                             const std::string& devDir = "/dev");

class TComPortTable {
public:
  // `remembered`: number -> device name kept from before (a path, a by-id
  // name, or one the user typed in the settings).
  void Build(const std::vector<TSerialDevice>& present, const std::map<int, std::string>& remembered);
  // The device name of a number, "" when the number is not in the table.
  std::string Device(int number) const;
  // Every number of the table, ascending (present or remembered).
  std::vector<int> Numbers() const;
  // What to remember: every number with its most stable name.
  const std::map<int, std::string>& Assignments() const { return names_; }

private:
  std::map<int, std::string> names_;
};

// 5 for "COM5", "com5" or "\\.\COM5"; 0 for anything else.
int ComNumberFromName(const std::string& name);

// The process-wide table. Until one is set, it is built from a scan alone.
void SetComPortTable(const TComPortTable& table);
// The device of a COM number: the environment's KALDER_COMn first, then the
// table; "" when unknown.
std::string ComPortDevice(int number);
// Numbers with a device: the table's and the environment's, ascending.
std::vector<int> ComPortNumbers();
