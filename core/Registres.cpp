#include "Registres.h"

#include "platform/rtl/RuntimeTexts.h"
#include "platform/win/Registry.h"

std::string LireRegistre(const std::string& nom) {
  TRegistry registre;
  registre.RootKey = HKEY_CURRENT_USER;
  if (!registre.OpenKey(CLE_KALDER, true) || registre.GetDataType(nom) != TRegDataType::rdString) return {};
  return registre.ReadString(nom);
}

void EcrireRegistre(const std::string& nom, const std::string& valeur) {
  TRegistry registre;
  registre.RootKey = HKEY_CURRENT_USER;
  if (!registre.OpenKey(CLE_KALDER, true))
    throw ERegistryException(RuntimeText(rtRegistryKey, CLE_KALDER));
  registre.WriteString(nom, valeur);
}
