/*
 * Each helper sends Qt events straight to the widget behind a control with sendEvent, so they are
 * handled before it returns. Keys go to a focused or editing part of the widget, and mouse events
 * carry both local and global positions. ShowAndActivate and UserFocus instead run the event loop
 * until their condition holds.
 */
#include "UserInput.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QMouseEvent>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QWidget>
#include <utility>

#include "EventLoop.h"
#include "platform/forms/Forms.h"

namespace {

// The order is the combo box's line edit, then a focused descendant, then the first line edit
// inside, then the widget itself; an editable combo therefore gets keys in its edit even when
// focus is elsewhere.
QWidget* KeyTarget(TWinControl* control) {
  QWidget* w = control->Widget();
  if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
    return combo->lineEdit();
  if (QWidget* focus = QApplication::focusWidget(); focus && w->isAncestorOf(focus)) return focus;
  if (auto* edit = w->findChild<QLineEdit*>()) return edit;
  return w;
}

}  // namespace

// A virtual key missing from the table is sent as key 0.
void UserPressKey(TWinControl* control, uint16_t virtualKey, TShiftState shift) {
  static const std::pair<uint16_t, int> keys[] = {
      {VK_RETURN, Qt::Key_Return}, {VK_HOME, Qt::Key_Home}, {VK_END, Qt::Key_End},
      {VK_UP, Qt::Key_Up},         {VK_DOWN, Qt::Key_Down}, {VK_ESCAPE, Qt::Key_Escape},
      {VK_TAB, Qt::Key_Tab}};
  int key = 0;
  for (auto [vk, qt] : keys)
    if (vk == virtualKey) key = qt;
  Qt::KeyboardModifiers modifiers;
  if (shift & ssShift) modifiers |= Qt::ShiftModifier;
  if (shift & ssAlt) modifiers |= Qt::AltModifier;
  if (shift & ssCtrl) modifiers |= Qt::ControlModifier;
  // The focused part of the control, else the control itself.
  QWidget* target = control->Widget();
  // Unlike KeyTarget, there is no fallback to a line edit inside the control.
  if (QWidget* focus = QApplication::focusWidget(); focus && target->isAncestorOf(focus)) target = focus;
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QCoreApplication::sendEvent(target, &release);
}

// End and then Shift+Home selects from the end back to the start.
void UserSelectAll(TWinControl* control) {
  UserPressKey(control, VK_END, 0);
  UserPressKey(control, VK_HOME, ssShift);
}

// The style is asked for the button's rectangle with options built like the box's own. Both steps
// are enabled, so a box at its limit still yields a rectangle; the click goes to its centre.
void UserClickArrow(TWinControl* spinEdit, bool up) {
  auto* box = qobject_cast<QAbstractSpinBox*>(spinEdit->Widget());
  // Where the box's style draws the button.
  QStyleOptionSpinBox option;
  option.initFrom(box);
  option.frame = box->hasFrame();
  option.buttonSymbols = box->buttonSymbols();
  option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                       QStyle::SC_SpinBoxDown;
  option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
  QRect button = box->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                              up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, box);
  QPointF local = button.center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    bool down = type == QEvent::MouseButtonPress;
    QMouseEvent e(type, local, box->mapToGlobal(local), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(box, &e);
  }
}

// Press, release, double-click, release follows the order Qt gives a real double click; only the
// two releases carry no held button.
void UserDoubleClick(TControl* control, int x, int y) {
  QWidget* w = control->Widget();
  QPointF local(x, y);
  QPointF global = w->mapToGlobal(local);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent e(type, local, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
}

// A widget that is not a QAbstractButton gets nothing. QAbstractButton::click emits clicked and
// toggles a checkable button.
void UserClick(TControl* control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control->Widget())) button->click();
}

void UserDrag(TControl* control, int x1, int y1, int x2, int y2, bool shift,
              const std::function<void()>& whileHeld) {
  QWidget* w = control->Widget();
  // A scrolling view takes the mouse in its viewport.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) w = area->viewport();
  Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
  auto send = [&](QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
    QPointF local(x, y);
    QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
  };
  send(QEvent::MouseButtonPress, x1, y1, Qt::LeftButton);
  // A single move at the midpoint lets handlers see motion between the ends; the division
  // truncates, so x from 0 to 5 passes through 2.
  send(QEvent::MouseMove, (x1 + x2) / 2, (y1 + y2) / 2, Qt::LeftButton);
  send(QEvent::MouseMove, x2, y2, Qt::LeftButton);
  if (whileHeld) whileHeld();
  send(QEvent::MouseButtonRelease, x2, y2, Qt::NoButton);
}

// The key code is the character's upper-case Unicode, the way Qt numbers letter keys: 'a' sends
// Qt::Key_A with the text "a". Backspace carries no text, so it inserts nothing.
void UserType(TWinControl* control, const std::string& keys) {
  QWidget* target = KeyTarget(control);
  for (char c : keys) {
    int key = QChar(c).toUpper().unicode();
    if (c == '\r') key = Qt::Key_Return;
    if (c == '\x1b') key = Qt::Key_Escape;
    if (c == '\b') key = Qt::Key_Backspace;
    QString text = c == '\b' ? QString() : QString(QChar(c));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
  }
}

// setCurrentIndex alone does not emit activated, which Qt keeps for choices made by the user, so
// it is emitted here.
void UserChoose(TWinControl* comboBox, int index) {
  auto* combo = qobject_cast<QComboBox*>(comboBox->Widget());
  combo->setCurrentIndex(index);
  Q_EMIT combo->activated(index);
}

// The page changes without any click on the tab bar.
void UserSelectTab(TWinControl* pageControl, int index) {
  qobject_cast<QTabWidget*>(pageControl->Widget())->setCurrentIndex(index);
}

// The result is what ProcessEventsUntil returns, whether or not the window became active.
bool ShowAndActivate(TForm* form) {
  form->Show();
  form->Widget()->activateWindow();
  return ProcessEventsUntil([&] { return form->Widget()->isActiveWindow(); });
}

// The result is what ProcessEventsUntil returns, whether or not the focus arrived.
bool UserFocus(TWinControl* control) {
  control->SetFocus();
  return ProcessEventsUntil([&] { return control->Focused(); });
}
