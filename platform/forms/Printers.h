#pragma once
// The printer: a canvas whose pages go to a printer, or to a PDF file when
// one is named or no printer is set up.
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Graphics.h"

enum TPrinterOrientation { poPortrait, poLandscape };

class TPrinter {
public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The printers of the system and the one used (-1: the default).
  std::vector<std::string> Printers() const;
  int PrinterIndex = -1;
  // Pages go to this PDF file instead of a printer when it is not empty.
  std::string OutputFileName;
  std::string Title;
  TPrinterOrientation Orientation = poPortrait;
  int Copies = 1;

  // Starts a document; the canvas draws on its first page until EndDoc.
  // Without a printer on the system and without OutputFileName, the user
  // is asked for a PDF file to print to. False when the printer or file
  // cannot be opened, or the user cancelled (Cancelled then says so).
  // A PDF file is written whole or not at all: its temporary file is made
  // beside it at once (so a folder that cannot be written is told here),
  // and takes the pages at EndDoc.
  bool BeginDoc();
  bool Cancelled() const { return cancelled_; }
  // Why the last BeginDoc or EndDoc could not write its PDF file: the file
  // and the system's reason; empty when it was not that.
  const std::string& ErrorText() const { return error_; }
  void NewPage();
  // Ends the document. False when its PDF file could not be written (a full
  // disk): then ErrorText says why, and no file is left, an existing one
  // being kept as it was.
  bool EndDoc();
  // Ends the document without printing it: a PDF file is not written.
  void Abort();
  bool Printing() const;
  int PageNumber() const { return page_; }
  // The printable page in device pixels.
  int PageWidth() const;
  int PageHeight() const;
  TCanvas& Canvas() { return canvas_; }

private:
  // Ends the painting: the pages are complete.
  void EndPainting();
  // Writes the finished PDF file; false with error_ set when it cannot be.
  bool WritePdf();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  TCanvas canvas_;
  int page_ = 0;
  bool cancelled_ = false;
  std::string error_;
};

// The program's printer.
TPrinter* Printer();
