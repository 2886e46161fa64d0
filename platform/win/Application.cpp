#include "Application.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <csignal>

#include "platform/win/Messages.h"

namespace {
TApplication theApplication;
}

TApplication* Application = &theApplication;

void TApplication::Terminate() {
  PostQuitMessage(0);
}

namespace {

// A signal handler may only write to a descriptor: the loop reads the other end.
int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  char c = 1;
  (void)!::write(signalPipe[1], &c, 1);
}

}  // namespace

void TApplication::QuitOnTerminationSignals() {
  if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] {
    char c;
    while (::read(signalPipe[0], &c, 1) > 0) {
    }
    Terminate();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void TApplication::ProcessMessages() {
  // The queue is drained directly as well: when this runs inside a window
  // procedure, the drain that called it still holds messages no wake-up
  // event stands for.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  DispatchPostedMessages();
}

void TApplication::HandleMessage(int maxMs) {
  // A timer bounds the wait when nothing else happens.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(std::max(1, maxMs));
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  // Inside a window procedure the drain that called it still holds messages
  // no wake-up event stands for.
  DispatchPostedMessages();
}

int TApplication::Run() {
  if (mainForm_ && ShowMainForm && ShowFormHook) ShowFormHook(mainForm_);
  int code = 0;
  if (!Terminated()) code = QCoreApplication::exec();
  if (AfterRunHook) AfterRunHook();
  return code;
}
