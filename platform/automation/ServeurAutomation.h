#pragma once
// The automation object on the D-Bus session bus: service
// "com.brenmar.Kalder", object "/KalderServer", interface
// "com.brenmar.Kalder.IKalderServer" with the method Commande(s), which
// returns at once, the method Resultat() -> s (a method: reading empties the
// buffer) and the signal Notification. Owning the name makes the program a
// single instance. Calls arrive on the user-interface thread.
#include <functional>
#include <string>

inline constexpr const char* AUTOMATION_SERVICE = "com.brenmar.Kalder";
inline constexpr const char* AUTOMATION_OBJET = "/KalderServer";
inline constexpr const char* AUTOMATION_INTERFACE = "com.brenmar.Kalder.IKalderServer";

struct TRappelsAutomation {
  std::function<void(const std::string& ligne)> Commande;
  std::function<std::string()> Resultat;
};

// Registers the object and requests the name on the session bus. False, with
// the reason in `erreur`, when the bus is missing or the name already owned.
bool DemarrerServeurAutomation(TRappelsAutomation rappels, std::string* erreur = nullptr);
// Releases the name and the object; harmless when not started.
void ArreterServeurAutomation();
// The introspection data (stands in for the type library).
std::string IntrospectionAutomation();
// The reply text as sent: kept when it is valid UTF-8, else read as Latin-1
// (device names may come from an 8-bit code page).
std::string TexteUtf8(const std::string& texte);

// "/REGSERVER": the session bus's activation file for the service, in the
// user's data folder ($XDG_DATA_HOME/dbus-1/services/), so that a client's
// first call starts `programme` with "-Embedding". "/UNREGSERVER" removes it
// (a missing file is no error). False, with the reason, when it cannot be
// written or removed.
std::string FichierServiceAutomation();
bool InstallerServiceAutomation(const std::string& programme, std::string* erreur = nullptr);
bool RetirerServiceAutomation(std::string* erreur = nullptr);
