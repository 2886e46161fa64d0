/*
 * Checks how serial devices are found and numbered. A scan of a fake sysfs tree and device
 * directory yields the list of ports, and a port table gives each one a number. The table is
 * rebuilt from a fresh scan plus the previous table's assignments, so a port keeps its number
 * between scans. Environment variables and names typed in the settings take precedence over the
 * table. Parsing of port names and the errno-to-code mapping used when opening ports are checked
 * as well.
 */
#include "platform/comm/ComPorts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/comm/Comm.h"

namespace fs = std::filesystem;

namespace {

// A /sys/class/tty and /dev of our own.
struct FakeSystem : testing::Test {
  // The tree lives under HOME, so every test in this fixture writes into whatever directory HOME
  // names.
  fs::path root = fs::path(std::getenv("HOME")) / "sys";
  std::string Sys() const { return (root / "class/tty").string(); }
  std::string Dev() const { return (root / "dev").string(); }

  void SetUp() override {
    fs::create_directories(root / "class/tty");
    fs::create_directories(root / "dev/serial/by-id");
  }
  // A negative uartType writes no type file, which is how non-UART ttys such as USB adapters are
  // laid out here.
  void Tty(const std::string& name, int uartType = -1) {
    fs::create_directories(root / "class/tty" / name);
    if (uartType >= 0) std::ofstream(root / "class/tty" / name / "type") << uartType << "\n";
  }
  // The link target is relative to dev/serial/by-id, so "../../ttyUSB1" resolves to dev/ttyUSB1
  // inside the fake tree.
  void ById(const std::string& link, const std::string& kernel) {
    fs::create_symlink("../../" + kernel, root / "dev/serial/by-id" / link);
  }
};

}  // namespace

// Expected filtering: ttyS1 with type 0 is dropped, and tty5 and ttyUSBx do not match any kept
// family. Within a family the order is numeric, so ttyUSB0 comes before ttyUSB1 even though it was
// created after it.
TEST_F(FakeSystem, ScanListsRealUartsThenUsbAdaptersThenModems) {
  Tty("ttyS0", 4);
  Tty("ttyS1", 0);  // a slot the driver reserved, no UART behind it
  Tty("ttyS10", 4);
  Tty("ttyACM0");
  Tty("ttyUSB1");
  Tty("ttyUSB0");
  Tty("tty5");
  Tty("ttyUSBx");
  ById("usb-FTDI_FT232R_A1-if00-port0", "ttyUSB1");
  auto found = ScanSerialDevices(Sys(), Dev());
  std::vector<std::string> names;
  for (const auto& d : found) names.push_back(d.Kernel);
  EXPECT_EQ(names, (std::vector<std::string>{"ttyS0", "ttyS10", "ttyUSB0", "ttyUSB1", "ttyACM0"}));
  // Index 3 is ttyUSB1: ttyS0=0, ttyS10=1, ttyUSB0=2, ttyUSB1=3.
  EXPECT_EQ(found[3].Path, Dev() + "/ttyUSB1");
  EXPECT_EQ(found[3].ById, Dev() + "/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
  // ttyUSB0 has no by-id link, so its ById stays empty.
  EXPECT_EQ(found[2].ById, "");
}

TEST(ComPortTable, AnAdapterKeepsItsNumberAcrossReplugs) {
  TSerialDevice uart{"ttyS0", "/dev/ttyS0", ""};
  TSerialDevice ftdi{"ttyUSB0", "/dev/ttyUSB0", "/dev/serial/by-id/ftdi"};
  TSerialDevice prolific{"ttyUSB1", "/dev/ttyUSB1", "/dev/serial/by-id/prolific"};

  TComPortTable first;
  // With no earlier assignments, numbers are handed out from 1 in scan order. A device with a
  // by-id link is recorded under that stable path rather than its kernel name.
  first.Build({uart, ftdi, prolific}, {});
  EXPECT_EQ(first.Device(1), "/dev/ttyS0");
  EXPECT_EQ(first.Device(2), "/dev/serial/by-id/ftdi");
  EXPECT_EQ(first.Device(3), "/dev/serial/by-id/prolific");

  // The FTDI adapter is unplugged and the other one now enumerates first.
  TSerialDevice prolificNow{"ttyUSB0", "/dev/ttyUSB0", "/dev/serial/by-id/prolific"};
  TComPortTable later;
  // The second adapter is now ttyUSB0, but its by-id path still matches number 3. Number 2 stays
  // reserved for the absent adapter instead of being reused.
  later.Build({uart, prolificNow}, first.Assignments());
  EXPECT_EQ(later.Device(3), "/dev/serial/by-id/prolific");
  EXPECT_EQ(later.Device(2), "/dev/serial/by-id/ftdi");  // kept for it

  // A new adapter gets the first number nobody holds.
  TSerialDevice other{"ttyACM0", "/dev/ttyACM0", ""};
  TComPortTable withNew;
  // ttyACM0 is new and has no by-id link. It takes 4 because 1, 2 and 3 are all still held.
  withNew.Build({uart, prolificNow, other}, later.Assignments());
  EXPECT_EQ(withNew.Device(4), "/dev/ttyACM0");
  EXPECT_EQ(withNew.Numbers(), (std::vector<int>{1, 2, 3, 4}));
}

TEST(ComPortTable, ANameTypedInTheSettingsWins) {
  TComPortTable t;
  // The settings pin number 1 to /dev/ttyUSB7, so the scanned ttyS0 is pushed to the next free
  // number, 2.
  t.Build({{"ttyS0", "/dev/ttyS0", ""}}, {{1, "/dev/ttyUSB7"}});
  EXPECT_EQ(t.Device(1), "/dev/ttyUSB7");
  EXPECT_EQ(t.Device(2), "/dev/ttyS0");
}

TEST(ComNumberFromName, AcceptsThePortNamesOnly) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {{"COM5", 5}, {"com12", 12}, {"\\\\.\\COM3", 3}, {"COM", 0}, {"COM1a", 0}, {"/dev/ttyS0", 0}, {"LPT1", 0}};
  for (const auto& c : cases) EXPECT_EQ(ComNumberFromName(c.name), c.number) << c.name;
}

TEST(ComPortDevice, TheEnvironmentOverridesAnyNumber) {
  TComPortTable t;
  t.Build({{"ttyS0", "/dev/ttyS0", ""}}, {});
  SetComPortTable(t);
  // The variables override number 1 from the table and add number 7, which the table does not
  // have.
  setenv("KALDER_COM1", "/dev/pts/99", 1);
  setenv("KALDER_COM7", "/dev/pts/98", 1);
  EXPECT_EQ(ComPortDevice(1), "/dev/pts/99");
  EXPECT_EQ(ComPortDevice(7), "/dev/pts/98");
  // Number 1 comes from both the table and the environment, yet it is listed once.
  EXPECT_EQ(ComPortNumbers(), (std::vector<int>{1, 7}));
  unsetenv("KALDER_COM1");
  unsetenv("KALDER_COM7");
  // Once the variable is removed, the table's device for 1 shows through again. Number 0 maps to
  // nothing.
  EXPECT_EQ(ComPortDevice(1), "/dev/ttyS0");
  EXPECT_EQ(ComPortDevice(0), "");
}

TEST(CommOpen, FailuresSayWhy) {
  struct Case {
    std::string name;
    uint32_t error;
  } cases[] = {
      {"/nonexistent/ttyS0", ERROR_FILE_NOT_FOUND},
      {"/dev/null", ERROR_FILE_NOT_FOUND},  // not a serial port
      {"COM250", ERROR_FILE_NOT_FOUND},     // no such number
  };
  // The last error is reset before each case, so a code left over from an earlier case cannot
  // satisfy the check.
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CommOpen(c.name), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    EXPECT_FALSE(CommLastErrorDetail().empty()) << c.name;
  }
}

TEST(WinErrorFromErrno, MapsWhatTheLinkDistinguishes) {
  struct Case {
    int e;
    uint32_t win;
  } cases[] = {{ENOENT, 2}, {ENODEV, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EBUSY, 5}, {EWOULDBLOCK, 5},
               {EIO, ERROR_DEVICE_NOT_CONNECTED}, {EINVAL, 87}, {ENOMEM, 8}};
  // ENOENT and ENODEV share one code, and EACCES, EBUSY and EWOULDBLOCK share another. This
  // matches the test's name: only the distinctions the line needs are kept.
  for (const auto& c : cases) EXPECT_EQ(WinErrorFromErrno(c.e), c.win) << c.e;
}
