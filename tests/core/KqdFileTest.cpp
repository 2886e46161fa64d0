/*
 * Tests the reader and writer of the settings files on files in the user data folder. Reading, or
 * writing a value the file already holds, leaves the file's bytes and modification time untouched;
 * a changed value is written back in the file's own encoding and layout; a missing file is created
 * only once something is written. Lookups of sections and keys ignore case.
 */
#include "core/KqdFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/rtl/Files.h"

namespace {

// Makes the user data folder if needed; tests reuse the same file names there, so each writes its
// file before use.
std::string Fichier(const std::string& nom) {
  std::string dossier = UserDataFolder();
  ForceDirectories(dossier);
  return dossier + "/" + nom;
}

// Modification time, compared to the nanosecond to prove nothing rewrote the file; st starts
// zeroed, so a failed stat gives time zero.
timespec DateDe(const std::string& chemin) {
  struct stat st {};
  stat(chemin.c_str(), &st);
  return st.st_mtim;
}

// A language file as it comes from the field: Windows-1252, CR LF, comments.
const std::string kTexte =
    "; fichier de langue\r\n[Strings]\r\n0=Le fichier %s n'existe pas !\r\n107=Des erreurs on \xE9t\xE9 "
    "d\xE9tect\xE9""es.\xA7voulez vous\r\n\r\n[TFPrincipale]\r\nbtConnecter = Connecter\r\n";

}  // namespace

TEST(KqdFile, ReadingOnlyLeavesTheFileUntouched) {
  std::string chemin = Fichier("Kalder.kqd");
  WriteFileAtomic(chemin, kTexte);
  timespec avant = DateDe(chemin);
  {
    TKqdFile f(chemin);
    // The value is stored in Windows-1252 and read back as UTF-8 text.
    EXPECT_EQ(f.ReadString("Strings", "107", ""), "Des erreurs on été détectées.§voulez vous");
    EXPECT_EQ(f.ReadString("tfprincipale", "BTCONNECTER", ""), "Connecter");
    // Writing the value already held is no change, so UpdateFile must leave the file alone.
    f.WriteString("Strings", "0", "Le fichier %s n'existe pas !");  // same value again
    f.UpdateFile();
  }
  timespec apres = DateDe(chemin);
  EXPECT_EQ(ReadFileBytes(chemin), kTexte);
  EXPECT_EQ(avant.tv_sec, apres.tv_sec);
  EXPECT_EQ(avant.tv_nsec, apres.tv_nsec);
}

TEST(KqdFile, ChangedValueIsWrittenBackInTheFilesEncoding) {
  std::string chemin = Fichier("Kalder.kqd");
  WriteFileAtomic(chemin, kTexte);
  TKqdFile f(chemin);
  f.WriteString("TFPrincipale", "btConnecter", "Connecté");
  f.UpdateFile();
  std::string attendu = kTexte;
  // Only the value changes: the spacing round the equals sign, CR LF endings and comments stay,
  // and the accented letter goes back as the single Windows-1252 byte.
  attendu.replace(attendu.find("= Connecter"), 11, "= Connect\xE9");
  EXPECT_EQ(ReadFileBytes(chemin), attendu);
}

TEST(KqdFile, MissingFileIsCreatedOnlyWhenThereIsSomethingToWrite) {
  std::string chemin = Fichier("absent.kqd");
  {
    TKqdFile f(chemin);
    // Reading a missing file gives the default and, with nothing changed, UpdateFile makes no
    // file.
    EXPECT_EQ(f.ReadString("Strings", "1", "défaut"), "défaut");
    f.UpdateFile();
  }
  EXPECT_FALSE(FileExists(chemin));
  TKqdFile f(chemin);
  f.WriteString("Strings", "1", "L'identification \"%s\" n'est pas reconnue !");
  f.UpdateFile();
  // A file created from nothing has LF endings and only the written section and key.
  EXPECT_EQ(ReadFileBytes(chemin), "[Strings]\n1=L'identification \"%s\" n'est pas reconnue !\n");
}
