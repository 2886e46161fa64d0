// The desktop components' properties, by name, for form files that name
// them: one table per class, the base classes' entries inherited.
#include <functional>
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

template <class T>
using TSetter = std::function<TPropertyStatus(T&, const TPropertyValue&, const std::string&)>;
template <class T>
using TTable = std::vector<std::pair<const char*, TSetter<T>>>;

template <class T, class F>
TSetter<T> Faire(F f) {
  return [f](T& c, const TPropertyValue& v, const std::string& n) {
    f(c, v, n);
    return psSet;
  };
}
template <class T>
TSetter<T> Champ(bool T::*m) {
  return Faire<T>([m](T& c, const TPropertyValue& v, const std::string& n) { c.*m = v.AsBool(n); });
}
template <class T>
TSetter<T> Champ(std::string T::*m) {
  return Faire<T>([m](T& c, const TPropertyValue& v, const std::string& n) { c.*m = v.AsString(n); });
}
template <class T>
TSetter<T> Champ(int T::*m) {
  return Faire<T>([m](T& c, const TPropertyValue& v, const std::string& n) { c.*m = int(v.AsInt(n)); });
}
// `m`: a member of T or of a base of it, of an enumerated type.
template <class T, class M>
TSetter<T> Enum(M m, std::initializer_list<const char*> noms) {
  std::vector<const char*> liste(noms);
  return Faire<T>([m, liste](T& c, const TPropertyValue& v, const std::string& n) {
    using E = std::remove_reference_t<decltype(c.*m)>;
    // IdentValue wants an initializer list: the names are matched here.
    const std::string& ident = v.Kind == TPropertyValue::vkInteger ? std::string() : v.AsIdent(n);
    for (size_t i = 0; i < liste.size(); ++i)
      if (SameText(ident, liste[i])) {
        c.*m = E(i);
        return;
      }
    c.*m = E(v.AsInt(n));
  });
}
// A set of flags, one bit per name in order.
unsigned Drapeaux(const TPropertyValue& v, const std::string& n, std::initializer_list<const char*> noms) {
  unsigned r = 0;
  for (const std::string& e : v.AsSet(n)) {
    unsigned bit = 0;
    for (const char* nom : noms) {
      if (SameText(e, nom)) r |= 1u << bit;
      ++bit;
    }
  }
  return r;
}
const std::initializer_list<const char*> kPriorites = {"tpIdle",   "tpLowest",  "tpLower",       "tpNormal",
                                                       "tpHigher", "tpHighest", "tpTimeCritical"};

template <class T>
void Enregistrer(const std::string& nom, TTable<T> table) {
  if (FindClass(nom)) return;
  table.emplace_back("About", Champ<T>(&T::About));
  RegisterClass(TComponentClass{
      nom, std::type_index(typeid(T)), [](TComponent* owner) -> TComponent* { return new T(owner); },
      [table](TComponent* c, const std::string& n, const TPropertyValue& v) {
        for (const auto& [propriete, fixer] : table)
          if (SameText(propriete, n)) return fixer(*static_cast<T*>(c), v, n);
        return psUnknown;
      }});
}

template <class T>
TTable<T> Minuterie() {
  return {{"Interval", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetInterval(unsigned(v.AsInt(n))); })},
          {"Enabled", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetEnabled(v.AsBool(n)); })}};
}

template <class T>
TTable<T> Fil() {
  return {{"Priority", Enum<T>(&T::Priority, kPriorites)},
          {"ReturnValue", Champ<T>(&T::ReturnValue)},
          {"Synchronized", Champ<T>(&T::Synchronized)},
          {"Suspended", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetSuspended(v.AsBool(n)); })}};
}

template <class T>
TTable<T> FilMinute() {
  TTable<T> t = Minuterie<T>();
  t.emplace_back("Priority", Enum<T>(&T::Priority, kPriorites));
  t.emplace_back("Synchronized", Champ<T>(&T::Synchronized));
  return t;
}

template <class T>
TTable<T> Crochet() {
  return {{"Active", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetActive(v.AsBool(n)); })},
          {"WinControl", [](T& c, const TPropertyValue& v, const std::string& n) {
             auto* forme = dynamic_cast<TForm*>(FindReference(&c, v.AsIdent(n)));
             if (!forme) return psUnresolved;
             c.SetWinControl(forme);
             return psSet;
           }}};
}

template <class T>
TTable<T> Stockage() {
  return {{"SaveName", Champ<T>(&T::SaveName)},
          {"FileName", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetFileName(v.AsString(n)); })},
          {"AutoSave", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetAutoSave(v.AsBool(n)); })},
          {"FileData", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetData(v.AsString(n)); })}};
}

template <class T>
TTable<T> Dossier() {
  return {{"Active", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetActive(v.AsBool(n)); })},
          {"Folder", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetFolder(v.AsString(n)); })},
          {"WatchSubTree", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetWatchSubTree(v.AsBool(n)); })},
          {"NotifyFilters", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) {
             c.SetNotifyFilters(Drapeaux(v, n, {"fmfFileNameChange", "fmfDirNameChange", "fmfAttributeChange",
                                                "fmfSizeChange", "fmfWriteChange", "fmfSecurityChange"}));
           })}};
}

template <class T>
TTable<T> Registre() {
  return {{"Active", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetActive(v.AsBool(n)); })},
          {"RegistryKey", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetRegistryKey(v.AsString(n)); })},
          {"WatchSubTree", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetWatchSubTree(v.AsBool(n)); })},
          {"RootKey", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) {
             c.SetRootKey(TdskRegRootKey(IdentValue(v, n, {"rrkClassesRoot", "rrkCurrentUser", "rrkLocalMachine",
                                                          "rrkUsers", "rrkCurrentConfig", "rrkDynData"})));
           })},
          {"NotifyFilters", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) {
             c.SetNotifyFilters(Drapeaux(v, n, {"rmfSubTreeChange", "rmfAttributeChange", "rmfValueChange",
                                                "rmfSecurityChange"}));
           })}};
}

TTable<TdskFileOperation> Operation() {
  using T = TdskFileOperation;
  return {{"DestFolder", Champ<T>(&T::DestFolder)},
          {"ProgressTitle", Champ<T>(&T::ProgressTitle)},
          {"Operation", Enum<T>(&T::Operation, {"fotCopy", "fotDelete", "fotMove", "fotRename"})},
          {"FileList.Strings", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) {
             c.FileList.Clear();
             for (const std::string& s : v.AsStrings(n)) c.FileList.Add(s);
           })},
          {"Options", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) {
             c.Options = Drapeaux(v, n, {"fofAllowUndo", "fofFilesOnly", "fofNoConfirmation", "fofNoConfirmMkDir",
                                         "fofNoErrorUI", "fofRenameCollision", "fofSilent", "fofSimpleProgress"});
           })}};
}

TTable<TdskFileAssociation> Association() {
  using T = TdskFileAssociation;
  TTable<T> t = {
      {"Extension", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetExtension(v.AsString(n)); })},
      {"ReadOnly", Champ<T>(&T::ReadOnly)},
      {"IconIndex", Faire<T>([](T& c, const TPropertyValue& v, const std::string& n) { c.SetIconIndex(int(v.AsInt(n))); })}};
  static const char* const noms[] = {
      "ExtDescription", "FileDescription", "IconFile", "OpenCommand", "OpenCommandDescription", "OpenNewCommand",
      "OpenNewCommandDescription", "EditCommand", "EditCommandDescription", "PrintCommand",
      "PrintCommandDescription", "PrintToCommand", "PrintToCommandDescription"};
  for (int p = 0; p < T::pNombre; ++p)
    t.emplace_back(noms[p], Faire<T>([p](T& c, const TPropertyValue& v, const std::string& n) {
                     c.Set(T::TPropriete(p), v.AsString(n));
                   }));
  return t;
}

TTable<TdskWav> Son() {
  using T = TdskWav;
  TTable<T> t = Stockage<T>();
  t.insert(t.end(), {{"AsyncPlay", Champ<T>(&T::AsyncPlay)},
                     {"EventAlias", Champ<T>(&T::EventAlias)},
                     {"Looped", Champ<T>(&T::Looped)},
                     {"NoDefaultSound", Champ<T>(&T::NoDefaultSound)},
                     {"NoStopSound", Champ<T>(&T::NoStopSound)},
                     // The desktop's players never wait for a busy device.
                     {"NoWaitIfBusy", [](T&, const TPropertyValue&, const std::string&) { return psSet; }},
                     {"ResourceName", Champ<T>(&T::ResourceName)},
                     {"PlayFrom", Enum<T>(&T::PlayFrom, {"pfFile", "pfResource", "pfDFM", "pfSystemEvent"})}});
  return t;
}

}  // namespace

void dskRegisterFurtherComponents() {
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
  Enregistrer<TdskOneInstance>("TdskOneInstance",
                               {{"ActivatePrevInstance", Champ<TdskOneInstance>(&TdskOneInstance::ActivatePrevInstance)},
                                {"ExeNameAsIdentifier", Champ<TdskOneInstance>(&TdskOneInstance::ExeNameAsIdentifier)},
                                {"Message", Champ<TdskOneInstance>(&TdskOneInstance::Message)},
                                {"Identifier", Champ<TdskOneInstance>(&TdskOneInstance::Identifier)},
                                {"ShowMessage", Champ<TdskOneInstance>(&TdskOneInstance::ShowMessage)}});
  using A = TdskAutoRun;
  Enregistrer<A>("TdskAutoRun",
                 {{"AutoRun", Faire<A>([](A& c, const TPropertyValue& v, const std::string& n) { c.SetAutoRun(v.AsBool(n)); })},
                  {"FileName", Faire<A>([](A& c, const TPropertyValue& v, const std::string& n) { c.SetFileName(v.AsString(n)); })},
                  {"Kind", Faire<A>([](A& c, const TPropertyValue& v, const std::string& n) {
                     c.SetKind(TdskAutoExecKind(IdentValue(v, n, {"aekMachineRun", "aekMachineRunOnce", "aekUserRun",
                                                                   "aekUserRunOnce", "aekServiceRun", "aekServiceRunOnce"})));
                   })}});
  Enregistrer<TdskShutdown>("TdskShutdown",
                            {{"ActionType", Enum<TdskShutdown>(&TdskShutdown::ActionType,
                                                               {"aatPowerOff", "aatShutdown", "aatReboot", "aatLogOff",
                                                                "aatSuspend", "aatHibernate"})},
                             {"Force", Champ<TdskShutdown>(&TdskShutdown::Force)}});
  Enregistrer<TdskWav>("TdskWav", Son());
  Enregistrer<TdskCustomFolderMonitor>("TdskCustomFolderMonitor", Dossier<TdskCustomFolderMonitor>());
  Enregistrer<TdskFolderMonitor>("TdskFolderMonitor", Dossier<TdskFolderMonitor>());
  Enregistrer<TdskCustomRegistryMonitor>("TdskCustomRegistryMonitor", Registre<TdskCustomRegistryMonitor>());
  Enregistrer<TdskRegistryMonitor>("TdskRegistryMonitor", Registre<TdskRegistryMonitor>());

  // The bytes a storage keeps go into the form file with it.
  for (std::type_index type : {std::type_index(typeid(TdskFileStorage)), std::type_index(typeid(TdskCustomFileStorage)),
                               std::type_index(typeid(TdskWav))})
    RegisterStoredProperties(type, [](const TComponent* c) {
      const auto* s = static_cast<const TdskCustomFileStorage*>(c);
      return std::vector<TFormProperty>{{"FileData", TFormValue::Binary(s->Data())}};
    });
}
