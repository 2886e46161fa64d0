#include "supervision/FichiersCan.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Lorim.h"
#include "platform/rtl/Files.h"

namespace {

// Record i holds i in its first eight bytes, the rest its own pattern.
std::string Enregistrement(int64_t i) {
  std::string e(CAN_TAILLE_ENREGISTREMENT, '\0');
  for (size_t b = 0; b < e.size(); ++b) e[b] = char(b < 8 ? uint64_t(i) >> (8 * b) : uint64_t(i * 7 + int64_t(b)));
  return e;
}

}  // namespace

// Records are read a block at a time: every way of moving through a file
// longer than a few blocks gives each record's own bytes.
TEST(FichiersCan, EachRecordIsItsOwnWhateverTheOrderOfReading) {
  constexpr int64_t n = 10000;
  std::string octets;
  for (int64_t i = 0; i < n; ++i) octets += Enregistrement(i);
  std::string chemin = UserDataFolder() + "/blocs.0";
  ForceDirectories(UserDataFolder());
  WriteFileAtomic(chemin, octets + "partial");
  TFichierCan fichier;
  ASSERT_TRUE(fichier.Ouvrir(chemin));
  EXPECT_EQ(fichier.Nombre(), n);
  auto lu = [&](int64_t i) { return fichier.Lire(i); };
  for (int64_t i = 0; i < n; ++i) ASSERT_EQ(lu(i), Enregistrement(i)) << i;
  for (int64_t i = n - 1; i >= 0; i -= 3) ASSERT_EQ(lu(i), Enregistrement(i)) << i;
  for (int64_t i : {4095, 4096, 0, 9999, 8191, 8192, 4097, 1})
    EXPECT_EQ(lu(i), Enregistrement(i)) << i;
  EXPECT_EQ(lu(n), std::nullopt);
  EXPECT_EQ(lu(-1), std::nullopt);

  // Another file opened in the same object: nothing of the first one.
  WriteFileAtomic(chemin, Enregistrement(42));
  ASSERT_TRUE(fichier.Ouvrir(chemin));
  EXPECT_EQ(fichier.Nombre(), 1);
  EXPECT_EQ(lu(0), Enregistrement(42));
  EXPECT_EQ(lu(1), std::nullopt);
}
