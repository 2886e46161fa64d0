#pragma once
// A pseudo-terminal pair standing in for a serial cable: the port under test
// opens the slave through a COM number (KALDER_COMn), and the test plays the
// controller on the master side.
#include <termios.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class TPtyLine {
public:
  explicit TPtyLine(int comNumber);
  ~TPtyLine();
  TPtyLine(const TPtyLine&) = delete;
  TPtyLine& operator=(const TPtyLine&) = delete;

  int ComNumber() const { return comNumber_; }
  const std::string& SlavePath() const { return slave_; }
  int Master() const { return master_; }
  // The far end goes away (the controller's cable is pulled).
  void CloseMaster();

  // Master side, blocking with a deadline: false when it passed.
  bool Write(const std::string& bytes, int timeoutMs = 5000);
  // Reads until `count` bytes came or the deadline passed.
  std::string Read(size_t count, int timeoutMs = 5000);
  // What the slave's line is set to, as the device on the cable sees it.
  speed_t SlaveSpeed() const;
  termios SlaveSettings() const;

private:
  int comNumber_;
  int master_ = -1;
  int keeper_ = -1;  // keeps the slave open so the master never sees a hang-up between opens
  std::string slave_;
};

// A controller on the master side: a thread that hands what it receives to
// `answer` (which removes what it used from `input`) and writes back what
// that returns.
class TPtyDevice {
public:
  using TAnswer = std::function<std::string(std::string& input, TPtyLine& line)>;
  TPtyDevice(TPtyLine& line, TAnswer answer);
  ~TPtyDevice();
  void Stop();

private:
  TPtyLine& line_;
  TAnswer answer_;
  int stop_;
  std::thread thread_;
};

// A master-side thread that sends `total` bytes of a fixed pseudo-random
// pattern in chunks of varying size, as fast as the line takes them, until
// done or stopped.
class TPtyStreamer {
public:
  TPtyStreamer(TPtyLine& line, size_t total, unsigned seed = 1);
  ~TPtyStreamer();
  static std::string Pattern(size_t total, unsigned seed = 1);
  std::atomic<size_t> Sent{0};

private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
