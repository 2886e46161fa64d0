/*
 * Compares the encoded INI text with the file's current bytes and rewrites the file only when they
 * differ.
 */
#include "KqdFiles.h"

#include "platform/rtl/Files.h"

void TKqdFile::UpdateFile() {
  std::string texte = EncodedBytes();
  std::optional<std::string> disque = ReadFileBytes(FileName());
  if (disque ? *disque == texte : texte.empty()) return;
  WriteFileAtomic(FileName(), texte);
}
