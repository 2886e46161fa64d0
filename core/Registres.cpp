/*
 * Reads and writes single string values under the program's key in the current user's hive.
 * Reading yields empty text when the value is missing or not a string. Writing and updating open
 * the key through one helper that throws when the key cannot be opened or created.
 */
#include "Registres.h"

#include "platform/rtl/RuntimeTexts.h"
#include "platform/win/Registry.h"

std::string LireRegistre(const std::string& nom) {
  TRegistry registre;
  registre.RootKey = HKEY_CURRENT_USER;
  // A value stored with another registry type reads as empty text, like a missing one, rather than
  // being converted.
  if (!registre.OpenKey(CLE_KALDER, true) || registre.GetDataType(nom) != TRegDataType::rdString) return {};
  return registre.ReadString(nom);
}

namespace {

// The program's key, opened for writing.
void OuvrirCle(TRegistry& registre) {
  registre.RootKey = HKEY_CURRENT_USER;
  // Unlike reading, a key that cannot be opened or created stops the write with an exception
  // naming the key.
  if (!registre.OpenKey(CLE_KALDER, true)) throw ERegistryException(RuntimeText(rtRegistryKey, CLE_KALDER));
}

}  // namespace

void EcrireRegistre(const std::string& nom, const std::string& valeur) {
  TRegistry registre;
  OuvrirCle(registre);
  registre.WriteString(nom, valeur);
}

std::string ModifierRegistre(const std::string& nom,
                             const std::function<std::string(const std::string& actuel)>& modification) {
  TRegistry registre;
  OuvrirCle(registre);
  return registre.UpdateString(nom, modification);
}
