#pragma once
// The runtime's own texts (message box captions, conversion and format
// errors, file errors and the system's reasons, button captions, the PDF
// printing prompt) in the program's language, so that a user never meets
// another language than the program's. French, the program's own language,
// unless English is chosen.
#include <initializer_list>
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
  rtNoEditor,       // %s: the file
  rtNoFileName,     // a file was asked for by an empty name
  rtFileNotFound,   // %s: the file
  rtFileUnreadable, // %s: the file, %s: the reason
  rtFileUnwritable, // %s: the file, %s: the reason
  rtFileNotCreated, // %s: the file, %s: the reason
  rtFileNotReplaced,// %s: the file, %s: the reason
  rtFileEnded,      // %s: the file (written and closed already)
  rtFileNotText,    // %s: the file
  rtBadFormat,      // %s: the format
  rtRegistryUnread,    // %s: the value's name, quoted
  rtRegistryUnwritten, // %s: the value's name, quoted
  rtRegistryDataType,  // %s: the value's name, quoted
  rtRegistryKey,       // %s: the key
  rtBadFormFile,       // %s: the form file, %s: what its reader found
  rtListIndex,         // %s: the index
  rtListDuplicates,
  rtListSorted,
  rtComponentExists,   // %s: the name
  rtClassNotFound,     // %s: the class
  rtModalVisible,
  rtOwnParent,
};

// A text made where it is used (the form reader's account of a damaged file,
// say), in both languages.
struct TTextPair {
  const char* french;
  const char* english;
};

// Two upper-case letters; EN gives English, any other code French.
void SetRuntimeLanguage(std::string_view code);
std::string RuntimeText(TRuntimeText text);
// The text with its "%s" replaced by `value`, or its "%s" in turn by `values`.
std::string RuntimeText(TRuntimeText text, std::string_view value);
std::string RuntimeText(TRuntimeText text, std::initializer_list<std::string_view> values);
std::string RuntimeText(TTextPair text);
std::string RuntimeText(TTextPair text, std::initializer_list<std::string_view> values);

// The system's reason for a failed call (an errno value), in the program's
// language: "accès refusé" for EACCES.
std::string SystemErrorText(int error);
