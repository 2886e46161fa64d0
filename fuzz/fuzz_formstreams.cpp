// Form files from the field and hand-written text forms: any bytes are either
// refused with EFormStreamError or read into a tree that writes back and reads
// again to the same tree.
#include <cstdint>
#include <string>

#include "platform/forms/FormStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    TFormObject o = ReadBinaryStream(bytes);
    if (!(ReadBinaryStream(WriteBinaryStream(o)) == o)) __builtin_trap();
    (void)WriteTextForm(o);  // identifiers from a binary stream need not be valid text
  } catch (const EFormStreamError&) {
  }
  try {
    (void)ReadResourceFile(bytes);
  } catch (const EFormStreamError&) {
  }
  TFormObject o;
  try {
    o = ReadTextForm(bytes);
  } catch (const EFormStreamError&) {
    return 0;
  }
  if (!(ReadTextForm(WriteTextForm(o)) == o)) __builtin_trap();
  try {
    if (!(ReadBinaryStream(WriteBinaryStream(o)) == o)) __builtin_trap();
  } catch (const EFormStreamError&) {
    // A name longer than a binary stream can hold.
  }
  return 0;
}
