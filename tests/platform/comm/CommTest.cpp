/*
 * Exercises an opened serial device against a pseudo-terminal. The device opens the slave side
 * while the test reads, writes and inspects settings from the master. CommOpen must come first;
 * the test then drives the returned object's Read, Write, GetState/SetState, modem-line calls and
 * locking. The pair is set up fresh for each test and the master is closed afterwards.
 */
#include "platform/comm/Comm.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

// A pseudo-terminal: the device opens the slave, the test looks from the
// master, which on Linux reports its slave's settings.
struct Pty : testing::Test {
  int master = -1;
  std::string slave;
  void SetUp() override {
    // O_NOCTTY keeps the test process from gaining the terminal as its controlling terminal.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    // grantpt and unlockpt must both succeed before the slave named by ptsname can be opened.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // ptsname returns a static buffer, so its text is copied into the string at once.
    slave = ptsname(master);
  }
  void TearDown() override { close(master); }
  termios Seen() const {
    termios t{};
    tcgetattr(master, &t);
    return t;
  }
  // Collects up to n bytes and gives up after 2 seconds with no data, or on end-of-file or an
  // error. A short result therefore means the bytes never arrived.
  std::string ReadMaster(size_t n) {
    std::string out;
    char buf[512];
    while (out.size() < n) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      // The read size is capped at the bytes still missing, so nothing beyond n is taken from the
      // master.
      ssize_t r = read(master, buf, std::min(sizeof buf, n - out.size()));
      if (r <= 0) break;
      out.append(buf, size_t(r));
    }
    return out;
  }
};

}  // namespace

TEST_F(Pty, OpensRawSoEveryByteValuePasses) {
  auto dev = CommOpen(slave);
  ASSERT_NE(dev, nullptr);
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  // The 256 bytes are passed as two pieces, 100 and 156, and the return value counts both. Raw
  // mode means control and high bytes reach the master unchanged.
  ASSERT_EQ(dev->Write(all.data(), 100, all.data() + 100, 156), 256);
  EXPECT_EQ(ReadMaster(256), all);

  ASSERT_EQ(write(master, all.data(), all.size()), 256);
  std::string got;
  char buf[300];
  while (got.size() < 256) {
    // Waiting on PollHandle before each Read, because the master's writes may arrive in several
    // chunks.
    pollfd p{dev->PollHandle(), POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 2000), 0);
    long n = dev->Read(buf, sizeof buf);
    ASSERT_GE(n, 0);
    got.append(buf, size_t(n));
  }
  EXPECT_EQ(got, all);
  // Read returns 0 instead of blocking when no input is waiting.
  EXPECT_EQ(dev->Read(buf, sizeof buf), 0);  // nothing waits: no blocking
}

TEST_F(Pty, LineSettingsReachTheLine) {
  auto dev = CommOpen(slave);
  ASSERT_NE(dev, nullptr);
  // A pseudo-terminal keeps the speed and the stop bits (it always reports 8
  // bits without parity); the device gives back all it was given.
  struct Case {
    uint32_t baud;
    uint8_t size, parity, stop;
    speed_t speed;
    bool twoStops;
  } cases[] = {
      {9600, 8, NOPARITY, ONESTOPBIT, B9600, false},
      {2400, 7, EVENPARITY, ONESTOPBIT, B2400, false},
      {19200, 8, ODDPARITY, TWOSTOPBITS, B19200, true},
      {1200, 8, MARKPARITY, ONESTOPBIT, B1200, false},
      {115200, 5, SPACEPARITY, ONE5STOPBITS, B115200, true},
  };
  for (const auto& c : cases) {
    TDCB dcb;
    ASSERT_TRUE(dev->GetState(dcb));
    dcb.BaudRate = c.baud;
    dcb.ByteSize = c.size;
    dcb.Parity = c.parity;
    dcb.StopBits = c.stop;
    ASSERT_TRUE(dev->SetState(dcb)) << c.baud;
    termios t = Seen();
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.baud;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops) << c.baud;
    TDCB back;
    ASSERT_TRUE(dev->GetState(back));
    // The device reports back exactly the DCB it was given, including fields the pty does not
    // keep.
    EXPECT_EQ(back, dcb) << c.baud;
  }
}

TEST_F(Pty, RatesWithoutALinuxConstantAreKept) {
  auto dev = CommOpen(slave);
  ASSERT_NE(dev, nullptr);
  TDCB dcb;
  dev->GetState(dcb);
  // 14400 has no B constant in termios. The value must still be kept in the device's state rather
  // than rounded or rejected.
  dcb.BaudRate = 14400;
  ASSERT_TRUE(dev->SetState(dcb));
  TDCB back;
  dev->GetState(back);
  EXPECT_EQ(back.BaudRate, 14400u);
}

TEST_F(Pty, SoftwareFlowOnlyWhenAsked) {
  auto dev = CommOpen(slave);
  ASSERT_NE(dev, nullptr);
  // A freshly opened port has neither input nor output software flow control.
  EXPECT_EQ(Seen().c_iflag & (IXON | IXOFF), 0u);
  TDCB dcb;
  dev->GetState(dcb);
  dcb.fOutX = true;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dev->SetState(dcb);
  // Only fOutX was asked for, so only IXON is set and IXOFF stays clear.
  EXPECT_EQ(Seen().c_iflag & (IXON | IXOFF), tcflag_t(IXON));
}

TEST_F(Pty, ModemLinesAPseudoTerminalLacksAreNoFailure) {
  auto dev = CommOpen(slave);
  ASSERT_NE(dev, nullptr);
  // A pty has no DTR, RTS or RS-485 lines, yet each of these calls must report success.
  EXPECT_TRUE(dev->Escape(CLRDTR));
  EXPECT_TRUE(dev->Escape(SETRTS));
  uint32_t status = 0xFF;
  EXPECT_TRUE(dev->GetModemStatus(status));
  // ClearError accepts a null status pointer and reports no error bits.
  EXPECT_EQ(dev->ClearError(nullptr), 0u);
  EXPECT_TRUE(dev->SetRS485(true));
}

TEST_F(Pty, ThePortIsOursAlone) {
  auto dev = CommOpen(slave);
  ASSERT_NE(dev, nullptr);
  // A second open of the same device while the first is held fails with access denied.
  EXPECT_EQ(CommOpen(slave), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  dev.reset();
  // Given back on close, even though the master still holds the line.
  EXPECT_NE(CommOpen(slave), nullptr);

  // Another program's flock keeps us out too.
  int other = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // An exclusive non-blocking flock taken through an unrelated descriptor also keeps CommOpen out.
  // The detail text must say the port is in use by another program.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(CommOpen(slave), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_NE(CommLastErrorDetail().find("est utilisé par un autre programme"), std::string::npos);
  close(other);
}

TEST_F(Pty, TheFarEndGoingAwayIsAHangUp) {
  auto dev = CommOpen(slave);
  ASSERT_NE(dev, nullptr);
  // Closing the master is the far end going away. The master descriptor is replaced with
  // /dev/null, so TearDown closes an open descriptor instead of one already closed.
  close(master);
  master = open("/dev/null", O_RDONLY);  // for TearDown
  pollfd p{dev->PollHandle(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  EXPECT_TRUE(p.revents & POLLHUP);
  char c;
  // After the hang-up, Read fails with -1 and sets device not connected, rather than returning 0
  // as it does for an idle line.
  EXPECT_EQ(dev->Read(&c, 1), -1);
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
}
