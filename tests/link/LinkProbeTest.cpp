/*
 * Writes a device path for COM4 under the ports key and checks that LoadComPortSettings hands it
 * back for port 4. It then checks that every number ComPortNumbers reports afterwards has a value
 * under that key, and that port names round-trip through ComPortName and ComNumberFromName.
 */
#include "link/LinkProbe.h"

#include <gtest/gtest.h>

#include "platform/comm/ComPorts.h"
#include "platform/win/Registry.h"

TEST(LinkProbe, APortNamedInTheSettingsIsUsedAndNumbersHandedOutAreKept) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Brenmar\\Link\\Ports", true));
    reg.WriteString("COM4", "/dev/serial/by-id/usb-the-lift-cable");
  }
  LoadComPortSettings();
  EXPECT_EQ(ComPortDevice(4), "/dev/serial/by-id/usb-the-lift-cable");
  // Whatever the machine has got now is remembered beside it.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Brenmar\\Link\\Ports"));
  for (int n : ComPortNumbers()) EXPECT_TRUE(reg.ValueExists("COM" + std::to_string(n))) << n;
}

TEST(LinkProbe, PortNames) {
  EXPECT_EQ(ComPortName(5), "\\\\.\\COM5");
  EXPECT_EQ(ComNumberFromName(ComPortName(17)), 17);
}
