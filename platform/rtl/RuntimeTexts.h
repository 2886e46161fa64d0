#pragma once
// The runtime's own texts (message box captions, conversion errors, button
// captions, the PDF printing prompt) in the program's language, so that a
// user never meets another language than the program's. French, the
// program's own language, unless English is chosen.
#include <string>
#include <string_view>

enum TRuntimeText {
  rtWarning,
  rtError,
  rtInformation,
  rtConfirmation,
  rtInvalidInteger,      // %s: the text
  rtInvalidHexadecimal,  // %s: the text
  rtInvalidFloat,        // %s: the text
  rtButtonOK,
  rtButtonCancel,
  rtButtonHelp,
  rtButtonYes,
  rtButtonNo,
  rtButtonClose,
  rtButtonAbort,
  rtButtonRetry,
  rtButtonIgnore,
  rtButtonAll,
  rtPrintToPdf,
  rtPdfFiles,
  rtNoEditor,  // %s: the file
};

// Two upper-case letters; EN gives English, any other code French.
void SetRuntimeLanguage(std::string_view code);
std::string RuntimeText(TRuntimeText text);
// The text with its "%s" replaced by `value`.
std::string RuntimeText(TRuntimeText text, std::string_view value);
