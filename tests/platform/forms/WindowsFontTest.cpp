// The windows were laid out in the Windows interface font: a text sized
// for it fits its control here too.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

namespace {

TEST(WindowsFont, AComboBoxShowsTheItemItWasSizedFor) {
  // The door choice of the lift controller's floor table.
  TForm form(nullptr);
  auto* combo = new TComboBox(&form);
  combo->SetParent(&form);
  combo->SetStyle(csDropDownList);
  combo->SetBounds(44, 2, 114, 21);
  combo->Items().SetText("00=Aucune\n03=Portes A et B\n");
  combo->SetItemIndex(1);
  auto* w = static_cast<QComboBox*>(combo->Widget());
  QStyleOptionComboBox option;
  option.initFrom(w);
  option.rect = w->rect();
  QRect field =
      w->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, w);
  EXPECT_GE(field.width(), QFontMetrics(w->font()).horizontalAdvance(w->currentText()))
      << w->font().family().toStdString();
}

TEST(WindowsFont, AStatusPanelShowsAReadOutOfItsWidth) {
  // The curve window's cursor read-out, in a panel 80 wide.
  TForm form(nullptr);
  auto* bar = new TStatusBar(&form);
  bar->SetParent(&form);
  bar->SetBounds(0, 0, 400, 19);
  bar->AddPanel()->Width = 80;
  bar->AddPanel();
  TBitmap mesure(1, 1);
  mesure.Canvas().Font.Assign(bar->Font());
  // The text starts 2 pixels into the panel.
  EXPECT_GE(bar->PanelRect(0).Width() - 2, mesure.Canvas().TextWidth("-0.0422931 m/s"));
}

}  // namespace
