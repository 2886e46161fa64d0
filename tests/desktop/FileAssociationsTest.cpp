/*
 * Tests a file-extension association through its whole life. While ReadOnly keeps its default, a
 * Set is refused with one message box and nothing is stored. Once writable, setting properties
 * writes a MIME definition, a desktop entry and a default-application entry. A fresh object for
 * the same extension reads the values back, and after Remove a third object finds nothing.
 */
#include "desktop/dskFileAssociations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"

TEST(FileAssociation, WritesTheTypeReadsItBackRefusesChangesWhenReadOnlyAndRemovesIt) {
  std::vector<std::string> boites;
  // The hook records each box text and answers mrOk so no dialog blocks the run; the previous hook
  // is kept so it can be put back at the end.
  TMessageBoxHook precedent = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
    boites.push_back(r.Text);
    return mrOk;
  });
  using A = TdskFileAssociation;
  TdskFileAssociation a(nullptr);
  // Given without its dot, the extension still becomes ".par", and the type name is built from it
  // as "parfile".
  a.SetExtension("par");
  EXPECT_EQ(a.Extension(), ".par");
  EXPECT_EQ(a.TypeName(), "parfile");
  a.Set(A::pOpenCommand, "/opt/kalder \"%1\"");
  EXPECT_EQ(boites, std::vector<std::string>{"Cannot change the property in Read-Only mode."});
  EXPECT_EQ(a.Get(A::pOpenCommand), "");

  a.ReadOnly = false;
  a.Set(A::pFileDescription, "Paramètres Kalder");
  a.Set(A::pOpenCommand, "/opt/kalder \"%1\"");
  a.Set(A::pEditCommand, "xdg-open %1");
  a.Set(A::pEditCommandDescription, "Modifier");
  EXPECT_NE(ReadFileBytes(a.MimeFile())->find("<glob pattern=\"*.par\"/>"), std::string::npos);
  std::string entree = *ReadFileBytes(a.DesktopFile());
  // The stored "%1" appears as "%f" in the Exec line, yet Get below returns "%1", so reading back
  // yields the stored form.
  EXPECT_NE(entree.find("Exec=/opt/kalder \"%f\""), std::string::npos) << entree;
  EXPECT_NE(entree.find("MimeType=application/x-parfile;"), std::string::npos) << entree;
  EXPECT_NE(entree.find("[Desktop Action edit]"), std::string::npos) << entree;
  EXPECT_NE(ReadFileBytes(a.MimeAppsFile())->find("application/x-parfile=parfile.desktop"), std::string::npos);

  TdskFileAssociation b(nullptr);
  b.SetExtension(".par");
  EXPECT_EQ(b.Get(A::pFileDescription), "Paramètres Kalder");
  EXPECT_EQ(b.Get(A::pOpenCommand), "/opt/kalder \"%1\"");
  EXPECT_EQ(b.Get(A::pEditCommandDescription), "Modifier");
  EXPECT_EQ(b.Get(A::pPrintCommand), "");

  b.Remove();
  EXPECT_FALSE(FileExists(b.DesktopFile()));
  EXPECT_EQ(ReadFileBytes(b.MimeAppsFile())->find("parfile"), std::string::npos);
  TdskFileAssociation c(nullptr);
  c.SetExtension(".par");
  EXPECT_EQ(c.Get(A::pOpenCommand), "");
  // Only the read-only attempt showed a box; writing, reading and removing raised none.
  EXPECT_EQ(boites.size(), 1u);
  SetMessageBoxHook(precedent);
}
