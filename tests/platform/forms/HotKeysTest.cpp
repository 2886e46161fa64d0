// Hot keys: the key is the program's in any of its windows, before the
// control that has the keyboard, and reaches the window that asked for it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/forms/Forms.h"
#include "platform/forms/HotKeys.h"
#include "platform/forms/StdCtrls.h"
#include "tests/support/EventLoop.h"
#include "tests/support/UserInput.h"

namespace {

class HotKeys : public testing::Test {
protected:
  HotKeys() {
    receiver = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == WM_HOTKEY) received.push_back(m);
    });
    edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->OnKeyDown = [this](TComponent*, uint16_t&, TShiftState) { ++keysSeenByEdit; };
    form.Show();
  }
  ~HotKeys() override {
    UnregisterHotKey(receiver, 7);
    DeallocateHWnd(receiver);
  }

  TForm form{nullptr};
  TEdit* edit;
  HWND receiver;
  std::vector<TMessage> received;
  int keysSeenByEdit = 0;
};

TEST_F(HotKeys, TheKeyGoesToTheWindowThatAskedNotToTheControl) {
  ASSERT_TRUE(RegisterHotKey(receiver, 7, MOD_CONTROL, VK_TAB));
  UserPressKey(edit, VK_TAB, ssCtrl);
  ASSERT_TRUE(ProcessEventsUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received[0].WParam, WPARAM(7));
  EXPECT_EQ(received[0].LParam, LPARAM(MOD_CONTROL | VK_TAB << 16));
  EXPECT_EQ(keysSeenByEdit, 0);

  // Other keys, and the same key with other modifiers, stay the control's.
  UserPressKey(edit, VK_TAB, ssCtrl | ssShift);
  UserPressKey(edit, VK_HOME, ssCtrl);
  EXPECT_EQ(keysSeenByEdit, 2);

  EXPECT_TRUE(UnregisterHotKey(receiver, 7));
  UserPressKey(edit, VK_TAB, ssCtrl);
  EXPECT_EQ(keysSeenByEdit, 3);
  EXPECT_FALSE(UnregisterHotKey(receiver, 7));
  Application->ProcessMessages();
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(HotKeys, AKeyOrAnIdentifierTakenAlreadyIsRefused) {
  ASSERT_TRUE(RegisterHotKey(receiver, 7, MOD_CONTROL, VK_TAB));
  HWND other = AllocateHWnd([](TMessage&) {});
  EXPECT_FALSE(RegisterHotKey(other, 1, MOD_CONTROL, VK_TAB));
  EXPECT_FALSE(RegisterHotKey(receiver, 7, MOD_ALT, VK_HOME));
  EXPECT_TRUE(RegisterHotKey(other, 7, MOD_ALT, VK_HOME));
  EXPECT_TRUE(UnregisterHotKey(other, 7));
  DeallocateHWnd(other);
}

}  // namespace
