/*
 * Keeps one file-type association in three user files: a shared-mime-info package declaring
 * MimeType with the extension's glob, a desktop entry holding the open command and one action per
 * extra verb, and the default-application key in mimeapps.list. SetExtension clears the properties
 * and calls Read, which finds the type by scanning the packages folder for the extension's glob
 * and then fills the properties from that type's files. Each setter passes through Modifier, which
 * refuses while ReadOnly, and then calls Write, which regenerates all three files from the
 * properties. Every path derives from TypeName, so changing ExtDescription first calls Remove on
 * the old files.
 */
#include "desktop/dskFileAssociations.h"

#include <filesystem>

#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringLists.h"

namespace {

// Section names: the desktop entry's main group and the defaults group of mimeapps.list.
constexpr const char* kEntree = "Desktop Entry";
constexpr const char* kDefauts = "Default Applications";

// The verbs besides "open": desktop action, command and description.
struct TVerbe {
  const char* Action;
  TdskFileAssociation::TPropriete Commande, Description;
};
// This order is the order of the Actions list Write produces; the open verb is kept apart because
// it fills the entry's main Exec key.
const TVerbe kVerbes[] = {
    {"opennew", TdskFileAssociation::pOpenNewCommand, TdskFileAssociation::pOpenNewCommandDescription},
    {"edit", TdskFileAssociation::pEditCommand, TdskFileAssociation::pEditCommandDescription},
    {"print", TdskFileAssociation::pPrintCommand, TdskFileAssociation::pPrintCommandDescription},
    {"printto", TdskFileAssociation::pPrintToCommand, TdskFileAssociation::pPrintToCommandDescription},
};

// "%1" (the file, as the commands name it) is "%f" in a desktop entry.
std::string VersExec(std::string commande) {
  // Every "%1" becomes "%f", e.g. "app %1" gives "app %f"; DepuisExec undoes it, so a command
  // reads back as written unless it held "%f" itself.
  for (size_t p; (p = commande.find("%1")) != std::string::npos;) commande.replace(p, 2, "%f");
  return commande;
}
std::string DepuisExec(std::string exec) {
  for (size_t p; (p = exec.find("%f")) != std::string::npos;) exec.replace(p, 2, "%1");
  return exec;
}

// Escapes the characters that would break XML text or a double-quoted attribute; the single pass
// means an inserted "&amp;" is never escaped again.
std::string Echapper(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '&') r += "&amp;";
    else if (c == '<') r += "&lt;";
    else if (c == '>') r += "&gt;";
    else if (c == '"') r += "&quot;";
    else r += c;
  }
  return r;
}

}  // namespace

std::string TdskFileAssociation::TypeName() const {
  // With no ExtDescription, ".abc" gives "abcfile", so MimeType is "application/x-abcfile"; an
  // empty extension gives just "file".
  if (!textes_[pExtDescription].empty()) return textes_[pExtDescription];
  std::string e = extension_;
  if (!e.empty() && e[0] == '.') e.erase(0, 1);
  return e + "file";
}

std::string TdskFileAssociation::MimeFile() const {
  return IncludeTrailingPathDelimiter(UserDataFolder()) + "mime/packages/" + TypeName() + ".xml";
}
std::string TdskFileAssociation::DesktopFile() const {
  return IncludeTrailingPathDelimiter(UserDataFolder()) + "applications/" + TypeName() + ".desktop";
}
std::string TdskFileAssociation::MimeAppsFile() const {
  return IncludeTrailingPathDelimiter(UserConfigFolder()) + "mimeapps.list";
}

void TdskFileAssociation::SetExtension(const std::string& extension) {
  // A missing dot is added ("txt" becomes ".txt"); an empty extension stays empty, and Read then
  // returns false at once.
  extension_ = extension.empty() || extension[0] == '.' ? extension : "." + extension;
  // Clearing first means anything the desktop lacks reads as empty instead of keeping the previous
  // extension's values.
  for (std::string& t : textes_) t.clear();
  iconIndex_ = 0;
  Read();
}

// True when changes are allowed; while ReadOnly it shows the warning and returns false, so the
// setters change nothing.
bool TdskFileAssociation::Modifier() {
  if (!ReadOnly) return true;
  MessageDlg("Cannot change the property in Read-Only mode.", mtWarning, mbOK);
  return false;
}

void TdskFileAssociation::Set(TPropriete p, const std::string& texte) {
  if (!Modifier()) return;
  // A new type name leaves the old files behind: they go first.
  if (p == pExtDescription) Remove();
  textes_[p] = texte;
  Write();
}

void TdskFileAssociation::SetIconIndex(int index) {
  if (!Modifier()) return;
  iconIndex_ = index;
  Write();
}

bool TdskFileAssociation::Write() {
  std::string motif = extension_.empty() ? "" : "*" + extension_;
  std::string mime = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                     "  <mime-type type=\"" + MimeType() + "\">\n"
                     "    <comment>" + Echapper(textes_[pFileDescription]) + "</comment>\n"
                     "    <glob pattern=\"" + Echapper(motif) + "\"/>\n"
                     "  </mime-type>\n"
                     "</mime-info>\n";
  std::string actions;
  // Only verbs with a command become actions, each followed by ";", e.g. "edit;print;".
  for (const TVerbe& v : kVerbes)
    if (!textes_[v.Commande].empty()) actions += std::string(v.Action) + ";";
  try {
    ForceDirectories(ExtractFilePath(MimeFile()));
    WriteFileAtomic(MimeFile(), mime);
    ForceDirectories(ExtractFilePath(DesktopFile()));
    TMemIniFile entree(DesktopFile());
    // Clearing drops keys of an older entry, so a verb whose command is now empty leaves no action
    // section behind.
    entree.Clear();
    entree.WriteString(kEntree, "Type", "Application");
    entree.WriteString(kEntree, "Name", textes_[pOpenCommandDescription].empty() ? TypeName()
                                                                                 : textes_[pOpenCommandDescription]);
    entree.WriteString(kEntree, "Comment", textes_[pFileDescription]);
    entree.WriteString(kEntree, "Exec", VersExec(textes_[pOpenCommand]));
    entree.WriteString(kEntree, "Icon", textes_[pIconFile]);
    entree.WriteInteger(kEntree, "X-Icon-Index", iconIndex_);
    entree.WriteString(kEntree, "MimeType", MimeType() + ";");
    // The entry exists only to open files of this type, so it is kept out of application menus.
    entree.WriteString(kEntree, "NoDisplay", "true");
    if (!actions.empty()) entree.WriteString(kEntree, "Actions", actions);
    for (const TVerbe& v : kVerbes) {
      if (textes_[v.Commande].empty()) continue;
      std::string section = std::string("Desktop Action ") + v.Action;
      entree.WriteString(section, "Name", textes_[v.Description].empty() ? v.Action : textes_[v.Description]);
      entree.WriteString(section, "Exec", VersExec(textes_[v.Commande]));
    }
    entree.UpdateFile();
    ForceDirectories(ExtractFilePath(MimeAppsFile()));
    TMemIniFile defauts(MimeAppsFile());
    // Only this type's key is written; the file is not cleared, so its other keys stay as they
    // were.
    defauts.WriteString(kDefauts, MimeType(), TypeName() + ".desktop");
    defauts.UpdateFile();
  } catch (const std::exception&) {
    MessageDlg("Cannot write to registry.", mtError, mbOK);
    return false;
  }
  return true;
}

bool TdskFileAssociation::Read() {
  if (extension_.empty()) return false;
  // The type that claims the extension among the user's declarations.
  std::error_code e;
  const std::string dossier = IncludeTrailingPathDelimiter(UserDataFolder()) + "mime/packages/";
  std::string type;
  // A folder that cannot be opened leaves the error in e and the loop empty; when several packages
  // hold the glob, the last one iterated wins, its file name without ".xml" being the type.
  for (const auto& f : std::filesystem::directory_iterator(dossier, e)) {
    std::optional<std::string> xml = ReadFileBytes(f.path().string());
    if (xml && xml->find("<glob pattern=\"*" + extension_ + "\"/>") != std::string::npos)
      type = f.path().stem().string();
  }
  if (type.empty()) return false;
  // Setting ExtDescription here makes MimeFile and DesktopFile name the found type's files.
  textes_[pExtDescription] = type;
  std::optional<std::string> xml = ReadFileBytes(MimeFile());
  size_t debut = xml->find("<comment>"), fin = xml->find("</comment>");
  if (debut != std::string::npos && fin != std::string::npos)
    textes_[pFileDescription] = xml->substr(debut + 9, fin - debut - 9);
  TMemIniFile entree(DesktopFile());
  textes_[pOpenCommand] = DepuisExec(entree.ReadString(kEntree, "Exec", ""));
  std::string nom = entree.ReadString(kEntree, "Name", "");
  // A Name equal to the type name is what Write puts when the description is empty, so it reads
  // back as empty; each verb's Name equal to its action is treated the same way below.
  textes_[pOpenCommandDescription] = nom == type ? "" : nom;
  textes_[pIconFile] = entree.ReadString(kEntree, "Icon", "");
  iconIndex_ = entree.ReadInteger(kEntree, "X-Icon-Index", 0);
  for (const TVerbe& v : kVerbes) {
    std::string section = std::string("Desktop Action ") + v.Action;
    textes_[v.Commande] = DepuisExec(entree.ReadString(section, "Exec", ""));
    std::string description = entree.ReadString(section, "Name", "");
    textes_[v.Description] = description == v.Action ? "" : description;
  }
  return true;
}

void TdskFileAssociation::Remove() {
  std::error_code e;
  // Missing files are ignored through e; mimeapps.list is edited only when it exists, so Remove
  // never creates it.
  std::filesystem::remove(MimeFile(), e);
  std::filesystem::remove(DesktopFile(), e);
  if (!FileExists(MimeAppsFile())) return;
  TMemIniFile defauts(MimeAppsFile());
  defauts.DeleteKey(kDefauts, MimeType());
  defauts.UpdateFile();
}
