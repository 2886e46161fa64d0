/*
 * Keeps a single running copy of the program, writes and removes the desktop autostart entry, and
 * forwards shutdown or logoff requests to the system. TdskOneInstance keeps the named instance
 * object it acquires in Check for as long as the component lives. A later start finds the name
 * taken, may tell the user, asks the holder to come forward and ends itself. Each TdskAutoRun
 * setter takes away the entry made for the old settings, stores the new value, then writes the
 * entry again. TdskShutdown turns its action type into a system action once OnQueryShutdown
 * agrees.
 */
#include "desktop/dskSessions.h"

#include <filesystem>

#include "platform/automation/SessionManager.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/win/Application.h"
#include "platform/win/InstanceUnique.h"
#include "desktop/dskUtils.h"

namespace {

// Reads the /proc link of the running process; on failure the error code is set and the path is
// empty.
std::string ProgrammeCourant() {
  std::error_code e;
  return std::filesystem::read_symlink("/proc/self/exe", e).string();
}

}  // namespace

// ---------------------------------------------------------------- instance

TdskOneInstance::TdskOneInstance(TComponent* owner) : TdskComponent(owner) {}
TdskOneInstance::~TdskOneInstance() = default;

std::string TdskOneInstance::InstanceName() const {
  // With title "Editor" and Identifier "main" this gives "Editor.OneInstance.main"; Check then
  // appends "Default".
  std::string application = ExeNameAsIdentifier ? ProgrammeCourant() : (Application ? Application->Title : "");
  return application + ".OneInstance." + Identifier;
}

bool TdskOneInstance::Check() {
  instance_ = std::make_unique<TNamedInstance>(InstanceName() + "Default");
  if (instance_->Acquire()) {
    // Later instances bring this one forward.
    instance_->OnActivate = [] { dskShowApplication(); };
    return true;
  }
  instance_.reset();
  // Defaults to ending this instance; OnShowMessage may clear it to keep the second copy running.
  bool terminer = true;
  if (ShowMessage) {
    if (OnShowMessage) {
      OnShowMessage(this, terminer);
    } else {
      std::string titre = Application ? Application->Title : "";
      MessageDlg(Message.empty() ? Format("Application \"%s\" is already running.", {titre}) : Message, mtWarning,
                 mbOK);
    }
  }
  // A temporary object with the same name only signals the holder, whose OnActivate shows its
  // application.
  if (ActivatePrevInstance) TNamedInstance(InstanceName() + "Default").ActivateHolder();
  if (terminer && Application) {
    // Keeps the closing instance from ever showing its main form.
    Application->ShowMainForm = false;
    Application->Terminate();
  }
  return false;
}

// ----------------------------------------------------------------- autorun

std::string dskDesktopExec(const std::string& program) {
  // Inside double quotes ", `, $ and \ are escaped; then the entry's own
  // string escaping doubles every backslash; "%" is a field code.
  std::string quoted = "\"";
  // First layer, for sh inside double quotes: a"b becomes "a\"b".
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string exec;
  // Second layer, for the entry's string syntax: "a\"b" becomes "a\\"b", and each % becomes %%.
  for (char c : quoted) {
    if (c == '\\') exec += '\\';
    if (c == '%') exec += '%';
    exec += c;
  }
  return exec;
}

std::string dskAutoRunFile(TdskAutoExecKind kind, const std::string& program) {
  // /opt/x/tool.bin gives tool.desktop.
  std::string nom = ChangeFileExt(ExtractFileName(program), "") + ".desktop";
  switch (kind) {
    case aekUserRun:
    case aekUserRunOnce: return IncludeTrailingPathDelimiter(UserConfigFolder()) + "autostart/" + nom;
    case aekMachineRun:
    case aekMachineRunOnce: return "/etc/xdg/autostart/" + nom;
    // The service kinds give an empty path: Register reports an error, while Unregister and
    // Registered do nothing.
    default: return "";
  }
}

TdskAutoRun::TdskAutoRun(TComponent* owner) : TdskComponent(owner), fileName_(ProgrammeCourant()) {}

void TdskAutoRun::SetAutoRun(bool autoRun) {
  Unregister();
  autoRun_ = autoRun;
  Register();
}

void TdskAutoRun::SetFileName(const std::string& fileName) {
  Unregister();
  fileName_ = fileName;
  Register();
}

void TdskAutoRun::SetKind(TdskAutoExecKind kind) {
  Unregister();
  kind_ = kind;
  Register();
}

void TdskAutoRun::Unregister() {
  std::string fichier = dskAutoRunFile(kind_, fileName_);
  std::error_code e;
  // The file is removed only while it still runs this program; removal errors are swallowed by the
  // error code.
  if (!fichier.empty() && Registered()) std::filesystem::remove(fichier, e);
}

void TdskAutoRun::Register() {
  error_.clear();
  // With AutoRun off, the preceding Unregister has already removed the entry.
  if (!autoRun_) return;
  std::string fichier = dskAutoRunFile(kind_, fileName_);
  if (fichier.empty()) {
    error_ = "no system services here";
    return;
  }
  std::string exec = dskDesktopExec(fileName_);
  // Run once: the entry takes itself away before the program starts.
  if (kind_ == aekMachineRunOnce || kind_ == aekUserRunOnce)
    exec = "sh -c " + dskDesktopExec("rm -f \"$0\"; exec \"$1\"") + " " + dskDesktopExec(fichier) + " " + exec;
  // For run-once kinds, sh gets the entry path as $0 and the program as $1, deletes the entry,
  // then execs the program. The quoted program still ends the Exec line, so Registered keeps
  // finding it.
  std::string texte = "[Desktop Entry]\nType=Application\nName=" + ExtractFileName(fileName_) + "\nExec=" + exec +
                      "\nX-GNOME-Autostart-enabled=true\n";
  try {
    ForceDirectories(ExtractFilePath(fichier));
    // Failures to create the folder or write the file land in Error instead of propagating.
    WriteFileAtomic(fichier, texte);
  } catch (const std::exception& e) {
    error_ = e.what();
  }
}

bool TdskAutoRun::Registered() const {
  std::string fichier = dskAutoRunFile(kind_, fileName_);
  std::optional<std::string> texte = fichier.empty() ? std::nullopt : ReadFileBytes(fichier);
  // An entry that names another program does not count, because the quoted program must end a
  // line.
  return texte && texte->find("\nExec=") != std::string::npos &&
         texte->find(dskDesktopExec(fileName_) + "\n") != std::string::npos;
}

// ---------------------------------------------------------------- shutdown

bool TdskShutdown::Execute() {
  bool autorise = true;
  // The handler may clear autorise to veto; Error then records the refusal.
  if (OnQueryShutdown) OnQueryShutdown(this, autorise);
  if (!autorise) {
    error_ = "refused by OnQueryShutdown";
    return false;
  }
  // The order follows TdskShutdownActionType, so aatShutdown maps to Halt. !Force lets the request
  // ask the user unless Force is set.
  static const TSystemAction actions[] = {TSystemAction::PowerOff, TSystemAction::Halt,    TSystemAction::Reboot,
                                          TSystemAction::LogOff,   TSystemAction::Suspend, TSystemAction::Hibernate};
  return RequestSystemAction(actions[ActionType], !Force, &error_);
}
