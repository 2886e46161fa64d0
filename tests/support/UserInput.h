#pragma once
// What a user does to a form's controls, done through their widgets, for
// tests of the forms layer: the events then arrive the way a real click or
// key would bring them.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/Controls.h"

class TForm;

// A mouse click on a button, check box or radio button.
void UserClick(TControl* control);
// A drag of the left mouse button across the control, from (x1, y1) to
// (x2, y2) in its client coordinates, Shift held or not; `whileHeld` runs
// when the mouse has reached (x2, y2), before the button is released.
void UserDrag(TControl* control, int x1, int y1, int x2, int y2, bool shift,
              const std::function<void()>& whileHeld = {});
// Keys typed into the control's widget (the focused part of it), one
// key press per character; '\r' is Enter, '\x1b' Escape.
void UserType(TWinControl* control, const std::string& keys);
// A key that types nothing (VK_HOME, VK_RETURN with ssAlt...) pressed on
// the control's widget.
void UserPressKey(TWinControl* control, uint16_t virtualKey, TShiftState shift);
// A mouse click on a spin edit's up or down arrow button.
void UserClickArrow(TWinControl* spinEdit, bool up);
// The whole text of an edit or a spin edit selected from the keyboard
// (End, then Shift+Home), as before typing a new value over it.
void UserSelectAll(TWinControl* control);
// A double click of the left button at a client point of the control.
void UserDoubleClick(TControl* control, int x, int y);
// The user picks the item at index in a combo box's list.
void UserChoose(TWinControl* comboBox, int index);
// The user clicks the tab at index of a page control.
void UserSelectTab(TWinControl* pageControl, int index);
// Shows the form and waits until its window is the active one.
bool ShowAndActivate(TForm* form);
// Gives the control the keyboard focus and waits until it has it.
bool UserFocus(TWinControl* control);
