/*
 * A dialog that turns a source file into a .sam file. The user picks the file and analyses it,
 * which lists its blocks in the memo under a header line. The user then edits that list and
 * creates the file. Creation reads the hex options and the ranges from the memo lines, and
 * analyses the source again with those ranges. It writes the .sam file beside the source, reads it
 * back to check it, and can then open it in a text editor. Every error is shown in a box.
 */
#include "shell/FSams.h"

#include "core/Traductions.h"
#include "platform/forms/FormLoader.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "platform/win/Shell.h"
#include "ui/Placement.h"
#include "ui/TraductionsFormes.h"

// The handlers are registered by name before the layout is loaded, so the layout's event names can
// be bound to them.
TFSam::TFSam(TComponent* owner) : TForm(owner), OuvrirEditeur(OuvrirDansEditeur) {
  DefineMethod("btParcourirClick", TNotifyEvent([this](TComponent* s) { btParcourirClick(s); }));
  DefineMethod("btAnalyseClick", TNotifyEvent([this](TComponent* s) { btAnalyseClick(s); }));
  DefineMethod("btCreationClick", TNotifyEvent([this](TComponent* s) { btCreationClick(s); }));
  LoadFormFromResource("FSam.dfm", this);
  edSource = FormComponent<TEdit>(this, "edSource");
  btParcourir = FormComponent<TButton>(this, "btParcourir");
  btAnalyse = FormComponent<TButton>(this, "btAnalyse");
  edOptions = FormComponent<TEdit>(this, "edOptions");
  edEquipement = FormComponent<TEdit>(this, "edEquipement");
  mmBlocs = FormComponent<TMemo>(this, "mmBlocs");
  btCreation = FormComponent<TButton>(this, "btCreation");
  cbBlocNotes = FormComponent<TCheckBox>(this, "cbBlocNotes");
  OpenDialog = FormComponent<TOpenDialog>(this, "OpenDialog");
  TraduireForme(this);
}

void TFSam::btParcourirClick(TComponent*) {
  if (OpenDialog->Execute()) edSource->SetText(OpenDialog->FileName);
}

// Only std::exception is caught: it ends the action and its text is shown in an error box.
void TFSam::Essayer(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, mbOK);
  }
}

void TFSam::Lister(const TBlocsSam& blocs) {
  // An existing first line starting with "//" is kept as the header; otherwise, or on an empty
  // memo, the default header replaces it.
  std::string premiere = mmBlocs->Lines().Count() > 0 ? mmBlocs->Lines()[0] : std::string();
  if (!StartsText("//", premiere)) premiere = "// Liste des blocs à garder";
  TStringList lignes;
  lignes.Add(premiere);
  for (const TBlocSam& b : blocs) lignes.Add(LigneBloc(b));
  mmBlocs->Lines().Assign(lignes);
}

void TFSam::btAnalyseClick(TComponent*) {
  Essayer([this] {
    TWaitCursor attente;
    TBlocsSam blocs;
    AnalyserFichierS(edSource->Text(), blocs, {});
    Lister(blocs);
  });
}

void TFSam::btCreationClick(TComponent*) {
  Essayer([this] {
    // The options are hexadecimal, so "1A" gives 26; anything above 0xFFFF, such as "10000", is
    // refused because only 16 bits are written.
    uint32_t options = HexToInt(Trim(edOptions->Text()));
    if (options > 0xFFFF) throw EConvertError("Options : " + edOptions->Text());
    TPlagesSam plages = PlagesDesLignes(mmBlocs->Lines().ToStringList());
    TBlocsSam blocs;
    {
      TWaitCursor attente;
      AnalyserFichierS(edSource->Text(), blocs, plages);
    }
    Lister(blocs);
    std::string nom = ChangeFileExt(edSource->Text(), ".sam");
    // Declining to replace an existing file ends the creation quietly.
    if (FileExists(nom) && !RemplacementAccepte(nom, this)) return;
    EcrireFichierSam(nom, uint16_t(options), edEquipement->Text(), plages, blocs);
    uint16_t relues = 0;
    std::string equipement;
    TBlocsSam verification;
    // The blocks read back must equal those just written; a mismatch raises an error.
    LireFichierSam(nom, relues, equipement, verification);
    if (verification != blocs) throw Exception("Ereur de vérification");
    MessageDlgOver(this, ReplaceAll(TraduireTexte("TFSam", "MsgCree", "Le fichier SAM %s a été créé."), "%s", nom),
                   mtInformation, mbOK);
    if (cbBlocNotes->Checked()) {
      std::string message = TraduireTexte("TFSam", "MsgEditeur", "L'éditeur de texte ne peut pas être lancé.");
      // A false return from the editor launch raises the same text as an error.
      if (!OuvrirEditeur(nom, [message] { MessageDlg(message, mtError, mbOK); })) throw Exception(message);
    }
  });
}
