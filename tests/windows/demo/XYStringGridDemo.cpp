// A small parameter-like grid to look at: run it under scripts/screenshot
// to see the columns, the margin, the tiled background and an open editor.
// Not a build target yet: it wants an executable in tests/CMakeLists.txt
// linked with kalder_windows, as forms_demo is.
#include "platform/forms/Forms.h"
#include "platform/win/Application.h"
#include "windows/XYStringGrid.h"

int main(int argc, char** argv) {
  InitializeApplication(argc, argv);
  Application->Title = "Kalder";
  TForm* form;
  CreateForm(form);
  form->SetCaption("Kalder - Grille (demo)");
  form->SetClientWidth(420);
  form->SetClientHeight(220);
  auto* grid = new TXYStringGrid(form);
  grid->SetParent(form);
  grid->SetAlign(alClient);
  grid->SetColCount(3);
  grid->SetRowCount(5);
  grid->SetDefaultRowHeight(22);
  grid->SetMarge(4);
  grid->SetOptions(grid->Options() | goEditing);
  const char* captions[] = {"Paramètre", "Valeur", "Unité"};
  int widths[] = {130, 90, 60};
  for (int c = 0; c < 3; ++c) {
    grid->Columns()[c].SetCaption(captions[c]);
    grid->Columns()[c].SetWidth(widths[c]);
  }
  grid->Columns()[1].SetAlignment(taRightJustify);
  grid->Columns()[1].SetColor(clCream);
  grid->Columns()[0].HeaderFont().SetStyle(fsBold);
  const char* rows[][3] = {{"Vitesse nominale", "1.60", "m/s"},
                           {"Temporisation porte", "3", "s"},
                           {"Niveaux", "8", ""},
                           {"Mode", "Normal", ""}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) grid->SetCells(c, r + 1, rows[r][c]);
  TBitmap tile;
  std::vector<TColor> px(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) px[size_t(y * 16 + x)] = (x / 8 + y / 8) % 2 ? clSilver : clWhite;
  tile.SetPixels(16, 16, px);
  grid->Background() = tile;
  auto* combo = new TComboCellEditor(form);
  combo->Items().Add("Normal");
  combo->Items().Add("Inspection");
  auto* edit = new TEditCellEditor(form);
  grid->OnGetEditor = [&](TComponent*, int c, int r) -> TCellEditor* {
    if (c != 1) return nullptr;
    return r == 4 ? static_cast<TCellEditor*>(combo) : edit;
  };
  grid->FocusCell(1, 2);
  form->OnShow = [grid](TComponent*) { grid->ShowEditor(); };
  return Application->Run();
}
