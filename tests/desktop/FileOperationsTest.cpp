/*
 * Tests dskTargetName, which builds a target file name from a source name and a wildcard mask, and
 * TdskFileOperation copying, moving, renaming and deleting real files under the home folder. The
 * fixture creates a.par, b.par and c.var, turns off confirmation and error dialogs, and collects
 * each error through OnError. One operation object is reused, so each step clears FileList and
 * resets Operation and DestFolder. Steps depend on their order: the rename step needs a.par still
 * in place after the copies.
 */
#include "desktop/dskFileOperations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FileOperation : public testing::Test {
protected:
  FileOperation() {
    fs::create_directories(dossier);
    // Each file holds its own name, so reading a target shows which source it came from.
    for (const char* nom : {"a.par", "b.par", "c.var"}) std::ofstream(dossier + nom) << nom;
    // The flags are ORed into the existing options; the delete test relies on the default already
    // including fofAllowUndo.
    op.Options |= fofNoConfirmation | fofNoErrorUI;
    // Setting traite to true marks the error as handled, so the failure only shows up as Execute
    // returning false.
    op.OnError = [this](TComponent*, const std::string& s, bool& traite) {
      erreurs.push_back(s);
      traite = true;
    };
  }
  std::string Lire(const std::string& chemin) {
    std::ifstream f(chemin);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  std::string home = std::getenv("HOME");
  std::string dossier = home + "/fichiers/";
  TdskFileOperation op{nullptr};
  std::vector<std::string> erreurs;
};

}  // namespace

TEST(dskTargetName, TheMaskShapesTheName) {
  struct Cas {
    std::string source, masque, cible;
  };
  const Cas cas[] = {
      {"a.par", "*.*", "a.par"},      {"a.par", "*.bak", "a.bak"}, {"a.par", "copie_*.*", "copie_a.par"},
      {"abc.par", "x??.*", "xab.par"}, {"a.par", "fixe.txt", "fixe.txt"}, {"sans", "*.*", "sans"},
  };
  for (const Cas& c : cas) EXPECT_EQ(dskTargetName(c.source, c.masque), c.cible) << c.masque;
}

TEST_F(FileOperation, CopyMoveAndRenameWithWildcardsAndCollisions) {
  op.FileList.Add(dossier + "*.par");
  // The folder part, "copies", did not exist and is created; the mask "*.bak" renames each match,
  // and c.var is skipped because it does not match "*.par".
  op.DestFolder = dossier + "copies/*.bak";
  ASSERT_TRUE(op.Execute());
  EXPECT_EQ(Lire(dossier + "copies/a.bak"), "a.par");
  EXPECT_EQ(Lire(dossier + "copies/b.bak"), "b.par");
  EXPECT_FALSE(fs::exists(dossier + "copies/c.bak"));
  // A second run finds a.bak already there and writes "a (2).bak" instead of overwriting it.
  ASSERT_TRUE(op.Execute());  // again: the copies take new names
  EXPECT_EQ(Lire(dossier + "copies/a (2).bak"), "a.par");

  op.Operation = fotMove;
  op.FileList.Clear();
  op.FileList.Add(dossier + "c.var");
  op.DestFolder = dossier + "rangement";
  ASSERT_TRUE(op.Execute());
  EXPECT_FALSE(fs::exists(dossier + "c.var"));
  EXPECT_EQ(Lire(dossier + "rangement/c.var"), "c.var");

  op.Operation = fotRename;
  op.FileList.Clear();
  op.FileList.Add(dossier + "a.par");
  // For a rename DestFolder holds only the new name, and the file stays in the source folder.
  op.DestFolder = "z.par";
  ASSERT_TRUE(op.Execute());
  EXPECT_EQ(Lire(dossier + "z.par"), "a.par");

  op.FileList.Clear();
  op.FileList.Add(dossier + "absent.par");
  // A missing source makes Execute return false and reports one error that names the file.
  EXPECT_FALSE(op.Execute());
  ASSERT_EQ(erreurs.size(), 1u);
  EXPECT_NE(erreurs[0].find("absent.par"), std::string::npos);
}

TEST_F(FileOperation, DeleteWithUndoGoesToTheTrashWithoutForGood) {
  op.Operation = fotDelete;
  op.FileList.Add(dossier + "a.par");
  ASSERT_TRUE(op.Execute()) << (erreurs.empty() ? "" : erreurs[0]);
  EXPECT_FALSE(fs::exists(dossier + "a.par"));
  const std::string corbeille = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/";
  EXPECT_EQ(Lire(corbeille + "files/a.par"), "a.par");
  EXPECT_NE(Lire(corbeille + "info/a.par.trashinfo").find("Path=" + dossier + "a.par"), std::string::npos);

  // Clearing fofAllowUndo makes the delete permanent, so nothing reaches the trash.
  op.Options &= ~fofAllowUndo;
  op.FileList.Clear();
  op.FileList.Add(dossier + "b.par");
  ASSERT_TRUE(op.Execute());
  EXPECT_FALSE(fs::exists(dossier + "b.par"));
  EXPECT_FALSE(fs::exists(corbeille + "files/b.par"));
}
