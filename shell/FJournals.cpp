#include "shell/FJournals.h"

#include "core/Traductions.h"
#include "ui/TraductionsFormes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/win/Messages.h"
#include "core/Registres.h"

namespace {

// File errors are the user's to see, reported as any other: they must not
// unwind through the toolkit's click.
template <class F>
void Signale(F action) {
  try {
    action();
  } catch (const std::exception& e) {
    HandleMessageException(e);
  }
}

}  // namespace

TFJournal::TFJournal(TComponent* owner) : TForm(owner) {
  SetName("FJournal");
  SetCaption("Journal");
  SetBorderStyle(bsSizeable);
  SetPosition(poScreenCenter);
  SetClientWidth(480);
  SetClientHeight(340);

  ValueListEditor = new TValueListEditor(this);
  ValueListEditor->SetName("ValueListEditor");
  ValueListEditor->SetParent(this);
  ValueListEditor->SetBounds(8, 8, 464, 286);

  auto bouton = [this](const char* nom, const char* texte, int x) {
    auto* b = new TButton(this);
    b->SetName(nom);
    b->SetParent(this);
    b->SetCaption(texte);
    b->SetBounds(x, 304, 75, 25);
    return b;
  };
  btOK = bouton("btOK", "OK", 397);
  btOK->ModalResult = mrOk;
  btOK->Cancel = true;
  btExport = bouton("btExport", "Exporter", 8);
  btExport->OnClick = [this](TComponent* s) { Signale([&] { btExportClick(s); }); };
  btImport = bouton("btImport", "Importer", 91);
  btImport->OnClick = [this](TComponent* s) { Signale([&] { btImportClick(s); }); };
  btEfface = bouton("btEfface", "Effacer", 174);
  btEfface->OnClick = [this](TComponent* s) { btEffaceClick(s); };

  SaveDialog = new TSaveDialog(this);
  SaveDialog->SetName("SaveDialog");
  SaveDialog->Filter = "*.txt|*.txt";
  SaveDialog->DefaultExt = "txt";
  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetName("OpenDialog");
  OpenDialog->Filter = "*.txt|*.txt";

  TraduireForme(this);
  ValueListEditor->SetTitles(TraduireTexte(NomClasseForme(this), "Titre0", "Date Heure"),
                             TraduireTexte(NomClasseForme(this), "Titre1", "Evènement"));
  OnShow = [this](TComponent* s) { FormShow(s); };
}

void TFJournal::FormShow(TComponent*) {
  ValueListEditor->Strings().SetText(LireRegistre("Journal"));
}

void TFJournal::btEffaceClick(TComponent*) {
  ValueListEditor->Strings().Clear();
  EcrireRegistre("Journal", "");
}

void TFJournal::btExportClick(TComponent*) {
  if (!SaveDialog->Execute()) return;
  std::string nom = SaveDialog->FileName;
  if (ExtractFileExt(nom).empty()) nom += "." + SaveDialog->DefaultExt;
  std::string texte;
  TStrings& lignes = ValueListEditor->Strings();
  for (int i = 0; i < lignes.Count(); ++i) texte += lignes[i] + "\r\n";
  WriteFileAtomic(nom, texte);
}

void TFJournal::btImportClick(TComponent*) {
  if (OpenDialog->Execute()) {
    std::optional<std::string> octets = ReadFileBytes(OpenDialog->FileName);
    if (!octets) throw EFileError("Cannot open file \"" + OpenDialog->FileName + "\"");
    ValueListEditor->Strings().SetText(*octets);
  }
  std::string texte;
  TStrings& lignes = ValueListEditor->Strings();
  for (int i = 0; i < lignes.Count(); ++i) texte += lignes[i] + "\r";
  EcrireRegistre("Journal", texte);
}
