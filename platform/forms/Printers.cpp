#include "Printers.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <QPrinterInfo>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "platform/forms/Dialogs.h"
#include "platform/forms/Peers.h"
#include "platform/rtl/RuntimeTexts.h"

namespace {

// The system's reason why `path` cannot be written, found by making (and
// removing) or opening it; empty when it can be.
std::string WriteFailure(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  bool made = fd >= 0;
  if (!made && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return SystemErrorText(errno);
  ::close(fd);
  if (made) ::unlink(path.c_str());
  return "";
}

}  // namespace

struct TPrinter::Impl {
  std::unique_ptr<QPrinter> printer;
  std::unique_ptr<QPainter> painter;
  std::unique_ptr<TCanvasBinding> binding;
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
  impl_->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrinter& p = *impl_->printer;
  if (!pdf.empty()) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(Q(pdf));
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
    // The platform's printing gives no reason: the system's is found apart.
    std::string reason = pdf.empty() ? std::string() : WriteFailure(pdf);
    if (!reason.empty()) error_ = RuntimeText(rtFileUnwritable, {pdf, reason});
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

void TPrinter::EndDoc() {
  if (!Printing()) return;
  impl_->binding.reset();
  impl_->painter->end();
  impl_->painter.reset();
  impl_->printer.reset();
  page_ = 0;
}

void TPrinter::Abort() {
  if (!Printing()) return;
  impl_->printer->abort();
  EndDoc();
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
