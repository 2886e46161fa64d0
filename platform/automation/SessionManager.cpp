/*
 * Turns each TSystemAction into a call to a login1 Manager method on the system bus and reports
 * the reason when the call fails.
 */
#include "platform/automation/SessionManager.h"

#include <cstdlib>

#include "platform/automation/AppelsDBus.h"

namespace {

const TAdressePair kLogin1{"org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager"};

// The login manager may wait for the user's password before it answers.
constexpr int kDelaiMs = 25000;

}  // namespace

// Every action but LogOff passes `interactive` as the only argument; LogOff sends the session id
// instead, so `interactive` has no effect on it.
bool RequestSystemAction(TSystemAction action, bool interactive, std::string* error) {
  const char* method = nullptr;
  QList<QVariant> arguments{interactive};
  switch (action) {
    case TSystemAction::PowerOff: method = "PowerOff"; break;
    case TSystemAction::Halt: method = "Halt"; break;
    case TSystemAction::Reboot: method = "Reboot"; break;
    case TSystemAction::Suspend: method = "Suspend"; break;
    case TSystemAction::Hibernate: method = "Hibernate"; break;
    case TSystemAction::LogOff: {
      // This session, as the login manager numbers it.
      const char* session = std::getenv("XDG_SESSION_ID");
      if (!session || !*session) {
        if (error) *error = "TerminateSession: no XDG_SESSION_ID";
        return false;
      }
      method = "TerminateSession";
      arguments = {QString::fromUtf8(session)};
      break;
    }
  }
  std::string reason;
  // An empty reason means the call succeeded; `error` is written either way, so on success it is
  // cleared.
  AppelerPair(QDBusConnection::systemBus(), kLogin1, method, arguments, kDelaiMs, reason);
  if (error) *error = reason;
  return reason.empty();
}
