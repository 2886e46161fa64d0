/*
 * Shows message boxes and the open, save and colour dialogs with Qt, or hands each request to a
 * hook set through SetMessageBoxHook or SetDialogHook. Every MessageDlg variant builds a
 * TMessageBoxRequest and passes it to ShowBox. ShowBox settles the buttons and the default before
 * the hook or the real box sees them, and asks Moot again about the answer. Open and save dialogs
 * share a process-wide map that holds the folder last chosen for each Filter and InitialDir pair.
 * Execute writes to that map after a confirmed choice, and StartFolder reads from it for the next
 * dialog of the same kind. Each property table chains its own entries onto its parent's table.
 */
#include "Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <map>

#include "platform/forms/Peers.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"

namespace {

// A function-local static, so the hook exists on first use whatever the order of static
// initialisation; an empty function means real boxes.
TMessageBoxHook& BoxHook() {
  static TMessageBoxHook hook;
  return hook;
}

TDialogHook& DlgHook() {
  static TDialogHook hook;
  return hook;
}

// The folder last chosen, by kind of file ("filter\ninitial folder").
std::map<std::string, std::string>& LastFolders() {
  static std::map<std::string, std::string> folders;
  return folders;
}

// The key of LastFolders: two dialogs with the same Filter but a different InitialDir remember
// separate folders.
std::string KindOfFile(const TOpenDialog& d) { return d.Filter + "\n" + d.InitialDir; }

struct ButtonInfo {
  TMsgDlgButtons button;
  QMessageBox::StandardButton qt;
  TModalResult result;
};

// Maps each mb... flag to its Qt button and mr... result; ShowBox and EffectiveDefaultButton walk
// it in this order, and an mbHelp press answers mrNone.
const ButtonInfo kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::YesAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrNone},
};

// A message box centred on a window (without one shown, on the monitor of
// the window the user works in), once it has its own size: QMessageBox
// sizes itself to its text and buttons only as it is shown, so a place
// worked out before then comes from a size the box never has.
class CentredBox : public QMessageBox {
public:
  // placement_ gets the box and the widget to centre on; over may be null.
  CentredBox(Icon icon, const QString& caption, const QString& text, QWidget* over)
      : QMessageBox(icon, caption, text), placement_(*this, over) {}

protected:
  // Placement is told only after the base class has shown the box, so the size it reads is the one
  // the box took for its text and buttons.
  void showEvent(QShowEvent* e) override {
    QMessageBox::showEvent(e);
    placement_.Shown();
  }
  // An event that FrameChange picks out is handled here and not passed on; every other event goes
  // to QMessageBox.
  bool event(QEvent* e) override {
    if (FrameChange(e)) {
      placement_.OnceFramed();
      return true;
    }
    return QMessageBox::event(e);
  }
  // Besides the frame change, every paint also calls OnceFramed, after the base class has drawn.
  void paintEvent(QPaintEvent* e) override {
    QMessageBox::paintEvent(e);
    placement_.OnceFramed();
  }

private:
  TBoxPlacement placement_;
};

// The button Enter presses in a box of `buttons` asked for `asked` (see
// TMessageBoxRequest::DefaultButton).
TMsgDlgButtons EffectiveDefaultButton(TMsgDlgButtons buttons, TMsgDlgButtons asked) {
  // A named default counts only when it is exactly one flag among the buttons, since asked &
  // (asked - 1) is zero only for a single bit. For buttons mbYesNoCancel (11) and asked mbYes (1)
  // the result is mbYes; asked mbYes|mbNo (3) is two bits and falls through to Cancel (8).
  if (asked && (buttons & asked) == asked && (asked & (asked - 1)) == 0) return asked;
  // Order of preference: a box of mbYes|mbNo (3) gets No, and one of mbOK|mbCancel gets Cancel.
  for (TMsgDlgButtons b : {mbCancel, mbNo, mbYes, mbOK})
    if (buttons & b) return b;
  // Neither an answer nor a refusal (Abort, Retry, Ignore...): the first.
  for (const ButtonInfo& b : kButtons)
    if (buttons & b.button) return b.button;
  // Reached only when buttons holds no flag from kButtons, such as 2048 alone.
  return mbOK;
}

// The box's answer; none that counts once the question became moot.
TModalResult Answer(const TMessageBoxRequest& request, TModalResult result) {
  // Moot is asked again after the box closes, so an answer given as the question ended still comes
  // back mrCancel; a hook's answer is filtered the same way.
  return request.Moot && request.Moot() ? mrCancel : result;
}

TModalResult ShowBox(TMessageBoxRequest request) {
  // Zero buttons would leave a box with nothing to press, so it gets OK.
  if (!request.Buttons) request.Buttons = mbOK;
  // Settled before the hook is called, so the hook sees the same default the real box would use.
  request.DefaultButton = EffectiveDefaultButton(request.Buttons, request.DefaultButton);
  if (BoxHook()) return Answer(request, BoxHook()(request));
  // Indexed by request.Type; the order follows TMsgDlgType from mtWarning to mtCustom.
  static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                            QMessageBox::Information, QMessageBox::Question,
                                            QMessageBox::NoIcon};
  CentredBox box(icons[request.Type], Q(request.Caption), Q(request.Text),
                 request.Over ? request.Over->Widget() : nullptr);
  QMessageBox::StandardButtons buttons;
  for (const ButtonInfo& b : kButtons)
    if (request.Buttons & b.button) buttons |= b.qt;
  box.setStandardButtons(buttons);
  for (const ButtonInfo& b : kButtons)
    if (b.button == request.DefaultButton) box.setDefaultButton(b.qt);
  // What the question is about may end while it is up: then it goes.
  QTimer watch;
  if (request.Moot) {
    // Every 100 ms the timer asks Moot; once it holds, done ends the exec loop with Cancel. The
    // lambda captures request and box by reference, and both outlive the timer.
    QObject::connect(&watch, &QTimer::timeout, &box, [&] {
      if (request.Moot()) box.done(QMessageBox::Cancel);
    });
    watch.start(100);
  }
  box.exec();
  watch.stop();
  auto* clicked = box.clickedButton();
  // No button pressed, such as a box closed from its title bar or by done from the watch, gives
  // mrCancel.
  if (!clicked) return mrCancel;
  QMessageBox::StandardButton which = box.standardButton(clicked);
  // A standard button with no kButtons row ends in mrCancel below.
  for (const ButtonInfo& b : kButtons)
    if (b.qt == which) return Answer(request, b.result);
  return mrCancel;
}

// mtCustom, and any value outside the enum, fall through to the application's title.
std::string TypeCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return RuntimeText(rtWarning);
    case mtError:
      return RuntimeText(rtError);
    case mtInformation:
      return RuntimeText(rtInformation);
    case mtConfirmation:
      return RuntimeText(rtConfirmation);
    case mtCustom:
      break;
  }
  return Application->Title;
}

}  // namespace

// swap leaves the old hook in the parameter, which is returned so the caller can put it back
// later.
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook) {
  std::swap(BoxHook(), hook);
  return hook;
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpContext, TMsgDlgButtons defaultButton) {
  return MessageDlgOver(nullptr, text, type, buttons, helpContext, defaultButton);
}

TModalResult MessageDlgOver(TForm* over, const std::string& text, TMsgDlgType type,
                            TMsgDlgButtons buttons, int helpContext, TMsgDlgButtons defaultButton) {
  // Aggregate order: Caption, Text, Type, Buttons, HelpContext, Over, DefaultButton;
  // MessageDlgUntil adds Moot as the eighth field.
  return ShowBox(TMessageBoxRequest{TypeCaption(type), text, type, buttons, helpContext, over, defaultButton});
}

TModalResult MessageDlgUntil(TForm* over, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                             TMsgDlgButtons defaultButton, std::function<bool()> moot) {
  return ShowBox(
      TMessageBoxRequest{TypeCaption(type), text, type, buttons, 0, over, defaultButton, std::move(moot)});
}

void ShowMessage(const std::string& text) {
  // DefaultButton stays 0 here and ShowBox settles it to mbOK.
  ShowBox(TMessageBoxRequest{Application->Title, text, mtCustom, mbOK, 0, nullptr});
}

void ShowException(const std::exception& e) {
  ShowBox(TMessageBoxRequest{Application->Title, e.what(), mtError, mbOK, 0, nullptr});
}

TDialogHook SetDialogHook(TDialogHook hook) {
  std::swap(DlgHook(), hook);
  return hook;
}

const TPropertyTable& TCommonDialog::Properties() const {
  // Built once, on the first call; the null parent marks the root that the TOpenDialog and
  // TColorDialog tables chain to.
  static const TPropertyTable table(nullptr, {{"Title", Field(&TCommonDialog::Title)},
                                              {"HelpContext", Field(&TCommonDialog::HelpContext)}});
  return table;
}

// Pairs are read two at a time; a trailing name with no patterns is dropped, and an empty filter
// gives an empty string. Example: "Text (*.txt)|*.txt;*.text" gives "Text (*.txt *.text)", with
// the name cut at '(' and the semicolons turned to spaces.
std::string FilterToPlatform(const std::string& filter) {
  std::vector<std::string> parts = SplitString(filter, '|');
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    // ";;" separates entries, and ExecuteDialog splits on it again.
    if (!out.empty()) out += ";;";
    std::string patterns = ReplaceAll(parts[i + 1], ";", " ");
    std::string name = parts[i];
    // A name that already shows its patterns keeps them once.
    if (name.find('(') != std::string::npos) name = Trim(name.substr(0, name.find('(')));
    out += name + " (" + patterns + ")";
  }
  return out;
}

// The first nonempty folder that exists wins, returned with a trailing delimiter; if none exists,
// the root "/" is returned.
std::string TOpenDialog::StartFolder() const {
  auto last = LastFolders().find(KindOfFile(*this));
  for (const std::string& folder :
       {ExtractFilePath(FileName), last != LastFolders().end() ? last->second : std::string(), InitialDir,
        ProgramDataFolder(), S(QDir::homePath())})
    if (!folder.empty() && DirectoryExists(folder)) return IncludeTrailingPathDelimiter(folder);
  return "/";
}

bool TOpenDialog::Execute() {
  bool chosen = DlgHook() ? DlgHook()(*this) : ExecuteDialog();
  // A hook's confirmed answer records its FileName's folder too; a bare file name with no folder
  // records nothing.
  if (chosen && !ExtractFilePath(FileName).empty()) LastFolders()[KindOfFile(*this)] = ExtractFilePath(FileName);
  return chosen;
}

bool TOpenDialog::ExecuteDialog() {
  // The folder comes from StartFolder, which already prefers FileName's own folder.
  QFileDialog dialog(nullptr, Q(Title), Q(StartFolder()));
  dialog.setAcceptMode(Saving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(Saving()      ? QFileDialog::AnyFile
                     : MultiSelect ? QFileDialog::ExistingFiles
                                   : QFileDialog::ExistingFile);
  // SkipEmptyParts keeps an empty Filter from producing one blank filter, so no name filters are
  // set at all.
  QStringList filters = Q(FilterToPlatform(Filter)).split(";;", Qt::SkipEmptyParts);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1; a value out of range selects no filter here.
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
      dialog.selectNameFilter(filters[FilterIndex - 1]);
  }
  if (!DefaultExt.empty()) dialog.setDefaultSuffix(Q(DefaultExt));
  // Every save asks before it replaces a file that exists, about the name
  // with its default extension, whatever the form file's options say.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  // Only the name is passed, because its folder, when it exists, is already the start folder.
  if (!FileName.empty()) dialog.selectFile(Q(ExtractFileName(FileName)));
  if (dialog.exec() != QDialog::Accepted) return false;
  // Files and FileName change only on acceptance; a cancelled dialog keeps the earlier choice.
  Files.clear();
  for (const QString& f : dialog.selectedFiles()) Files.push_back(S(f));
  FileName = Files.empty() ? "" : Files.front();
  // indexOf gives -1 for a filter not in the list, which makes FilterIndex 0.
  FilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}

const TPropertyTable& TOpenDialog::Properties() const {
  static const TPropertyTable table(
      &TCommonDialog::Properties(),
      {{"Filter", Field(&TOpenDialog::Filter)},
       {"FilterIndex", Field(&TOpenDialog::FilterIndex)},
       {"FileName", Field(&TOpenDialog::FileName)},
       {"InitialDir", Field(&TOpenDialog::InitialDir)},
       {"DefaultExt", Field(&TOpenDialog::DefaultExt)},
       {"Options", With<TOpenDialog>([](TOpenDialog& d, const TFormValue& v, const std::string& n) {
          // Only ofAllowMultiSelect is acted on; any other option in the set is read and ignored,
          // and nothing here sets MultiSelect back to false.
          for (const std::string& o : v.AsSet(n))
            if (SameText(o, "ofAllowMultiSelect")) d.MultiSelect = true;
        })}});
  return table;
}

bool TColorDialog::Execute() {
  // The hook decides alone; Color holds whatever the hook set, if anything.
  if (DlgHook()) return DlgHook()(*this);
  QColor chosen = QColorDialog::getColor(ToQColor(Color), nullptr, Q(Title));
  // getColor returns an invalid colour when the user cancels, and Color then stays as it was.
  if (!chosen.isValid()) return false;
  Color = FromQColor(chosen);
  return true;
}

const TPropertyTable& TColorDialog::Properties() const {
  static const TPropertyTable table(
      &TCommonDialog::Properties(),
      {{"Color", With<TColorDialog>([](TColorDialog& d, const TFormValue& v, const std::string& n) {
          d.Color = PropertyColor(v, n);
        })}});
  return table;
}
