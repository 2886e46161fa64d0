// The desktop components' properties, by name, for form files that name
// them: one table per class, the base classes' entries inherited.
#include <functional>
#include <memory>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "desktop/dskColorPickers.h"
#include "desktop/dskFileAssociations.h"
#include "desktop/dskFileOperations.h"
#include "desktop/dskFileStorages.h"
#include "desktop/dskMonitors.h"
#include "desktop/dskSessions.h"
#include "desktop/dskThreads.h"
#include "desktop/dskUtils.h"
#include "desktop/dskWavs.h"
#include "desktop/dskWndProcHooks.h"
#include "platform/forms/Classes.h"
#include "platform/forms/FormLoader.h"
#include "platform/rtl/Text.h"

namespace {

using TEntries = std::vector<std::pair<const char*, TPropertySetter>>;

// The identifier list for Priority, shared by Fil and FilMinute; both pass it to EnumField for
// that property.
const std::vector<const char*> kPriorites = {"tpIdle",   "tpLowest",  "tpLower",       "tpNormal",
                                                       "tpHigher", "tpHighest", "tpTimeCritical"};

// Returns early when the name is already registered, so repeated calls register nothing twice.
// Every table gets "About". The table is built once and shared through the captured pointer. It
// has no parent table, so each derived class below is given its base's entries in full by the same
// builder.
template <class T>
void Enregistrer(const std::string& nom, TEntries entrees) {
  if (FindClass(nom)) return;
  entrees.emplace_back("About", Field(&T::About));
  auto table = std::make_shared<const TPropertyTable>(nullptr, std::move(entrees));
  RegisterClass(TComponentClass{
      nom, std::type_index(typeid(T)), [](TComponent* owner) -> TComponent* { return new T(owner); },
      [table](const TComponent&) -> const TPropertyTable& { return *table; }});
}

template <class T>
TEntries Minuterie() {
  // With<T> entries call a setter with the value read under the property name n; Field entries
  // name a data member.
  return {{"Interval", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetInterval(unsigned(v.AsInt(n))); })},
          {"Enabled", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetEnabled(v.AsBool(n)); })}};
}

template <class T>
TEntries Fil() {
  // Suspended goes through SetSuspended; the other three are members.
  return {{"Priority", EnumField(&T::Priority, kPriorites)},
          {"ReturnValue", Field(&T::ReturnValue)},
          {"Synchronized", Field(&T::Synchronized)},
          {"Suspended", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetSuspended(v.AsBool(n)); })}};
}

template <class T>
TEntries FilMinute() {
  // A timer's entries plus Priority and Synchronized; thread timers get no ReturnValue or
  // Suspended.
  TEntries t = Minuterie<T>();
  t.emplace_back("Priority", EnumField(&T::Priority, kPriorites));
  t.emplace_back("Synchronized", Field(&T::Synchronized));
  return t;
}

template <class T>
TEntries Crochet() {
  // WinControl is a reference to another component, handed to SetWinControl.
  return {{"Active", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetActive(v.AsBool(n)); })},
          {"WinControl", Reference(&T::SetWinControl)}};
}

template <class T>
TEntries Stockage() {
  // FileName loads the file as soon as it is set and throws if it cannot be read. FileData
  // replaces the bytes through SetData.
  return {{"SaveName", Field(&T::SaveName)},
          {"FileName", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetFileName(v.AsString(n)); })},
          {"AutoSave", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetAutoSave(v.AsBool(n)); })},
          {"FileData", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetData(v.AsString(n)); })}};
}

template <class T>
TEntries Dossier() {
  // While Active is true, each later Folder, WatchSubTree or NotifyFilters value rebuilds the
  // watcher.
  return {{"Active", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetActive(v.AsBool(n)); })},
          {"Folder", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetFolder(v.AsString(n)); })},
          {"WatchSubTree", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetWatchSubTree(v.AsBool(n)); })},
          {"NotifyFilters", With<T>([](T& c, const TFormValue& v, const std::string& n) {
             // The names follow the order of the fmf bits, from fmfFileNameChange (bit 0) to
             // fmfSecurityChange (bit 5).
             c.SetNotifyFilters(SetBits(v, n, {"fmfFileNameChange", "fmfDirNameChange", "fmfAttributeChange",
                                                "fmfSizeChange", "fmfWriteChange", "fmfSecurityChange"}, true));
           })}};
}

template <class T>
TEntries Registre() {
  return {{"Active", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetActive(v.AsBool(n)); })},
          {"RegistryKey", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetRegistryKey(v.AsString(n)); })},
          {"WatchSubTree", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetWatchSubTree(v.AsBool(n)); })},
          {"RootKey", With<T>([](T& c, const TFormValue& v, const std::string& n) {
             // The position in this list is cast to TdskRegRootKey, so it follows the enum's
             // order. Every root is accepted here, but activation throws for all except the
             // current user and local machine.
             c.SetRootKey(TdskRegRootKey(IdentValue(v, n, {"rrkClassesRoot", "rrkCurrentUser", "rrkLocalMachine",
                                                          "rrkUsers", "rrkCurrentConfig", "rrkDynData"})));
           })},
          {"NotifyFilters", With<T>([](T& c, const TFormValue& v, const std::string& n) {
             // Same order as the rmf bits, from rmfSubTreeChange (bit 0) to rmfSecurityChange (bit
             // 3).
             c.SetNotifyFilters(SetBits(v, n, {"rmfSubTreeChange", "rmfAttributeChange", "rmfValueChange",
                                                "rmfSecurityChange"}, true));
           })}};
}

TEntries Operation() {
  using T = TdskFileOperation;
  return {{"DestFolder", Field(&T::DestFolder)},
          {"ProgressTitle", Field(&T::ProgressTitle)},
          {"Operation", EnumField(&T::Operation, {"fotCopy", "fotDelete", "fotMove", "fotRename"})},
          {"FileList.Strings", With<T>([](T& c, const TFormValue& v, const std::string& n) {
             // The form file's list replaces what FileList held instead of adding to it.
             c.FileList.Clear();
             for (const std::string& s : v.AsStrings(n)) c.FileList.Add(s);
           })},
          {"Options", With<T>([](T& c, const TFormValue& v, const std::string& n) {
             // The whole set is replaced, so the defaults fofAllowUndo, fofFilesOnly and
             // fofRenameCollision are lost unless the form file lists them.
             c.Options = SetBits(v, n, {"fofAllowUndo", "fofFilesOnly", "fofNoConfirmation", "fofNoConfirmMkDir",
                                         "fofNoErrorUI", "fofRenameCollision", "fofSilent", "fofSimpleProgress"}, true);
           })}};
}

TEntries Association() {
  using T = TdskFileAssociation;
  TEntries t = {
      {"Extension", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetExtension(v.AsString(n)); })},
      {"ReadOnly", Field(&T::ReadOnly)},
      {"IconIndex", With<T>([](T& c, const TFormValue& v, const std::string& n) { c.SetIconIndex(int(v.AsInt(n))); })}};
  // Indexed by p, so the names must follow TPropriete's order, and T::pNombre must not exceed the
  // array's 13 names.
  static const char* const noms[] = {
      "ExtDescription", "FileDescription", "IconFile", "OpenCommand", "OpenCommandDescription", "OpenNewCommand",
      "OpenNewCommandDescription", "EditCommand", "EditCommandDescription", "PrintCommand",
      "PrintCommandDescription", "PrintToCommand", "PrintToCommandDescription"};
  for (int p = 0; p < T::pNombre; ++p)
    t.emplace_back(noms[p], With<T>([p](T& c, const TFormValue& v, const std::string& n) {
                     c.Set(T::TPropriete(p), v.AsString(n));
                   }));
  return t;
}

TEntries Son() {
  using T = TdskWav;
  // TdskWav takes the storage's four properties, including FileData.
  TEntries t = Stockage<T>();
  t.insert(t.end(), {{"AsyncPlay", Field(&T::AsyncPlay)},
                     {"EventAlias", Field(&T::EventAlias)},
                     {"Looped", Field(&T::Looped)},
                     {"NoDefaultSound", Field(&T::NoDefaultSound)},
                     {"NoStopSound", Field(&T::NoStopSound)},
                     // The desktop's players never wait for a busy device.
                     {"NoWaitIfBusy", With<T>([](T&, const TFormValue&, const std::string&) {})},
                     {"ResourceName", Field(&T::ResourceName)},
                     {"PlayFrom", EnumField(&T::PlayFrom, {"pfFile", "pfResource", "pfDFM", "pfSystemEvent"})}});
  return t;
}

}  // namespace

// Registers each class by name with its property table. Derived and base classes share builders,
// and calling this again adds nothing.
void dskRegisterFurtherComponents() {
  // The base component gets only "About".
  Enregistrer<TdskComponent>("TdskComponent", {});
  Enregistrer<TdskCustomThreadComponent>("TdskCustomThreadComponent", Fil<TdskCustomThreadComponent>());
  Enregistrer<TdskThreadComponent>("TdskThreadComponent", Fil<TdskThreadComponent>());
  Enregistrer<TdskCustomThreadTimer>("TdskCustomThreadTimer", FilMinute<TdskCustomThreadTimer>());
  Enregistrer<TdskThreadTimer>("TdskThreadTimer", FilMinute<TdskThreadTimer>());
  Enregistrer<TdskCustomTimer>("TdskCustomTimer", Minuterie<TdskCustomTimer>());
  Enregistrer<TdskCustomWndProcHook>("TdskCustomWndProcHook", Crochet<TdskCustomWndProcHook>());
  Enregistrer<TdskWndProcHook>("TdskWndProcHook", Crochet<TdskWndProcHook>());
  Enregistrer<TdskFileOperation>("TdskFileOperation", Operation());
  Enregistrer<TdskFileAssociation>("TdskFileAssociation", Association());
  Enregistrer<TdskCustomFileStorage>("TdskCustomFileStorage", Stockage<TdskCustomFileStorage>());
  Enregistrer<TdskFileStorage>("TdskFileStorage", Stockage<TdskFileStorage>());
  Enregistrer<TdskColorPicker>("TdskColorPicker", Minuterie<TdskColorPicker>());
  // Classes whose properties are all plain members get inline lists of Field entries.
  Enregistrer<TdskOneInstance>("TdskOneInstance",
                               {{"ActivatePrevInstance", Field(&TdskOneInstance::ActivatePrevInstance)},
                                {"ExeNameAsIdentifier", Field(&TdskOneInstance::ExeNameAsIdentifier)},
                                {"Message", Field(&TdskOneInstance::Message)},
                                {"Identifier", Field(&TdskOneInstance::Identifier)},
                                {"ShowMessage", Field(&TdskOneInstance::ShowMessage)}});
  using A = TdskAutoRun;
  Enregistrer<A>("TdskAutoRun",
                 {{"AutoRun", With<A>([](A& c, const TFormValue& v, const std::string& n) { c.SetAutoRun(v.AsBool(n)); })},
                  {"FileName", With<A>([](A& c, const TFormValue& v, const std::string& n) { c.SetFileName(v.AsString(n)); })},
                  {"Kind", With<A>([](A& c, const TFormValue& v, const std::string& n) {
                     // The list's order gives the kind value passed to SetKind.
                     c.SetKind(TdskAutoExecKind(IdentValue(v, n, {"aekMachineRun", "aekMachineRunOnce", "aekUserRun",
                                                                   "aekUserRunOnce", "aekServiceRun", "aekServiceRunOnce"})));
                   })}});
  Enregistrer<TdskShutdown>("TdskShutdown",
                            {{"ActionType", EnumField(&TdskShutdown::ActionType,
                                                               {"aatPowerOff", "aatShutdown", "aatReboot", "aatLogOff",
                                                                "aatSuspend", "aatHibernate"})},
                             {"Force", Field(&TdskShutdown::Force)}});
  Enregistrer<TdskWav>("TdskWav", Son());
  Enregistrer<TdskCustomFolderMonitor>("TdskCustomFolderMonitor", Dossier<TdskCustomFolderMonitor>());
  Enregistrer<TdskFolderMonitor>("TdskFolderMonitor", Dossier<TdskFolderMonitor>());
  Enregistrer<TdskCustomRegistryMonitor>("TdskCustomRegistryMonitor", Registre<TdskCustomRegistryMonitor>());
  Enregistrer<TdskRegistryMonitor>("TdskRegistryMonitor", Registre<TdskRegistryMonitor>());

  // The bytes a storage keeps go into the form file with it.
  for (std::type_index type : {std::type_index(typeid(TdskFileStorage)), std::type_index(typeid(TdskCustomFileStorage)),
                               std::type_index(typeid(TdskWav))})
    RegisterStoredProperties(type, [](const TComponent* c) {
      // The cast assumes each of the three types derives from TdskCustomFileStorage. The stored
      // "FileData" is read back by the FileData entry through SetData, so the bytes round-trip
      // through the form file.
      const auto* s = static_cast<const TdskCustomFileStorage*>(c);
      return std::vector<TFormProperty>{{"FileData", TFormValue::Binary(s->Data())}};
    });
}
