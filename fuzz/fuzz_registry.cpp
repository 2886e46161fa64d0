// Settings files edited by hand: any text reads into keys and values, every
// line the reader does not understand is kept, and what is written back reads
// again to the same text (nothing lost, nothing moved at the second save).
#include <cstdint>
#include <string>

#include "platform/win/RegistryText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view texte(reinterpret_cast<const char*>(data), size);
  TRegUnread lu;
  TRegTree arbre = ParseRegistryText(texte, &lu);
  std::string ecrit = RegistryText(arbre);
  TRegUnread relu;
  std::string reecrit = RegistryText(ParseRegistryText(ecrit, &relu));
  if (reecrit != ecrit || relu.count != lu.count) __builtin_trap();
  return 0;
}
