// Program entry. The main window is not built yet: for now the program says
// what it is and where it keeps its settings.
#include <cstdio>

#include "link/LinkUtils.h"
#include "platform/win/Registry.h"

int main() {
  std::printf("Kalder %s on %s\n", KALDER_VERSION, PlatformName().c_str());
  std::printf("Settings: %s\n", RegistryFileName(HKEY_CURRENT_USER).c_str());
  std::printf("The main window is not built yet; `make test` runs what exists.\n");
  return 0;
}
