/*
 * Tests the tray icon component against a fake notification area and the helpers that tell Windows
 * versions apart. Each fixture makes a hidden owner form with an icon on it, and every icon event
 * is appended to a journal, so a test compares the exact sequence of events. Entree reads the fake
 * area's entry for the icon's handle and ID, and Notifier delivers a shell notification message to
 * the icon as the area would. The free tests check that registration allows form files to create
 * and set the icon, how the Windows kind is derived and set, and that without any notification
 * area the icon's calls still return.
 */
#include "desktop/dskTrayIcons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desktop/dskUtils.h"
#include "platform/forms/Classes.h"
#include "platform/forms/Forms.h"
#include "platform/win/Application.h"
#include "platform/win/Timers.h"

namespace {

// One color fills all four pixels, so checking pixel (0, 0) tells which image the area holds.
TBitmap Carre(TColor couleur) {
  TBitmap b;
  b.SetPixels(2, 2, std::vector<TColor>(4, couleur));
  return b;
}

// A hidden owner form (the automation server's main window) holding the
// icon, on the fake notification area; each event the icon fires is logged.
class TrayIcon : public testing::Test {
protected:
  // The icon is created with the form as its owner, and the destructor deletes only the form.
  TrayIcon() : forme(new TForm(nullptr)), icone(new TdskTrayIcon(forme)) {
    icone->SetName("TrayIcon");
    icone->OnClick = Noter("click");
    icone->OnDblClick = Noter("dblclick");
    icone->OnPopupMenu = Noter("popup");
    icone->OnShow = Noter("show");
    icone->OnHide = Noter("hide");
    icone->OnMinimize = Noter("minimize");
    icone->OnCycleIcons = Noter("cycle");
    icone->OnBalloonShow = Noter("balloonshow");
    icone->OnBalloonTimeout = Noter("balloontimeout");
    icone->OnBalloonClick = Noter("balloonclick");
    icone->OnMouseMove = [this](TComponent*, TShiftState, int x, int y) {
      journal.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    icone->OnMouseDown = [this](TComponent*, TMouseButton b, TShiftState s, int, int) { Bouton("down", b, s); };
    icone->OnMouseUp = [this](TComponent*, TMouseButton b, TShiftState s, int, int) { Bouton("up", b, s); };
  }
  ~TrayIcon() override { delete forme; }

  // Each handler also checks that the event came from the icon itself.
  TNotifyEvent Noter(const std::string& quoi) {
    return [this, quoi](TComponent* sender) {
      EXPECT_EQ(sender, icone);
      journal.push_back(quoi);
    };
  }
  void Bouton(const std::string& quoi, TMouseButton b, TShiftState s) {
    // The letter comes from the button, and the shift state must contain that button's own flag.
    const char* nom = b == mbLeft ? "L" : b == mbRight ? "R" : "M";
    TShiftState attendu = b == mbLeft ? ssLeft : b == mbRight ? ssRight : ssMiddle;
    EXPECT_TRUE(s & attendu) << quoi << nom;
    journal.push_back(quoi + nom);
  }
  // Entries are keyed by window handle and icon ID, so this returns null once the icon is removed
  // or its ID changes.
  const TShellIconEntry* Entree() const { return zone.Entry(icone->Handle(), unsigned(icone->IconID())); }
  void Notifier(UINT message) { EXPECT_TRUE(zone.Notify(icone->Handle(), unsigned(icone->IconID()), message)); }

  TFakeShellIcon zone;
  TForm* forme;
  TdskTrayIcon* icone;
  std::vector<std::string> journal;
  using Journal = std::vector<std::string>;
};

}  // namespace

TEST_F(TrayIcon, AddsModifiesAndRemovesItsEntry) {
  EXPECT_FALSE(icone->Visible());
  icone->SetIcon(Carre(clRed));
  icone->SetHint("Kalder");
  // Setting the icon and hint adds nothing until the icon is made visible.
  EXPECT_EQ(zone.Count(), 0);

  icone->SetVisible(true);
  ASSERT_NE(Entree(), nullptr);
  EXPECT_EQ(Entree()->Tip, "Kalder");
  EXPECT_EQ(Entree()->CallbackMessage, 1235u);
  EXPECT_EQ(Entree()->Icon.Pixel(0, 0), clRed);
  // Showing an icon that is already visible adds nothing and logs no second "show".
  icone->SetVisible(true);  // no second entry, no second OnShow
  EXPECT_EQ(zone.AddCount(), 1);

  icone->SetHint("Kalder - connecté");
  icone->SetIcon(Carre(clBlue));
  EXPECT_EQ(Entree()->Tip, "Kalder - connecté");
  EXPECT_EQ(Entree()->Icon.Pixel(0, 0), clBlue);
  // With ShowHint off the tip is empty; turning it back on makes the hint show again.
  icone->SetShowHint(false);
  EXPECT_EQ(Entree()->Tip, "");
  icone->SetShowHint(true);
  // The é takes two bytes, so the hint is 128 bytes long; a cut at 127 would split it, so the
  // whole é is dropped and 126 bytes remain.
  icone->SetHint(std::string(126, 'a') + "é");  // the tip holds 127 bytes: no half character
  EXPECT_EQ(Entree()->Tip, std::string(126, 'a'));

  // The entry moves to ID 7 without a hide/show pair in the journal.
  icone->SetIconID(7);  // moves the entry, fires nothing
  EXPECT_EQ(zone.Count(), 1);
  EXPECT_NE(zone.Entry(icone->Handle(), 7), nullptr);

  // The owner is shown first, so the journal below holds only "show" and "hide".
  forme->Show();
  icone->SetVisible(false);
  EXPECT_EQ(zone.Count(), 0);
  EXPECT_EQ(journal, (Journal{"show", "hide"}));
}

TEST_F(TrayIcon, HidingTheIconOnPurposeShowsAHiddenOwner) {
  icone->SetVisible(true);
  icone->SetVisible(false);
  // Hiding the icon shows an owner that was hidden, so the owner cannot be left with no way back.
  EXPECT_TRUE(forme->Visible());
}

TEST_F(TrayIcon, ShellRestartAddsTheIconAgainWithoutShowingTheOwner) {
  icone->MinimizeToTray = true;
  Application->SetMainForm(forme);
  icone->SetHint("Kalder");
  icone->SetVisible(true);
  journal.clear();

  // The area loses its entries and asks for them again; the icon adds its entry back with the same
  // tip and logs nothing.
  zone.RestartShell();
  ASSERT_NE(Entree(), nullptr);
  EXPECT_EQ(Entree()->Tip, "Kalder");
  EXPECT_FALSE(forme->Visible());
  EXPECT_TRUE(journal.empty());

  // A hidden icon stays out.
  icone->SetVisible(false);
  // Hiding the icon showed the owner, so it is hidden again to keep the setup of the first
  // restart.
  forme->Hide();
  zone.RestartShell();
  EXPECT_EQ(zone.Count(), 0);
  Application->SetMainForm(nullptr);
}

TEST_F(TrayIcon, FreeingTheIconRemovesItWithoutShowingTheOwner) {
  icone->MinimizeToTray = true;
  Application->SetMainForm(forme);
  icone->SetVisible(true);
  journal.clear();
  // Even with MinimizeToTray on and the form as main form, freeing the icon removes its entry and
  // leaves the owner hidden.
  delete icone;
  EXPECT_EQ(zone.Count(), 0);
  EXPECT_FALSE(forme->Visible());
  EXPECT_TRUE(journal.empty());
  Application->SetMainForm(nullptr);
}

TEST_F(TrayIcon, MouseAndBalloonNotificationsReachTheirHandlers) {
  auto* menu = new TPopupMenu(forme);
  auto* item = new TMenuItem(menu);
  item->SetCaption("Montre");
  menu->Items()->Add(item);
  bool menuOuvert = false;
  menu->OnPopup = [&](TComponent*) { menuOuvert = true; };
  struct Cas {
    const char* nom;
    bool avecMenu, parGauche, actif;
    std::vector<UINT> messages;
    Journal attendu;
  };
  // Columns: case name, menu assigned, PopupByLeft, Enabled, messages sent, expected journal; a
  // click needs its down, and a right button up alone opens the menu.
  const Cas table[] = {
      {"left click, no menu", true, false, true, {WM_LBUTTONDOWN, WM_LBUTTONUP}, {"downL", "upL", "click"}},
      {"left release alone is no click", true, false, true, {WM_LBUTTONUP}, {"upL"}},
      {"left click opens the menu by left", true, true, true, {WM_LBUTTONDOWN, WM_LBUTTONUP},
       {"downL", "upL", "click", "popup"}},
      {"right click opens the menu", true, false, true, {WM_RBUTTONDOWN, WM_RBUTTONUP}, {"downR", "upR", "popup"}},
      {"right release alone opens it too", true, false, true, {WM_RBUTTONUP}, {"upR", "popup"}},
      {"right click without menu", false, false, true, {WM_RBUTTONUP}, {"upR"}},
      {"middle button", true, false, true, {WM_MBUTTONDOWN, WM_MBUTTONUP}, {"downM", "upM"}},
      {"double click", true, false, true, {WM_LBUTTONDBLCLK}, {"dblclick"}},
      {"double click without menu", false, false, true, {WM_LBUTTONDBLCLK}, {"dblclick"}},
      {"move", true, false, true, {WM_MOUSEMOVE}, {"move 100,200"}},
      {"balloons", true, false, true, {NIN_BALLOONSHOW, NIN_BALLOONTIMEOUT, NIN_BALLOONUSERCLICK},
       {"balloonshow", "balloontimeout", "balloonclick"}},
      {"disabled: nothing", true, true, false,
       {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP, NIN_BALLOONSHOW}, {}},
  };
  // The icon is shown only once; the journal is cleared before each case, so "show" is never part
  // of an expected list.
  icone->SetVisible(true);
  for (const Cas& c : table) {
    SCOPED_TRACE(c.nom);
    icone->SetPopupMenu(c.avecMenu ? menu : nullptr);
    icone->PopupByLeft = c.parGauche;
    icone->SetEnabled(c.actif);
    journal.clear();
    menuOuvert = false;
    // Clearing PopupComponent lets the check below show whether this case is the one that opened
    // the menu.
    menu->PopupComponent = nullptr;
    for (UINT m : c.messages) Notifier(m);
    EXPECT_EQ(journal, c.attendu);
    // The menu should have opened exactly when the expected journal contains "popup".
    bool popup = std::find(c.attendu.begin(), c.attendu.end(), "popup") != c.attendu.end();
    EXPECT_EQ(menuOuvert, popup);
    EXPECT_EQ(menu->PopupComponent, popup ? icone : nullptr);
  }
  EXPECT_FALSE(forme->Visible());  // clicks never show the hidden owner
}

TEST_F(TrayIcon, MenuFreedBeforeTheIconIsForgotten) {
  auto* menu = new TPopupMenu(forme);
  icone->SetPopupMenu(menu);
  // The icon must drop its reference to the freed menu, so the right button up below logs no
  // "popup".
  delete menu;
  EXPECT_EQ(icone->PopupMenu(), nullptr);
  icone->SetVisible(true);
  Notifier(WM_RBUTTONUP);
  // "show" is still in the journal because it was not cleared after SetVisible.
  EXPECT_EQ(journal, (Journal{"show", "upR"}));
}

TEST_F(TrayIcon, CyclesThroughItsImageList) {
  TFakeClock horloge;
  TImageList images(forme);
  for (TColor c : {clRed, clLime, clBlue}) images.Add(Carre(c));
  icone->SetVisible(true);
  journal.clear();

  // Without an image list, each 200 ms tick fires only OnCycleIcons.
  icone->SetCycleIcons(true);  // no list yet: only the event
  horloge.Advance(200);
  EXPECT_EQ(journal, (Journal{"cycle"}));

  icone->SetImageList(&images);
  // Giving the list shows its first image at once.
  EXPECT_EQ(Entree()->Icon.Pixel(0, 0), clRed);
  std::vector<TColor> vues;
  for (int i = 0; i < 4; ++i) {
    horloge.Advance(200);
    vues.push_back(Entree()->Icon.Pixel(0, 0));
  }
  // Each tick moves to the next image and wraps after the last: red, then lime, blue, red and lime
  // again.
  EXPECT_EQ(vues, (std::vector<TColor>{clLime, clBlue, clRed, clLime}));

  icone->SetCycleIcons(false);
  journal.clear();
  horloge.Advance(1000);
  EXPECT_TRUE(journal.empty());
  // The list is a local, so the icon is detached from it before it goes out of scope.
  icone->SetImageList(nullptr);
}

TEST_F(TrayIcon, BalloonOnlyOnSystemsThatHaveThem) {
  icone->SetVisible(true);
  icone->InfoTitle = "Kalder";
  icone->InfoText = "Appel terminé";
  icone->InfoType = tiiWarning;
  icone->InfoTimeout = 5000;
  icone->ShowBalloon();
  ASSERT_EQ(zone.BalloonCount(), 1);
  EXPECT_EQ(zone.LastBalloon().Title, "Kalder");
  EXPECT_EQ(zone.LastBalloon().Text, "Appel terminé");
  // tiiWarning reaches the area as sbiWarning, and the timeout is passed in milliseconds.
  EXPECT_EQ(zone.LastBalloon().IconKind, sbiWarning);
  EXPECT_EQ(zone.LastBalloon().TimeoutMs, 5000);

  // On a system reported as Windows 98 no balloon is sent, so the count stays at 1; the kind is
  // reset afterwards.
  dskSetWindowsKind(dwkWin98);
  icone->ShowBalloon();
  dskSetWindowsKind(dwkUnknown);
  EXPECT_EQ(zone.BalloonCount(), 1);
}

TEST_F(TrayIcon, MinimizeToTrayHidesAndDoubleClickBringsBack) {
  Application->SetMainForm(forme);
  forme->Show();
  TMessage minimise{WM_SIZE, SIZE_MINIMIZED, 0, 0};
  // A minimize message with MinimizeToTray off leaves the form shown and adds no icon.
  icone->AppWndProc(minimise);  // MinimizeToTray off: nothing
  EXPECT_TRUE(forme->Visible());
  EXPECT_FALSE(icone->Visible());

  icone->MinimizeToTray = true;
  // With MinimizeToTray on, minimizing hides the form and shows the icon, firing "show" and then
  // "minimize".
  icone->AppWndProc(minimise);
  EXPECT_FALSE(forme->Visible());
  EXPECT_NE(Entree(), nullptr);
  EXPECT_EQ(journal, (Journal{"show", "minimize"}));

  // Each double click toggles the owner, showing it and then hiding it again.
  Notifier(WM_LBUTTONDBLCLK);
  EXPECT_TRUE(forme->Visible());
  Notifier(WM_LBUTTONDBLCLK);
  EXPECT_FALSE(forme->Visible());
  Application->SetMainForm(nullptr);
}

TEST_F(TrayIcon, AFailingNotificationAreaNamesTheIcon) {
  struct Cassee : TFakeShellIcon {
    // Adding the entry throws, which stands for a failing notification area.
    bool Add(const TShellIconEntry&) override { throw Exception("panel gone"); }
  } cassee;
  try {
    icone->SetVisible(true);
    FAIL() << "no exception";
  } catch (const EdskTrayIcon& e) {
    // The error names the component and the operation that failed.
    EXPECT_STREQ(e.what(), "TrayIcon.InsertToTray failed");
  }
  // After the failure the icon is not marked visible.
  EXPECT_FALSE(icone->Visible());
}

TEST(DesktopSupport, WindowsKindFromWhatTheSystemReports) {
  struct Cas {
    TdskPlatform plateforme;
    int majeur, mineur;
    const char* pack;
    TdskWindowsKind attendu;
  };
  // For example, Win9x 4.10 with pack "A" is 98 SE and without it 98; NT 6.1 is not in the list
  // and gives dwkUnknown.
  const Cas table[] = {
      {dpWin9x, 4, 0, "B", dwkWin95OSR2}, {dpWin9x, 4, 0, "", dwkWin95},    {dpWin9x, 4, 10, "A", dwkWin98SE},
      {dpWin9x, 4, 10, "", dwkWin98},     {dpWin9x, 4, 90, "", dwkWinMe},   {dpNT, 3, 51, "", dwkNT3},
      {dpNT, 4, 0, "", dwkNT4},           {dpNT, 5, 0, "", dwkWin2000},     {dpNT, 5, 1, "", dwkWinXP},
      {dpNT, 5, 2, "", dwkServer2003},    {dpNT, 6, 1, "", dwkUnknown},     {dpOther, 0, 0, "", dwkUnknown},
  };
  for (const Cas& c : table)
    EXPECT_EQ(dskWindowsKindOf(c.plateforme, c.majeur, c.mineur, c.pack), c.attendu)
        << c.plateforme << " " << c.majeur << "." << c.mineur << c.pack;
  // This system is none of them: the newest.
  EXPECT_EQ(dskWindowsKind(), dwkUnknown);
  EXPECT_TRUE(dskIsWin2000OrLater());
  EXPECT_TRUE(dskIsWinXPOrLater());
  // The kind can be forced; it is set back to dwkUnknown so that later tests see the real system.
  dskSetWindowsKind(dwkWin98SE);
  EXPECT_TRUE(dskIsWin98OrLater());
  EXPECT_FALSE(dskIsWin2000OrLater());
  EXPECT_TRUE(dskIsWin9x());
  dskSetWindowsKind(dwkUnknown);
}

TEST(DesktopSupport, TrayIconIsRegisteredForFormFiles) {
  TFakeShellIcon zone;
  dskRegisterComponents();
  // Registering a second time is accepted.
  dskRegisterComponents();
  TForm forme(nullptr);
  auto* menu = new TPopupMenu(&forme);
  menu->SetName("TrayMenu");
  TComponent* c = CreateComponent("TdskTrayIcon", &forme);
  auto* icone = dynamic_cast<TdskTrayIcon*>(c);
  ASSERT_NE(icone, nullptr);
  EXPECT_EQ(SetComponentProperty(icone, "Hint", TFormValue::String("Kalder")), psSet);
  // The menu is found by its name among the form's components.
  EXPECT_EQ(SetComponentProperty(icone, "PopupMenu", TFormValue::Ident("TrayMenu")), psSet);
  EXPECT_EQ(SetComponentProperty(icone, "InfoType", TFormValue::Ident("tiiError")), psSet);
  EXPECT_EQ(icone->Hint(), "Kalder");
  EXPECT_EQ(icone->PopupMenu(), menu);
  EXPECT_EQ(icone->InfoType, tiiError);
}

// Runs with the real backend and no notification area; none of the calls may throw, and Modify
// reports failure.
TEST(DesktopSupport, WithoutANotificationAreaTheIconIsHarmless) {
  // Qt's backend on the headless platform: there is no tray to add to.
  TForm forme(nullptr);
  auto* icone = new TdskTrayIcon(&forme);
  icone->SetHint("Kalder");
  icone->SetVisible(true);
  icone->SetHint("Kalder - connecté");
  icone->ShowBalloon();
  int x = 0, y = 0;
  ShellIconBackend().CursorPos(x, y);
  EXPECT_FALSE(ShellIconBackend().Modify({icone->Handle(), 0, 1235, {}, ""}));
  delete icone;
}
