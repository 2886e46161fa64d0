#include "Printers.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "platform/forms/Dialogs.h"
#include "platform/forms/Peers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"

namespace {

// A PDF file: the platform's PDF engine writes into memory, where no write
// fails, and never tells when a write to the disk does; the pages reach
// the file through the one writer that tells (the file whole or not at
// all, with the system's reason).
struct TPdfOutput {
  explicit TPdfOutput(const std::string& path)
      : path(path), file(path), memory(::memfd_create("kalder-pdf", MFD_CLOEXEC)) {
    if (memory < 0) throw EFileError(RuntimeText(rtFileNotCreated, {path, SystemErrorText(errno)}));
  }
  ~TPdfOutput() { ::close(memory); }
  TPdfOutput(const TPdfOutput&) = delete;
  TPdfOutput& operator=(const TPdfOutput&) = delete;

  // Where the engine writes.
  std::string EngineFileName() const { return "/proc/self/fd/" + std::to_string(memory); }

  std::string path;
  TAtomicFile file;
  int memory;
};

}  // namespace

struct TPrinter::Impl {
  std::unique_ptr<QPrinter> printer;
  std::unique_ptr<QPainter> painter;
  std::unique_ptr<TCanvasBinding> binding;
  std::unique_ptr<TPdfOutput> pdf;  // while a PDF file is printed
};

TPrinter::TPrinter() : impl_(std::make_unique<Impl>()) {}

TPrinter::~TPrinter() {
  if (Printing()) Abort();
}

std::vector<std::string> TPrinter::Printers() const {
  std::vector<std::string> names;
  for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(S(n));
  return names;
}

bool TPrinter::BeginDoc() {
  cancelled_ = false;
  error_.clear();
  if (Printing()) return false;
  std::string pdf = OutputFileName;
  if (pdf.empty() && Printers().empty()) {
    // No printer on this machine: the pages go to a PDF file of the user's
    // choosing, as a print dialog offers.
    TSaveDialog dialog(nullptr);
    dialog.Title = RuntimeText(rtPrintToPdf);
    dialog.Filter = RuntimeText(rtPdfFiles);
    dialog.DefaultExt = "pdf";
    if (!dialog.Execute() || dialog.FileName.empty()) {
      cancelled_ = true;
      return false;
    }
    pdf = dialog.FileName;
  }
  if (!pdf.empty()) {
    try {
      impl_->pdf = std::make_unique<TPdfOutput>(pdf);
    } catch (const EFileError& e) {
      error_ = e.Message();
      return false;
    }
  }
  impl_->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrinter& p = *impl_->printer;
  if (impl_->pdf) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(Q(impl_->pdf->EngineFileName()));
  } else {
    std::vector<std::string> names = Printers();
    if (PrinterIndex >= 0 && PrinterIndex < int(names.size()))
      p.setPrinterName(Q(names[size_t(PrinterIndex)]));
  }
  p.setDocName(Q(Title));
  p.setPageOrientation(Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  p.setCopyCount(std::max(1, Copies));
  impl_->painter = std::make_unique<QPainter>();
  if (!impl_->painter->begin(&p)) {
    impl_->painter.reset();
    impl_->printer.reset();
    impl_->pdf.reset();
    return false;
  }
  // Sizes in points come out at their size on paper.
  canvas_.Font.SetPixelsPerInch(p.resolution());
  impl_->binding = std::make_unique<TCanvasBinding>(canvas_, *impl_->painter,
                                                    QRect(0, 0, PageWidth(), PageHeight()));
  page_ = 1;
  return true;
}

void TPrinter::NewPage() {
  if (!Printing()) return;
  impl_->printer->newPage();
  ++page_;
}

void TPrinter::EndPainting() {
  impl_->binding.reset();
  impl_->painter->end();
  impl_->painter.reset();
  impl_->printer.reset();
  page_ = 0;
}

bool TPrinter::EndDoc() {
  if (!Printing()) return false;
  EndPainting();
  return !impl_->pdf || WritePdf();
}

bool TPrinter::WritePdf() {
  std::unique_ptr<TPdfOutput> pdf = std::move(impl_->pdf);
  try {
    std::string reason;
    std::optional<std::string> bytes = ReadFileBytes(pdf->EngineFileName(), &reason);
    if (!bytes) throw EFileError(RuntimeText(rtFileUnwritable, {pdf->path, reason}), reason);
    pdf->file.Write(*bytes);
    pdf->file.Commit();
    return true;
  } catch (const EFileError& e) {
    error_ = e.Message();
    return false;
  }
}

void TPrinter::Abort() {
  if (!Printing()) return;
  impl_->printer->abort();
  EndPainting();
  impl_->pdf.reset();
}

bool TPrinter::Printing() const {
  return impl_->painter != nullptr;
}

int TPrinter::PageWidth() const {
  return impl_->printer ? impl_->printer->width() : 0;
}

int TPrinter::PageHeight() const {
  return impl_->printer ? impl_->printer->height() : 0;
}

TPrinter* Printer() {
  static TPrinter printer;
  return &printer;
}
