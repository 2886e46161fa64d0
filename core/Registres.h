#pragma once
// Single string values under the program's registry key, for the users, the
// journal, the phone book and the access code.
#include <functional>
#include <string>

// The program's key under the current user.
inline constexpr const char* CLE_KALDER = "\\Software\\Brenmar\\Kalder";

// The value, or "" when it does not exist. The key is created when missing.
std::string LireRegistre(const std::string& nom);
void EcrireRegistre(const std::string& nom, const std::string& valeur);
// Reads the value and writes what `modification` makes of it in one step,
// under the settings file's lock: what another copy of the program writes
// meanwhile is not lost. `modification` must not use the registry. Returns
// the text written.
std::string ModifierRegistre(const std::string& nom,
                             const std::function<std::string(const std::string& actuel)>& modification);
