#pragma once
// The program's icon in the desktop's notification area: tip, popup menu,
// mouse and balloon events, icon cycling through an image list, hiding the
// application there when it is minimized, and the icon put back when the
// notification area starts again.
#include <string>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Graphics.h"
#include "platform/forms/Menus.h"
#include "platform/shell/ShellIcon.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/Messages.h"
#include "platform/win/Timers.h"

// WM_SIZE and its SIZE_MINIMIZED, for AppWndProc.
constexpr UINT WM_SIZE = 0x0005;
constexpr WPARAM SIZE_MINIMIZED = 1;

class EdskTrayIcon : public Exception {
public:
  using Exception::Exception;
};

// The library's component base.
class TdskComponent : public TComponent {
public:
  explicit TdskComponent(TComponent* owner) : TComponent(owner) {}
  // Shown by a designer; never stored.
  std::string About;
};

// The platform's timer with a hidden window of its own (the window the
// derived components receive their messages on). Runs while Enabled,
// Interval > 0 and OnTimer is assigned; each change of those starts the
// interval over.
class TdskCustomTimer : public TdskComponent {
public:
  explicit TdskCustomTimer(TComponent* owner);
  ~TdskCustomTimer() override;

  unsigned Interval() const { return timer_.Interval(); }
  void SetInterval(unsigned ms);
  bool Enabled() const { return timer_.Enabled(); }
  void SetEnabled(bool enabled);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent handler);

  // The hidden window.
  HWND Handle() const { return handle_; }

protected:
  // Messages to the hidden window; this one drops them.
  virtual void WndProc(TMessage& message);
  // Each tick of the timer (an exception in it reaches the application's
  // handler).
  virtual void Timer();

private:
  TTimer timer_{nullptr};
  TNotifyEvent onTimer_;
  HWND handle_ = 0;
};

enum TdskTrayIconInfoType { tiiNone, tiiInfo, tiiWarning, tiiError };

class TdskTrayIcon : public TdskCustomTimer {
public:
  explicit TdskTrayIcon(TComponent* owner);
  // Takes the icon out of the notification area, and nothing else: a hidden
  // owner stays hidden.
  ~TdskTrayIcon() override;

  // Cycling the icon through ImageList every CycleInterval ms.
  bool CycleIcons() const { return TdskCustomTimer::Enabled(); }
  void SetCycleIcons(bool cycle) { TdskCustomTimer::SetEnabled(cycle); }
  unsigned CycleInterval() const { return Interval(); }
  void SetCycleInterval(unsigned ms) { SetInterval(ms); }
  // While false every notification is ignored.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);
  const TBitmap& Icon() const { return icon_; }
  void SetIcon(const TBitmap& icon);
  // The icon taken from the list at ImageIndex; the list is not owned and
  // must outlive the icon's use of it (set it back to null first).
  TImageList* ImageList() const { return imageList_; }
  void SetImageList(TImageList* list);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  // Reloads the icon from ImageList (call after changing the list).
  void ImageListChanged();
  // A shown entry is taken out and added again under the new id.
  int IconID() const { return iconId_; }
  void SetIconID(int id);
  // Adds or takes out the entry; setting the current value does nothing.
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  TPopupMenu* PopupMenu() const;
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }

  bool MinimizeToTray = false;
  bool MinimizeOnStart = false;
  // The menu opens on the left button too.
  bool PopupByLeft = false;
  // No designer here: kept for form files only.
  bool VisibleOnDesigning = false;

  std::string InfoText;
  std::string InfoTitle;
  int InfoTimeout = 10000;
  TdskTrayIconInfoType InfoType = tiiNone;

  TNotifyEvent OnMinimize, OnClick, OnDblClick, OnPopupMenu, OnShow, OnHide, OnCycleIcons,
      OnBalloonShow, OnBalloonTimeout, OnBalloonClick;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseDown, OnMouseUp;

  // After a form file set the properties: MinimizeOnStart, then Visible.
  void Loaded() override;

  virtual void Modify();
  // Adds the entry (EdskTrayIcon "<Name>.InsertToTray failed" when that
  // throws); Visible := true; OnShow.
  virtual void ShowIcon();
  // Takes the entry out ("<Name>.DeleteFromTray failed"); Visible := false;
  // OnHide; with MinimizeToTray the application is shown, and a hidden
  // windowed owner made visible.
  virtual void HideIcon();
  virtual void PopupAtCursor();
  virtual void ShowApplication();
  virtual void HideApplication();
  // The balloon of InfoTitle / InfoText / InfoType / InfoTimeout.
  virtual void ShowBalloon();

  // Messages of the application's main window: a WM_SIZE with
  // SIZE_MINIMIZED while MinimizeToTray hides the application here.
  virtual void AppWndProc(TMessage& message);

  // Its form-file properties.
  const TPropertyTable& Properties() const;

  // The notification area's callback message.
  static constexpr UINT CallbackMessage = 1235;

protected:
  void WndProc(TMessage& message) override;
  void Timer() override;
  virtual void DoShowBalloon();
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void Click();
  virtual void DblClick();
  virtual void Minimize();

private:
  void Notification(UINT message);
  // The entry as the notification area gets it.
  TShellIconEntry EntryData() const;
  bool AddEntry();
  bool DeleteEntry();
  TWinControl* WindowedOwner() const;
  void LoadFromImageList();

  bool enabled_ = true;
  std::string hint_;
  bool showHint_ = true;
  TBitmap icon_;
  TImageList* imageList_ = nullptr;
  int imageIndex_ = 0;
  int iconId_ = 0;
  bool visible_ = false;
  TPopupMenu* popupMenu_ = nullptr;
  bool leftDown_ = false;
};

