// The serial link's figures, on pseudo-terminals, with a controller thread on
// the master side that answers each request frame at once:
//  raw   - a bare termios ping-pong of the same frames: the ceiling;
//  port  - the same exchanges through the port component, its dispatcher and
//          threads and the event loop (PutString, OnTriggerAvail, GetChar);
//  stack - the same through the node tree and the root as well;
//  the delay from a byte written on the master to OnTriggerAvail with the
//  event loop idle.
// The last line is "stack=<n>/s raw=<n>/s ratio=<stack/raw>".
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <vector>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Utils.h"
#include "link/LinkPort.h"

namespace {

using Clock = std::chrono::steady_clock;

// The device's own frames: a two-byte read and its answer; the
// identification probe is answered with a name, so the root detects a device.
const std::string kRequest = "\x02" "200010\x03";
const std::string kAnswer = "\x02" "12AB\x03";
const std::string kProbe = "\x02" "50\x03";
const std::string kIdentity = "\x02" "BANC-V01\x03";
constexpr int kComNumber = 9;

struct Pty {
  int master = -1;
  std::string slave;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) || unlockpt(master)) std::abort();
    slave = ptsname(master);
  }
  ~Pty() { close(master); }
};

// The controller: answers every request as soon as its last byte came.
class Controller {
public:
  explicit Controller(int master) : master_(master), stop_(eventfd(0, EFD_CLOEXEC)) {
    thread_ = std::thread([this] {
      std::string in;
      char buf[512];
      for (;;) {
        pollfd p[2] = {{master_, POLLIN, 0}, {stop_, POLLIN, 0}};
        poll(p, 2, -1);
        if (p[1].revents) return;
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        in.append(buf, size_t(n));
        size_t end;
        while ((end = in.find('\x03')) != std::string::npos) {
          const std::string& answer = in.compare(end - 2, 2, "50") == 0 ? kIdentity : kAnswer;
          in.erase(0, end + 1);
          size_t done = 0;
          while (done < answer.size()) {
            ssize_t w = write(master_, answer.data() + done, answer.size() - done);
            if (w > 0) done += size_t(w);
          }
        }
      }
    });
  }
  ~Controller() {
    uint64_t one = 1;
    (void)!write(stop_, &one, sizeof one);
    thread_.join();
    close(stop_);
  }

private:
  int master_;
  int stop_;
  std::thread thread_;
};

double PerSecond(int exchanges, Clock::duration d) {
  return exchanges / std::chrono::duration<double>(d).count();
}

// ---- raw termios ----

double RawRate(int exchanges) {
  Pty pty;
  Controller controller(pty.master);
  int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  cfsetspeed(&t, B19200);
  tcsetattr(fd, TCSANOW, &t);
  char buf[512];
  auto exchange = [&] {
    (void)!write(fd, kRequest.data(), kRequest.size());
    size_t got = 0;
    while (got < kAnswer.size()) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) got += size_t(n);
    }
  };
  for (int i = 0; i < 100; ++i) exchange();
  auto start = Clock::now();
  for (int i = 0; i < exchanges; ++i) exchange();
  double rate = PerSecond(exchanges, Clock::now() - start);
  close(fd);
  return rate;
}

// ---- the port component ----

void RunUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

double PortRate(int exchanges) {
  Pty pty;
  Controller controller(pty.master);
  setenv(("KALDER_COM" + std::to_string(kComNumber)).c_str(), pty.slave.c_str(), 1);
  TLinkComPort port(nullptr);
  port.SetAutoOpen(false);
  port.SetTapiMode(tmOff);
  port.SetComNumber(kComNumber);
  port.SetOpen(true);
  int done = 0;
  size_t got = 0;
  port.SetOnTriggerAvail([&](TComponent*, uint16_t count) {
    for (int i = 0; i < count; ++i) port.GetChar();
    got += count;
    if (got >= kAnswer.size()) {
      got = 0;
      ++done;
      port.PutString(kRequest);
    }
  });
  port.PutString(kRequest);
  RunUntil([&] { return done >= 100; });
  int first = done;
  auto start = Clock::now();
  RunUntil([&] { return done >= first + exchanges; });
  double rate = PerSecond(done - first, Clock::now() - start);
  port.SetOnTriggerAvail(nullptr);
  port.SetOpen(false);
  return rate;
}

// Byte on the master to OnTriggerAvail, the loop idle in between.
std::vector<double> AvailDelaysUs(int samples) {
  Pty pty;
  setenv(("KALDER_COM" + std::to_string(kComNumber)).c_str(), pty.slave.c_str(), 1);
  TLinkComPort port(nullptr);
  port.SetAutoOpen(false);
  port.SetComNumber(kComNumber);
  port.SetOpen(true);
  std::atomic<int64_t> sentAt{0};
  std::vector<double> delays;
  port.SetOnTriggerAvail([&](TComponent*, uint16_t count) {
    auto now = Clock::now().time_since_epoch().count();
    for (int i = 0; i < count; ++i) port.GetChar();
    delays.push_back(double(now - sentAt.load()) / 1000.0);
  });
  for (int i = 0; i < samples; ++i) {
    size_t before = delays.size();
    // The byte goes out from another thread a little later, while the loop
    // below is waiting for events.
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      sentAt = Clock::now().time_since_epoch().count();
      (void)!write(pty.master, "x", 1);
    });
    RunUntil([&] { return delays.size() > before; });
    writer.join();
  }
  port.SetOpen(false);
  std::sort(delays.begin(), delays.end());
  return delays;
}

// ---- the whole stack ----

// Exchanges per second through the node tree and the root (TKalder) over the
// same kind of pseudo-terminal and controller: a node's read request leaves
// through TKalder.Emettre and the port, the answer comes back through
// OnTriggerAvail and TKalder.RecevoirPort to the node.
double StackRate(int exchanges) {
  Pty pty;
  Controller controller(pty.master);
  setenv(("KALDER_COM" + std::to_string(kComNumber)).c_str(), pty.slave.c_str(), 1);
  std::unique_ptr<TKalder> racine(CreerNoeud<TKalder>(nullptr));
  racine->NomFichierConfig = "/nonexistent/kalder.kqd";  // no definitions needed
  racine->Device = "COM" + std::to_string(kComNumber);
  bool connecte = false;
  racine->OnConnection = [&](TComponent*) { connecte = true; };
  if (!racine->Connecter()) return -1;
  RunUntil([&] { return connecte; });
  auto* noeud = dynamic_cast<TNoeud*>(racine->Enfant(0));
  noeud->Pages.push_back(new TPage(noeud, "P", 0, 0xFF * 8, DROIT_R | DROIT_W));
  int done = 0;
  // A request per exchange, released by its completion, as the windows do.
  auto run = [&](int count) {
    for (int i = 0; i < count; ++i) {
      int before = done;
      noeud->AjouterRequete(new TRequeteLecture(nullptr, noeud, 0x10 * 8, 0x11 * 8 + 7,
                                                [&](TCustomNoeud*, TRequete* r) {
                                                  ++done;
                                                  LibererRequete(r);
                                                }));
      RunUntil([&] { return done > before; });
    }
  };
  run(100);
  auto start = Clock::now();
  run(exchanges);
  double rate = PerSecond(exchanges, Clock::now() - start);
  racine->Deconnecter();
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int exchanges = argc > 1 ? std::atoi(argv[1]) : 5000;

  double raw = RawRate(exchanges);
  double port = PortRate(exchanges);
  double stack = StackRate(exchanges);
  std::vector<double> delays = AvailDelaysUs(300);
  auto at = [&](double q) { return delays[std::min(delays.size() - 1, size_t(q * double(delays.size())))]; };

  std::printf("raw termios ping-pong: %.0f exchanges/s\n", raw);
  std::printf("port component:        %.0f exchanges/s (%.2f of raw)\n", port, port / raw);
  std::printf("byte to OnTriggerAvail, idle loop: median %.0f us, p90 %.0f us, p99 %.0f us, max %.0f us\n",
              at(0.5), at(0.9), at(0.99), delays.back());
  std::printf("stack=%.0f/s raw=%.0f/s ratio=%.2f\n", stack, raw, stack / raw);
  return 0;
}
