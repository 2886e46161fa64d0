/*
 * Tests that save a form's place and state under one registry key and load them into another form,
 * and that a message box asked for over a window reaches the installed hook with every argument.
 * The state is written on each save, but the bounds are written only while the window is normal,
 * so a maximised window reopens maximised over its last normal place. On loading, sizeable forms
 * take back the saved size, while dialog and single-border forms take only the position. A missing
 * key leaves the form as it was.
 */
#include "ui/Placement.h"

#include <gtest/gtest.h>

#include "platform/forms/Forms.h"
#include "platform/win/Registry.h"

namespace {
// Every FormPosition test reads and writes this one key.
const char kCle[] = "Software\\Brenmar\\Kalder\\FGrille";
}  // namespace

TEST(FormPosition, ANormalWindowComesBackWhereItWasLeft) {
  struct Cas {
    TFormBorderStyle bordure;
    TRect attendu;  // once loaded into a 320 x 240 window at 0, 0
  };
  // Saved as 40, 50, 600 x 400: only the sizeable form takes the 600 x 400, and the other two move
  // to 40, 50 but keep their designed 320 x 240.
  const Cas cas[] = {
      {bsSizeable, Bounds(40, 50, 600, 400)},
      {bsDialog, Bounds(40, 50, 320, 240)},  // a fixed size stays as designed
      {bsSingle, Bounds(40, 50, 320, 240)},
  };
  {
    TForm quittee(nullptr);
    quittee.SetBounds(40, 50, 600, 400);
    SaveFormPosition(&quittee, kCle);
  }
  TRegistry registre;
  // A failed open stops the test here, before the loop reads values that were never written.
  ASSERT_TRUE(registre.OpenKeyReadOnly(kCle));
  EXPECT_EQ(registre.ReadInteger("WindowState"), int(wsNormal));
  for (const Cas& c : cas) {
    TForm rouverte(nullptr);
    rouverte.SetBorderStyle(c.bordure);
    LoadFormPosition(&rouverte, kCle);
    EXPECT_EQ(rouverte.BoundsRect(), c.attendu) << c.bordure;
    EXPECT_EQ(rouverte.WindowState(), wsNormal);
  }
}

TEST(FormPosition, AMaximisedWindowKeepsOnlyItsState) {
  TForm quittee(nullptr);
  quittee.SetBounds(40, 50, 600, 400);
  SaveFormPosition(&quittee, kCle);  // the place it had when normal
  quittee.SetBounds(0, 0, 1000, 800);
  quittee.SetWindowState(wsMaximized);
  SaveFormPosition(&quittee, kCle);

  TRegistry registre;
  ASSERT_TRUE(registre.OpenKeyReadOnly(kCle));
  EXPECT_EQ(registre.ReadInteger("WindowState"), int(wsMaximized));
  EXPECT_EQ(registre.ReadInteger("Width"), 600);

  TForm rouverte(nullptr);
  LoadFormPosition(&rouverte, kCle);
  EXPECT_EQ(rouverte.WindowState(), wsMaximized);
  EXPECT_EQ(rouverte.BoundsRect(), Bounds(40, 50, 600, 400));
}

TEST(FormPosition, AWindowFirstSavedMaximisedKeepsItsPlace) {
  {
    TForm quittee(nullptr);
    quittee.SetWindowState(wsMaximized);
    SaveFormPosition(&quittee, kCle);
  }
  TRegistry registre;
  ASSERT_TRUE(registre.OpenKeyReadOnly(kCle));
  // The window was never normal, so no place was written; loading then keeps the form's own 10,
  // 20, 300 x 200.
  EXPECT_FALSE(registre.ValueExists("Left"));

  TForm rouverte(nullptr);
  rouverte.SetBounds(10, 20, 300, 200);
  LoadFormPosition(&rouverte, kCle);
  EXPECT_EQ(rouverte.WindowState(), wsMaximized);
  EXPECT_EQ(rouverte.BoundsRect(), Bounds(10, 20, 300, 200));
}

TEST(FormPosition, AMissingKeyChangesNothingAndIsNotMade) {
  TForm forme(nullptr);
  forme.SetBounds(10, 20, 300, 200);
  LoadFormPosition(&forme, kCle);
  EXPECT_EQ(forme.BoundsRect(), Bounds(10, 20, 300, 200));
  EXPECT_EQ(forme.WindowState(), wsNormal);
  // A fresh TRegistry checks that loading did not create the key while looking for it.
  EXPECT_FALSE(TRegistry().KeyExists(kCle));
}

TEST(CenteredMessageDlg, AsksTheBoxOverTheWindowAndGivesTheAnswer) {
  TForm fenetre(nullptr);
  TMessageBoxRequest demande;
  // The hook stands in for the real box: it records the request and answers mrNo, and the earlier
  // hook is put back before the expectations run.
  auto precedent = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
    demande = r;
    return mrNo;
  });
  TModalResult resultat = CenteredMessageDlg("Quitter ?", mtConfirmation, mbYes | mbNo, &fenetre, 42);
  SetMessageBoxHook(precedent);

  EXPECT_EQ(resultat, mrNo);
  EXPECT_EQ(demande.Text, "Quitter ?");
  EXPECT_EQ(demande.Type, mtConfirmation);
  EXPECT_EQ(demande.Buttons, mbYes | mbNo);
  EXPECT_EQ(demande.HelpContext, 42);
  EXPECT_EQ(demande.Over, &fenetre);
}
