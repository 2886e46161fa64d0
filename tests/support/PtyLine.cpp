/*
 * Each TPtyLine makes one pseudo-terminal pair, publishes the slave's path in KALDER_COMn, and
 * keeps the slave open in raw mode through a second descriptor. The test then talks to the
 * non-blocking master with Write and Read, which retry against a single deadline. TPtyDevice and
 * TPtyStreamer run threads on that master and hold the line by reference, so the line must outlive
 * them. The streamer sends the bytes that Pattern rebuilds, so a test can compare what arrived.
 */
#include "PtyLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace {
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// The master is non-blocking, so every loop here waits in poll instead of in read or write; any
// failure in setting up the pair throws.
TPtyLine::TPtyLine(int comNumber) : comNumber_(comNumber) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pseudo-terminal");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no slave name");
  slave_ = name;
  // Raw mode is set through the keeper so bytes cross unchanged, with no echo and no CR/LF
  // translation, whichever side opens the slave later.
  keeper_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  tcgetattr(keeper_, &t);
  cfmakeraw(&t);
  tcsetattr(keeper_, TCSANOW, &t);
  // The value is overwritten, so the newest line for a number wins; the destructor removes the
  // variable again.
  setenv(("KALDER_COM" + std::to_string(comNumber)).c_str(), slave_.c_str(), 1);
}

TPtyLine::~TPtyLine() {
  unsetenv(("KALDER_COM" + std::to_string(comNumber_)).c_str());
  CloseMaster();
  if (keeper_ >= 0) close(keeper_);
}

// Afterwards Master() is -1 and both fields are reset, so the destructor's own checks never close
// a descriptor twice.
void TPtyLine::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  // The keeper would keep the slave from hanging up for good.
  if (keeper_ >= 0) close(keeper_);
  keeper_ = -1;
}

// Partial writes carry on from where they stopped. On EAGAIN it waits for POLLOUT for whatever
// time is left: with 5000 ms and 4990 ms already spent, poll gets 10 ms, and the next pass returns
// false.
bool TPtyLine::Write(const std::string& bytes, int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    int left = int(deadline - NowMs());
    if (left <= 0) return false;
    pollfd p{master_, POLLOUT, 0};
    poll(&p, 1, left);
  }
  return true;
}

// Each read asks for at most the bytes still missing, so nothing beyond count is consumed; on a
// deadline or an error the result is shorter, possibly empty.
std::string TPtyLine::Read(size_t count, int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  std::string out;
  char buf[4096];
  while (out.size() < count) {
    ssize_t n = read(master_, buf, std::min(sizeof buf, count - out.size()));
    if (n > 0) {
      out.append(buf, size_t(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    int left = int(deadline - NowMs());
    if (left <= 0) break;
    pollfd p{master_, POLLIN, 0};
    poll(&p, 1, left);
  }
  return out;
}

termios TPtyLine::SlaveSettings() const {
  // On Linux the master reports the settings of its slave.
  termios t{};
  tcgetattr(master_, &t);
  return t;
}

speed_t TPtyLine::SlaveSpeed() const {
  termios t = SlaveSettings();
  return cfgetospeed(&t);
}

// The thread waits on the master and on an eventfd. The stop signal is checked first, so it wins
// over pending data. Input builds up across reads until answer takes what it uses.
TPtyDevice::TPtyDevice(TPtyLine& line, TAnswer answer)
    : line_(line), answer_(std::move(answer)), stop_(eventfd(0, EFD_CLOEXEC)) {
  thread_ = std::thread([this] {
    std::string input;
    char buf[4096];
    for (;;) {
      pollfd p[2] = {{line_.Master(), POLLIN, 0}, {stop_, POLLIN, 0}};
      if (poll(p, 2, -1) < 0 && errno == EINTR) continue;
      if (p[1].revents) return;
      if (p[0].revents & (POLLERR | POLLNVAL)) return;
      ssize_t n = read(line_.Master(), buf, sizeof buf);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        // The slave is not open: wait for the stop signal only.
        pollfd s{stop_, POLLIN, 0};
        poll(&s, 1, -1);
        return;
      }
      input.append(buf, size_t(n));
      std::string reply = answer_(input, line_);
      // Nothing is written once the master is closed, since CloseMaster may run while the thread
      // is still going.
      if (!reply.empty() && line_.Master() >= 0) line_.Write(reply);
    }
  });
}

TPtyDevice::~TPtyDevice() { Stop(); }

// A second call returns at once, so the eventfd is signalled and closed only once; closing happens
// after the join, when the thread can no longer poll it.
void TPtyDevice::Stop() {
  if (!thread_.joinable()) return;
  uint64_t one = 1;
  (void)!write(stop_, &one, sizeof one);
  thread_.join();
  close(stop_);
}

namespace {
// The pattern repeats a block of random bytes whose length shares no factor
// with the ring sizes, so a byte taken twice or skipped shows.
constexpr size_t kBlock = 65521;
// The same seed always gives the same block: the low byte of each mt19937 draw.
std::string Block(unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(kBlock, '\0');
  for (char& c : s) c = char(gen() & 0xFF);
  return s;
}
}  // namespace

// A total of 70000 gives one full block of 65521 bytes followed by its first 4479 bytes.
std::string TPtyStreamer::Pattern(size_t total, unsigned seed) {
  std::string block = Block(seed), s;
  s.reserve(total);
  while (s.size() < total) s.append(block, 0, std::min(kBlock, total - s.size()));
  return s;
}

// Chunk sizes come from a second generator, seeded with seed + 1, so they never change the bytes.
// Each chunk stops at the block's end, so the write never reads past data: with at = 65000 and a
// draw of 2000, the chunk is 521.
TPtyStreamer::TPtyStreamer(TPtyLine& line, size_t total, unsigned seed) {
  thread_ = std::thread([this, &line, total, seed] {
    std::string data = Block(seed);
    std::mt19937 gen(seed + 1);
    size_t done = 0;
    while (done < total && !stop_) {
      size_t at = done % kBlock;
      size_t chunk = std::min<size_t>({total - done, 1 + gen() % 3000, kBlock - at});
      size_t part = 0;
      while (part < chunk && !stop_) {
        ssize_t n = write(line.Master(), data.data() + at + part, chunk - part);
        if (n > 0) {
          part += size_t(n);
          // Sent counts only the bytes the master accepted, and the test can read it while the
          // thread runs.
          Sent += size_t(n);
          continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        pollfd p{line.Master(), POLLOUT, 0};
        // The 20 ms wait bounds how long a full line can keep stop_ from being seen.
        poll(&p, 1, 20);
      }
      done += part;
    }
  });
}

// The thread ends within one poll wait, or at once if it has already finished.
TPtyStreamer::~TPtyStreamer() {
  stop_ = true;
  thread_.join();
}
