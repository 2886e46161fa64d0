#include "Application.h"

#include <QCoreApplication>

#include "platform/win/Messages.h"

namespace {
TApplication theApplication;
}

TApplication* Application = &theApplication;

void TApplication::Terminate() {
  PostQuitMessage(0);
}

void TApplication::ProcessMessages() {
  // The queue is drained directly as well: when this runs inside a window
  // procedure, the drain that called it still holds messages no wake-up
  // event stands for.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  DispatchPostedMessages();
}

int TApplication::Run() {
  if (mainForm_ && ShowMainForm && ShowFormHook) ShowFormHook(mainForm_);
  int code = 0;
  if (!Terminated()) code = QCoreApplication::exec();
  if (AfterRunHook) AfterRunHook();
  return code;
}
