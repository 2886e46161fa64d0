#pragma once
// Which of Qt's platforms the program runs on, chosen before the Qt
// application is made. The program places its own windows (the saved desk,
// a box over its window, the monitor in use), which only X11 lets a client
// do: a Wayland client is given no position. So where the user chose no
// platform and an X server is at hand (a Wayland session's Xwayland), it
// runs on X11; with no X server Qt's own choice stands, Wayland on a
// Wayland desktop, and the desktop places the windows.
#include <string>
#include <vector>

// What the choice depends on.
struct TPlatformSituation {
  std::string qpaPlatform;             // QT_QPA_PLATFORM: the user's choice; empty when unset
  std::string display;                 // DISPLAY: an X server; empty when unset
  std::vector<std::string> arguments;  // the command line after the program's name
};

// The platforms to ask Qt for, in the order it tries them (QT_QPA_PLATFORM's
// syntax), or empty where the user chose one (QT_QPA_PLATFORM, `-platform
// NAME` on the command line) or there is no X server. Wayland comes after
// X11 so that an X server that cannot be reached leaves the program where
// Qt would have put it.
std::string PlatformToChoose(const TPlatformSituation& situation);

// Applies that choice to the process's own environment while it lives:
// made just before the Qt application, which reads it, while the process
// has no other thread. The programs started later (the desktop's editor,
// say) get the environment the user gave.
class TSessionPlatform {
public:
  TSessionPlatform(int argc, char** argv);
  ~TSessionPlatform();
  TSessionPlatform(const TSessionPlatform&) = delete;
  TSessionPlatform& operator=(const TSessionPlatform&) = delete;

private:
  bool chosen_ = false;
};
