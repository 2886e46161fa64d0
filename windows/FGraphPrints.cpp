/*
 * Copies the curve window's chart into this form's own chart, which is fixed at 1024 x 768 pixels,
 * and then prints that copy on a landscape page or writes it to a bitmap file. Both paths run
 * CopierGraphe first. They then process pending messages so the copy is laid out at the form's
 * size before anything draws it.
 */
#include "windows/FGraphPrints.h"

#include "platform/chart/Chart.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/Printers.h"
#include "windows/Impressions.h"

TFGraphPrint::TFGraphPrint(TComponent* owner) : TForm(owner) {
  RegisterChartClasses();
  LoadFormFromResource("FGraphPrint.dfm", this);
  Chart = FormComponent<TChart>(this, "Chart");
  SetClientWidth(1024);
  SetClientHeight(768);
}

void TFGraphPrint::CopierGraphe(TChart* source) {
  // Curves left by an earlier copy are freed, so repeated calls do not pile curves up.
  Chart->FreeAllSeries();
  for (int i = 0; i < source->SeriesCount(); ++i) {
    TFastLineSeries* s = source->Series(i);
    auto* copie = new TFastLineSeries(this);
    copie->XSorted = s->XSorted;
    copie->SetXMultiplier(s->XMultiplier());
    copie->SetYMultiplier(s->YMultiplier());
    copie->AssignValues(*s);
    copie->SetSeriesColor(s->SeriesColor());
    copie->SetLineWidth(s->LineWidth());
    copie->SetActive(s->Active());
    copie->SetTitle(s->Title());
    Chart->AddSeries(copie);
  }
  Chart->SetTitleText(source->TitleText());
  auto copier = [](const TChartAxis& de, TChartAxis& vers) {
    vers.SetTitle(de.Title());
    vers.SetMinMax(de.Minimum(), de.Maximum());
    vers.SetIncrement(de.Increment());
  };
  copier(source->LeftAxis(), Chart->LeftAxis());
  copier(source->BottomAxis(), Chart->BottomAxis());
  Chart->Refresh();
}

bool TFGraphPrint::Imprimer(TChart* source) {
  CopierGraphe(source);
  // Lets the copied chart repaint at the form's size before the printer or the bitmap reads it.
  Application->ProcessMessages();
  TPrinter* imprimante = Printer();
  // The user's orientation and copy count are kept and put back after the print call returns,
  // whatever its result.
  TPrinterOrientation orientation = imprimante->Orientation;
  int copies = imprimante->Copies;
  imprimante->Orientation = poLandscape;
  imprimante->Copies = 1;
  bool ok = ::Imprimer(*imprimante, [&] {
    TWaitCursor attente;  // after the printer's dialog, while the page is drawn
    // Rect takes the last pixel as its right and bottom edge: a page 1000 dots wide gives 0 to
    // 999.
    Chart->PrintRect(imprimante->Canvas(), Rect(0, 0, imprimante->PageWidth() - 1, imprimante->PageHeight() - 1));
  });
  imprimante->Orientation = orientation;
  imprimante->Copies = copies;
  return ok;
}

void TFGraphPrint::EnregistrerImage(TChart* source, const std::string& fichier) {
  CopierGraphe(source);
  Application->ProcessMessages();
  Chart->SaveToBitmapFile(fichier);
}
