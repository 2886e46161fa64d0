// A device window built from the forms layer, to look at: run it under
// scripts/screenshot to see how the controls come out.
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"

namespace {

// Builds the whole window in its constructor: a three-entry menu bar, a two-panel status bar, and
// a page control whose first tab holds every other control. Nothing is read from a form file, so
// all positions below are fixed numbers.
class TFDemo : public TForm {
public:
  explicit TFDemo(TComponent* owner) : TForm(owner) {
    SetCaption("Kalder - Variateur 1 (demo)");
    SetPosition(poScreenCenter);
    // The size is given for the client area, so the menu bar and frame come on top of 440 by 300.
    SetClientWidth(440);
    SetClientHeight(300);

    auto* menu = new TMainMenu(this);
    // Each top entry gets its own submenu item, so the same caption and the Alt+X shortcut appear
    // three times, once under each entry.
    for (const char* caption : {"&Fichier", "&Outils", "&Aide"}) {
      auto* item = new TMenuItem(this);
      item->SetCaption(caption);
      menu->Items()->Add(item);
      auto* sub = new TMenuItem(this);
      sub->SetCaption("&Quitter Kalder");
      sub->SetShortCut(TextToShortCut("Alt+X"));
      item->Add(sub);
    }
    SetMenu(menu);

    auto* status = new TStatusBar(this);
    status->SetParent(this);
    status->AddPanel()->Width = 40;
    status->AddPanel()->Style = psOwnerDraw;
    // The handler ignores the panel it is passed and paints whatever rectangle it gets red. The
    // brush is made clear before TextOut so the text is drawn over the red fill without a
    // background of its own.
    status->OnDrawPanel = [](TStatusBar* bar, TStatusPanel* panel, const TRect& r) {
      bar->Canvas().Brush.Color = clRed;
      bar->Canvas().FillRect(r);
      bar->Canvas().Font.SetColor(clWhite);
      bar->Canvas().Font.SetStyle(fsBold);
      bar->Canvas().Brush.Style = bsClear;
      bar->Canvas().TextOut(r.Left + 2, r.Top + 1, "Défaut 3 : Porte ouverte");
    };

    auto* pages = new TPageControl(this);
    pages->SetParent(this);
    // With alClient the pages take what the status bar leaves of the client area. Only the first
    // sheet gets controls; the second stays empty.
    pages->SetAlign(alClient);
    auto* page = new TTabSheet(this);
    page->SetCaption("Paramètres");
    page->SetPageControl(pages);
    auto* other = new TTabSheet(this);
    other->SetCaption("Entrées");
    other->SetPageControl(pages);

    // y is the top of the current row. Labels sit 4 pixels lower so their text lines up with the
    // 22-high value and edit beside them. Rows 27 apart put the three rows at 12, 39 and 66,
    // leaving y at 93 after the loop.
    int y = 12;
    for (const char* name : {"Vitesse nominale", "Accélération", "Décélération"}) {
      auto* label = new TLabel(this);
      label->SetParent(page);
      label->SetCaption(name);
      label->Font().SetColor(clNavy);
      label->SetLeft(10);
      label->SetTop(y + 4);
      auto* value = new TPanel(this);
      value->SetParent(page);
      value->SetBounds(130, y, 70, 22);
      value->SetBevelOuter(bvNone);
      value->SetBorderStyle(bsSingleBorder);
      value->SetColor(clWindow);
      value->SetAlignment(taRightJustify);
      value->SetCaption("1250");
      auto* edit = new TEdit(this);
      edit->SetParent(page);
      edit->SetBounds(210, y, 70, 22);
      edit->SetText(" 42");
      y += 27;
    }
    // The check box and lamp rows start at 97 and 98. The following y += 30 moves the combo box
    // and spin edit to 123, and the bevel line to 155.
    auto* check = new TCheckBox(this);
    check->SetParent(page);
    check->SetBounds(10, y + 4, 150, 17);
    check->SetCaption("Porte A active");
    check->Font().SetColor(clRed);
    check->SetChecked(true);
    auto* lamp = new TPanel(this);
    lamp->SetParent(page);
    lamp->SetBounds(180, y + 5, 15, 15);
    lamp->SetBevelOuter(bvNone);
    lamp->SetBorderStyle(bsSingleBorder);
    lamp->SetCaption("X");
    auto* lampLabel = new TLabel(this);
    lampLabel->SetParent(page);
    lampLabel->SetBounds(200, y + 5, 80, 13);
    lampLabel->SetCaption("Frein serré");
    y += 30;
    auto* combo = new TComboBox(this);
    combo->SetParent(page);
    combo->SetStyle(csDropDownList);
    combo->Items().SetText("Arrêt\nMarche\nInspection\n");
    // The index is chosen after the items are set, so "Marche" is the one shown.
    combo->SetItemIndex(1);
    combo->SetBounds(10, y, 150, 22);
    auto* spin = new TSpinEdit(this);
    spin->SetParent(page);
    spin->SetBounds(180, y, 70, 22);
    spin->SetMaxValue(100);
    spin->SetValue(12);
    // These are placed by fixed coordinates in the right-hand column, not by y.
    auto* ok = new TBitBtn(this);
    ok->SetParent(page);
    ok->SetKind(bkOK);
    ok->SetBounds(330, 12, 80, 25);
    auto* shape = new TShape(this);
    shape->SetParent(page);
    shape->SetShape(stCircle);
    shape->Brush().Color = clLime;
    shape->SetBounds(340, 60, 40, 40);
    auto* bevel = new TBevel(this);
    bevel->SetParent(page);
    bevel->Shape = bsTopLine;
    bevel->SetBounds(10, y + 32, 400, 2);
  }
};

}  // namespace

// CreateForm makes the demo window; the value Run returns is the program's exit code.
int main(int argc, char** argv) {
  InitializeApplication(argc, argv);
  Application->Title = "Kalder";
  TFDemo* form;
  CreateForm(form);
  return Application->Run();
}
