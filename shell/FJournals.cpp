#include "shell/FJournals.h"

#include "core/Traductions.h"
#include "platform/forms/FormLoader.h"
#include "ui/Placement.h"
#include "ui/TraductionsFormes.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"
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
  // Export and import report a file that cannot be used (Signale).
  DefineMethod("btExportClick", TNotifyEvent([this](TComponent* s) { Signale([&] { btExportClick(s); }); }));
  DefineMethod("btImportClick", TNotifyEvent([this](TComponent* s) { Signale([&] { btImportClick(s); }); }));
  DefineMethod("btEffaceClick", TNotifyEvent([this](TComponent* s) { btEffaceClick(s); }));
  LoadFormFromResource("FJournal.dfm", this);
  ValueListEditor = FormComponent<TValueListEditor>(this, "ValueListEditor");
  btOK = FormComponent<TButton>(this, "btOK");
  btExport = FormComponent<TButton>(this, "btExport");
  btImport = FormComponent<TButton>(this, "btImport");
  btEfface = FormComponent<TButton>(this, "btEfface");
  SaveDialog = FormComponent<TSaveDialog>(this, "SaveDialog");
  OpenDialog = FormComponent<TOpenDialog>(this, "OpenDialog");

  TraduireForme(this);
  ValueListEditor->SetTitles(TraduireTexte(NomClasseForme(this), "Titre0", "Date Heure"),
                             TraduireTexte(NomClasseForme(this), "Titre1", "Evènement"));
  OnShow = [this](TComponent* s) { FormShow(s); };
}

void TFJournal::FormShow(TComponent*) {
  ValueListEditor->Strings().SetText(LireRegistre("Journal"));
}

void TFJournal::btEffaceClick(TComponent*) {
  // The record of who did what on site is gone for good once emptied.
  std::string question = TraduireTexte(NomClasseForme(this), "MsgEffacer",
                                       "Effacer toutes les entrées du journal ?\nElles ne pourront pas être "
                                       "retrouvées.");
  if (MessageDlgOver(this, question, mtConfirmation, mbYes | mbNo, 0, mbNo) != mrYes) return;
  ValueListEditor->Strings().Clear();
  EcrireRegistre("Journal", "");
}

void TFJournal::btExportClick(TComponent*) {
  if (!SaveDialog->Execute()) return;
  std::string nom = SaveDialog->FileName;
  if (ExtractFileExt(nom).empty()) {
    nom += "." + SaveDialog->DefaultExt;
    // The dialog asked about the name as typed, not about this one.
    if (FileExists(nom) && !RemplacementAccepte(nom, this)) return;
  }
  WriteFileAtomic(nom, TexteGrille("\r\n"));
}

std::string TFJournal::TexteGrille(const std::string& fin) {
  std::string texte;
  TStrings& lignes = ValueListEditor->Strings();
  for (int i = 0; i < lignes.Count(); ++i) texte += lignes[i] + fin;
  return texte;
}

void TFJournal::btImportClick(TComponent*) {
  if (OpenDialog->Execute()) {
    std::string raison;
    std::optional<std::string> octets = ReadFileBytes(OpenDialog->FileName, &raison);
    if (!octets) throw EFileError(RuntimeText(rtFileUnreadable, {OpenDialog->FileName, raison}), raison);
    // What Notepad saves as "Unicode" is text too.
    std::string texte = DecodeUtf16Text(*octets).value_or(std::move(*octets));
    // A picture chosen by mistake must not take the place of the record of
    // who did what on site.
    if (!IsPlainText(texte)) throw EFileError(RuntimeText(rtFileNotText, OpenDialog->FileName), "");
    // The file takes the journal's place: entries there are lost only once
    // the user said so.
    if (!Trim(LireRegistre("Journal")).empty()) {
      std::string question = TraduireTexte(NomClasseForme(this), "MsgRemplacer",
                                           "Le journal va être remplacé par le contenu du fichier %s.\nSes entrées "
                                           "actuelles seront perdues. Continuer ?");
      if (MessageDlgOver(this, ReplaceAll(question, "%s", OpenDialog->FileName), mtConfirmation, mbYes | mbNo, 0,
                         mbNo) != mrYes)
        return;
    }
    ValueListEditor->Strings().SetText(DecodeText(std::move(texte)).Text);
    EcrireRegistre("Journal", TexteGrille("\r"));
    return;
  }
  // No file: the grid is written back as the journal is now, with the
  // entries another copy of the program logged since the window opened.
  ModifierRegistre("Journal", [this](const std::string& journal) {
    ValueListEditor->Strings().SetText(journal);
    return TexteGrille("\r");
  });
}
