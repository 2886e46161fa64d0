/*
 * Checks the text form of the byte trace and of the dispatch log: how single bytes print, how runs
 * in one direction are grouped and wrapped, and how both buffers drop old entries. It also checks
 * the layout of log lines and headers, and where Windows-style file names are put.
 */
#include "link/LinkTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "link/LinkErrors.h"

TEST(TraceByteText, PrintableBytesStandForThemselves) {
  struct Case {
    uint8_t b;
    bool hex, allHex;
    const char* text;
  } cases[] = {
      {'A', true, false, "A"},    {'~', true, false, "~"},     {127, true, false, "[7F]"},
      {' ', true, false, "[20]"}, {' ', false, false, " "},    {13, false, false, "[13]"},
      {13, true, false, "[0D]"},  {'A', true, true, "[41]"},   {255, false, false, "[255]"},
  };
  // Printable bytes print as themselves. Others go in brackets: two hex digits when hex is set,
  // decimal otherwise (13 prints as "[0D]" or "[13]"). A space is bracketed only in hex mode, and
  // allHex brackets every byte.
  for (const auto& c : cases) EXPECT_EQ(TraceByteText(c.b, c.hex, c.allHex), c.text) << int(c.b);
}

TEST(Trace, RunsOfOneDirectionShareAHeader) {
  TLinkTrace t;
  ASSERT_EQ(t.Init(100), 0);
  for (char c : std::string("50\r")) t.Add('T', uint8_t(c));
  for (char c : std::string("OK")) t.Add('R', uint8_t(c));
  // A direction other than T and R prints as "Special-" followed by its letter.
  t.Add('X', 1);
  // A blank line separates each run from the next.
  EXPECT_EQ(t.Text(true, false), "Transmit: 50[0D]\n\nReceive: OK\n\nSpecial-X: [01]\n");
}

TEST(Trace, LongRunsBreakBeforeTheLastColumn) {
  TLinkTrace t;
  t.Init(1000);
  for (int i = 0; i < 100; ++i) t.Add('T', 0);
  std::string text = t.Text(true, false);
  size_t start = 0, lines = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Every line stays under 79 characters.
    EXPECT_LT(end - start, 79u);
    start = end + 1;
    ++lines;
  }
  // Each zero byte prints as "[00]", four characters. 10 + 17 × 4 = 78 fills the first line, and 4
  // × 19 more leaves 100 − 93 = 7 for a sixth line.
  EXPECT_EQ(lines, 6u);  // "Transmit: " + 17 items, then 19 a line
}

TEST(Trace, AWrappedBufferIsWrittenFromItsOldestEntry) {
  TLinkTrace t;
  t.Init(3);
  for (char c : std::string("abcde")) t.Add('R', uint8_t(c));
  // With room for three entries, five adds keep the last three, c, d and e, printed oldest first.
  EXPECT_EQ(t.Text(false, false), "Receive: cde\n");
  TLinkTrace fresh;
  fresh.Init(3);
  fresh.Add('R', 'a');
  EXPECT_EQ(fresh.Text(false, false), "Receive: a\n");
}

TEST(Trace, RefusesMoreThanFourMillionEntries) {
  TLinkTrace t;
  // Init returns the error code, and the trace then prints nothing.
  EXPECT_EQ(t.Init(TLinkTrace::MaxEntries + 1), ecBadArgument);
  EXPECT_EQ(t.Text(true, false), "");
}

TEST(DispatchLog, LineLayout) {
  TLinkLog::Entry read{dtDispatch, dstReadCom, 1234, 3, "OK\r"};
  // Time is in milliseconds: 1234 prints as seconds "0001" and milliseconds "234". The data prints
  // as eight hex digits.
  EXPECT_EQ(TLinkLog::Line(read, true, false), "0001.234  Dispatch  ReadCom       00000003  OK[0D]");
  TLinkLog::Entry status{dtTrigger, dstStatus, 5, (7 << 3) | 3, ""};
  // (7 << 3) | 3 is 59, which prints as "0000003b".
  EXPECT_EQ(TLinkLog::Line(status, true, false), "0000.005  Trigger   Status        0000003b  (Output buffer free)");
  TLinkLog::Entry level{dtTriggerDataChange, dstAvailTrigger, 10000000, 1, ""};
  // The seconds field widens past four digits: 10000000 ms prints as "10000.000".
  EXPECT_EQ(TLinkLog::Line(level, true, false), "10000.000  TrDatChg  Avail         00000001  ");
}

TEST(DispatchLog, ContinuationLinesAreIndented) {
  TLinkLog::Entry e{dtDispatch, dstWriteCom, 0, 40, std::string(40, '\x01')};
  std::string line = TLinkLog::Line(e, true, false);
  size_t br = line.find('\n');
  ASSERT_NE(br, std::string::npos);
  EXPECT_LT(br, 79u);
  // 8 + 2 + 8 + 2 + 12 + 2 + 8 + 2 = 44, so continued bytes start under the first byte of the
  // first line.
  EXPECT_EQ(line.substr(br + 1, 45), std::string(44, ' ') + "[");
}

TEST(DispatchLog, OldestEntriesMakeRoomAndOversizedOnesAreDropped) {
  TLinkLog log;
  log.Init(50);  // room for two 14-byte headers with a few bytes each
  log.Add(dtDispatch, dstReadCom, 1, 1, "a", 1);
  log.Add(dtDispatch, dstReadCom, 2, 1, "b", 1);
  log.Add(dtDispatch, dstReadCom, 3, 1, "c", 1);
  auto entries = log.Entries();
  // Each entry is a 14-byte header plus one byte, so three take 45 of the 50.
  ASSERT_EQ(entries.size(), 3u);  // 3 x 15 bytes fit in 50
  log.Add(dtDispatch, dstWriteCom, 4, 2, "dd", 2);
  entries = log.Entries();
  // "dd" needs 16 bytes. 45 + 16 is over 50, so the oldest ("a") goes, leaving 30 + 16 = 46.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries.front().Bytes, "b");
  EXPECT_EQ(entries.back().Bytes, "dd");
  log.Add(dtDispatch, dstWriteCom, 5, 40, std::string(40, 'x').data(), 40);  // 54 >= 50
  // An entry that alone needs 50 or more is not stored, and the previous last entry stays last.
  EXPECT_EQ(log.Entries().back().Time, 4u);
}

TEST(DispatchLog, HeaderNamesDeviceAndColumns) {
  std::string h = TLinkLog::Header("COM3", "01/02/25, 10:11:12");
  // rfind from position 0 tests whether the header starts with the given text.
  EXPECT_EQ(h.rfind("LINK v1.00\n", 0), 0u);
  EXPECT_NE(h.find("\nDevice: COM3\n"), std::string::npos);
  EXPECT_NE(h.find("\nDate/time: 01/02/25, 10:11:12\n"), std::string::npos);
  EXPECT_NE(h.find("Operating System : "), std::string::npos);
  EXPECT_NE(h.find("Time      Type      SubType       Data      OtherData\n"
                   "--------  --------  ------------  --------  ---------\n"),
            std::string::npos);
}

TEST(LinkFilePath, WindowsNamesLandInTheUsersDataFolder) {
  std::string data = std::getenv("XDG_DATA_HOME");
  // A drive-letter path and a bare name both end up under a fixed subfolder of the XDG data home,
  // keeping only the file name. An absolute POSIX path is left as it is.
  EXPECT_EQ(LinkFilePath("c:\\Link.log"), data + "/kalder/Link.log");
  EXPECT_EQ(LinkFilePath("LINK.TRC"), data + "/kalder/LINK.TRC");
  EXPECT_EQ(LinkFilePath("/tmp/x.log"), "/tmp/x.log");
}
