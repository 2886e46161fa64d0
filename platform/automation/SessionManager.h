#pragma once
// Ending the session or the machine through the login manager
// (org.freedesktop.login1 on the system bus): power off, halt, reboot, end
// this session, suspend, hibernate. Whether the user may do it is the login
// manager's decision (it may ask for a password when `interactive`).
#include <string>

enum class TSystemAction { PowerOff, Halt, Reboot, LogOff, Suspend, Hibernate };

// True when the login manager accepted the request; false with its reason
// in `error` otherwise (no system bus, refused, not answered in time).
bool RequestSystemAction(TSystemAction action, bool interactive, std::string* error = nullptr);
