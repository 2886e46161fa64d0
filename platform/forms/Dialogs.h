#pragma once
// Message boxes and the common dialogs (open, save, colour).
//
// Each shows a modal Qt dialog unless a hook is set; a hook answers in its
// place (tests, automation mode), so nothing waits for a user who is not
// there.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/Classes.h"
#include "platform/forms/Forms.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32,
                         mbIgnore = 64, mbAll = 128, mbNoToAll = 256, mbYesToAll = 512,
                         mbHelp = 1024;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel, mbOKCancel = mbOK | mbCancel,
                         mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// What a message box was asked to show.
struct TMessageBoxRequest {
  std::string Caption;
  std::string Text;
  TMsgDlgType Type = mtCustom;
  TMsgDlgButtons Buttons = mbOK;
  int HelpContext = 0;
  // Centre on this form (null: on the screen).
  TForm* Over = nullptr;
  // The button Enter presses. Unnamed (0) or not among the buttons: Cancel,
  // else No, when the box offers one, so that a slip answers a question
  // "no"; else Yes, else OK. A question whose "Yes" only opens or shows
  // something names Yes. The hook is handed the button the box would take.
  TMsgDlgButtons DefaultButton = 0;
  // A question about work that may end while it is up: once this holds the
  // question has nothing left to answer, and the box closes by itself with
  // mrCancel, whatever was pressed. Empty: the box waits for the user.
  std::function<bool()> Moot = nullptr;
};


// Answers message boxes instead of the user: returns the mr... result.
using TMessageBoxHook = std::function<TModalResult(const TMessageBoxRequest&)>;
// Sets the hook (empty: real boxes again); returns the previous one.
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook);

// The box with the type's caption (Warning, Error, Information,
// Confirmation; the application's title for mtCustom) and the buttons;
// returns the chosen button's mr... result (mrCancel when closed otherwise).
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpContext = 0, TMsgDlgButtons defaultButton = 0);
// The same, centred on a form.
TModalResult MessageDlgOver(TForm* over, const std::string& text, TMsgDlgType type,
                            TMsgDlgButtons buttons, int helpContext = 0, TMsgDlgButtons defaultButton = 0);
// The same, for a question that `moot` may take the object of while it is
// up (see TMessageBoxRequest::Moot).
TModalResult MessageDlgUntil(TForm* over, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                             TMsgDlgButtons defaultButton, std::function<bool()> moot);
// A box with the text and OK, captioned with the application's title.
void ShowMessage(const std::string& text);
// The application's exception handler: the exception's message in an error
// box captioned with the application's title; the program goes on.
void ShowException(const std::exception& e);

// A common dialog; Execute shows it modal and says whether the user
// confirmed.
class TCommonDialog : public TComponent {
public:
  using TComponent::TComponent;
  virtual bool Execute() = 0;
  std::string Title;
  int HelpContext = 0;
  const TPropertyTable& Properties() const;
};

// Answers Execute instead of the user: may set the dialog's FileName /
// Color and returns whether it was confirmed.
using TDialogHook = std::function<bool(TCommonDialog& dialog)>;
TDialogHook SetDialogHook(TDialogHook hook);

class TOpenDialog : public TCommonDialog {
public:
  explicit TOpenDialog(TComponent* owner) : TCommonDialog(owner) {}
  // Shows the dialog in StartFolder(); once a file is chosen, its folder is
  // the one a dialog for the same kind of file starts in next.
  bool Execute() override;
  // The first of these that exists: the folder of FileName, when it names
  // one; the folder last chosen in a dialog for the same kind of file (the
  // same Filter and InitialDir); InitialDir; the program's folder among the
  // user's data; the home folder. Never the program's own folder: that one
  // is not where the user keeps files.
  std::string StartFolder() const;
  // "Text files|*.txt|All files|*.*"
  std::string Filter;
  // 1-based, as the filter's pairs are counted.
  int FilterIndex = 1;
  std::string FileName;
  std::string InitialDir;
  std::string DefaultExt;
  bool MultiSelect = false;
  std::vector<std::string> Files;
  const TPropertyTable& Properties() const;

protected:
  virtual bool Saving() const { return false; }

private:
  bool ExecuteDialog();
};

// A save dialog asks before the file chosen, when it exists, is replaced.
class TSaveDialog : public TOpenDialog {
public:
  explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

protected:
  bool Saving() const override { return true; }
};

class TColorDialog : public TCommonDialog {
public:
  explicit TColorDialog(TComponent* owner) : TCommonDialog(owner) {}
  bool Execute() override;
  TColor Color = clBlack;
  const TPropertyTable& Properties() const;
};

// "Text files|*.txt|All files|*.*" as the platform's dialogs want it:
// "Text files (*.txt);;All files (*.*)".
std::string FilterToPlatform(const std::string& filter);
