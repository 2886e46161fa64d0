// The settings files' problems as the user reads them.
#include "shell/AvisReglages.h"

#include <gtest/gtest.h>

namespace {

// Fills every field and lets only the kind vary, so each expected text shows which fields that
// kind uses.
TRegistryProblem Probleme(TRegistryProblem::Kind kind) {
  TRegistryProblem p;
  p.kind = kind;
  p.file = "/home/t/.config/brenmar/registry.reg";
  p.folder = "/home/t/.config/brenmar/";
  p.reason = "Permission denied";
  p.lines = 3;
  p.firstLine = 12;
  p.first = "\"Baud\"=dword:123456789";
  return p;
}

}  // namespace

// FolderNotMade names the folder, while the other kinds name the file. LinesKept gives the line
// count, the first line's number and its text instead of the reason.
TEST(AvisReglages, SaysWhichFileWhyAndWhatBecomesOfTheSettings) {
  struct Cas {
    TRegistryProblem::Kind kind;
    const char* texte;
  };
  const Cas cas[] = {
      {TRegistryProblem::Unreadable,
       "Le fichier de réglages \"/home/t/.config/brenmar/registry.reg\" ne peut pas être lu (Permission denied) : "
       "Kalder démarre avec les réglages par défaut et laisse ce fichier tel quel."},
      {TRegistryProblem::FolderNotMade,
       "Le dossier des réglages \"/home/t/.config/brenmar/\" ne peut pas être créé (Permission denied) : "
       "les réglages changés ne dureront que jusqu'à la fin de Kalder."},
      {TRegistryProblem::Unsaved,
       "Le fichier de réglages \"/home/t/.config/brenmar/registry.reg\" ne peut pas être enregistré "
       "(Permission denied) : les réglages changés ne dureront que jusqu'à la fin de Kalder."},
      {TRegistryProblem::LinesKept,
       "Le fichier de réglages \"/home/t/.config/brenmar/registry.reg\" a 3 ligne(s) que Kalder ne comprend pas "
       "(ligne 12 : \"Baud\"=dword:123456789) ; elles sont gardées telles quelles."},
  };
  // Streaming c.kind tells which case failed.
  for (const Cas& c : cas) EXPECT_EQ(TexteAvisReglages(Probleme(c.kind)), c.texte) << c.kind;
}
