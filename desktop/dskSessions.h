#pragma once
// Session chores of the desktop components: one instance of the program
// per user, starting the program with the session (an autostart entry of
// the desktop), and ending the session or the machine through the login
// manager.
#include <functional>
#include <memory>
#include <string>

#include "desktop/dskTrayIcons.h"

class TNamedInstance;

// (Sender; var Terminate): told that another instance runs.
using TdskOneInstanceShowMessage = std::function<void(TComponent* sender, bool& terminate)>;

class TdskOneInstance : public TdskComponent {
public:
  explicit TdskOneInstance(TComponent* owner);
  ~TdskOneInstance() override;

  bool ActivatePrevInstance = true;
  bool ExeNameAsIdentifier = false;
  std::string Message;
  std::string Identifier;
  bool ShowMessage = false;
  TdskOneInstanceShowMessage OnShowMessage;

  // The name the instances share: the application's title (or the program
  // file's path) and the identifier, joined by ".OneInstance.".
  std::string InstanceName() const;
  // What loading the component does: takes the name, or, when another
  // instance holds it, says so (ShowMessage), brings that instance forward
  // (ActivatePrevInstance) and ends this program without showing its main
  // form. True when this instance is the only one.
  bool Check();

private:
  std::unique_ptr<TNamedInstance> instance_;
};

enum TdskAutoExecKind { aekMachineRun, aekMachineRunOnce, aekUserRun, aekUserRunOnce, aekServiceRun, aekServiceRunOnce };

// The Exec line of a desktop entry that runs `program` (quoted, so that a
// path with blanks or quotes stays one argument).
std::string dskDesktopExec(const std::string& program);
// Where the autostart entry of `program` goes for that kind ("" for the
// service kinds, which have no meaning here).
std::string dskAutoRunFile(TdskAutoExecKind kind, const std::string& program);

class TdskAutoRun : public TdskComponent {
public:
  explicit TdskAutoRun(TComponent* owner);

  bool AutoRun() const { return autoRun_; }
  void SetAutoRun(bool autoRun);
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName);
  TdskAutoExecKind Kind() const { return kind_; }
  void SetKind(TdskAutoExecKind kind);

  // Whether the desktop starts the program now as the properties say.
  bool Registered() const;
  // Why the last registration failed ("" when it worked).
  const std::string& Error() const { return error_; }

private:
  void Unregister();
  void Register();
  bool autoRun_ = false;
  std::string fileName_;
  TdskAutoExecKind kind_ = aekMachineRun;
  std::string error_;
};

enum TdskShutdownActionType { aatPowerOff, aatShutdown, aatReboot, aatLogOff, aatSuspend, aatHibernate };

// (Sender; var CanShutdown).
using TdskQueryShutdownEvent = std::function<void(TComponent* sender, bool& canShutdown)>;

class TdskShutdown : public TdskComponent {
public:
  explicit TdskShutdown(TComponent* owner) : TdskComponent(owner) {}

  TdskShutdownActionType ActionType = aatPowerOff;
  // Without it the login manager may ask the user first.
  bool Force = false;
  TdskQueryShutdownEvent OnQueryShutdown;

  // True when the login manager took the request; Error says why not.
  bool Execute();
  const std::string& Error() const { return error_; }

private:
  std::string error_;
};
