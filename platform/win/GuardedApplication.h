#pragma once
// Platform code and test mains only: the Qt application the program runs
// on, whose every event (input, paint, timer, queued call, and the handlers
// and filters it reaches) ends in the application's exception handler. An
// exception never unwinds through Qt: the handler shows it and the loop goes
// on, as the program's own message loop did.
#include <QEvent>
#include <QObject>

#include "platform/win/Messages.h"

template <class QtApplication>
class TGuardedApplication : public QtApplication {
public:
  using QtApplication::QtApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QtApplication::notify(receiver, event);
    } catch (...) {
      ReportCurrentException();
      return true;
    }
  }
};
