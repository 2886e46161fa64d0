/*
 * Checks that runtime texts, system error reasons and exception messages follow the language set
 * with SetRuntimeLanguage, and that messages quote the input that failed. Each case sets its
 * language through a Langue, which sets French again when it goes out of scope, so no case passes
 * its language on to the next.
 */
#include "platform/rtl/RuntimeTexts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringLists.h"

namespace {

// Restores the program's default language after each case.
struct Langue {
  explicit Langue(const char* code) { SetRuntimeLanguage(code); }
  ~Langue() { SetRuntimeLanguage("FR"); }
};

// Runs the conversion and returns the message of the std::exception it throws, or "" if nothing is
// thrown. Lambdas without captures convert to the function pointer it takes.
std::string MessageDe(void (*conversion)()) {
  try {
    conversion();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(RuntimeTexts, FollowTheProgramsLanguageAndQuoteWhatWasTyped) {
  struct Cas {
    const char* langue;
    TRuntimeText texte;
    std::string attendu;
  };
  const Cas cas[] = {
      {"FR", rtError, "Erreur"},
      {"FR", rtWarning, "Avertissement"},
      {"FR", rtButtonCancel, "Annuler"},
      {"DE", rtError, "Erreur"},  // a language without texts of its own: the program's French
      {"EN", rtError, "Error"},
      {"EN", rtButtonCancel, "Cancel"},
  };
  for (const Cas& c : cas) {
    Langue langue(c.langue);
    EXPECT_EQ(RuntimeText(c.texte), c.attendu) << c.langue;
  }
  {
    // This block ends the French setting before English is set for the last check.
    Langue langue("FR");
    // The message quotes the text that failed to convert.
    EXPECT_EQ(MessageDe([] { StrToInt("xyz"); }), "'xyz' n'est pas une valeur entière correcte");
    EXPECT_EQ(MessageDe([] { HexToInt("12G"); }), "'12G' n'est pas une valeur hexadécimale correcte");
  }
  Langue langue("EN");
  EXPECT_EQ(MessageDe([] { StrToInt("xyz"); }), "'xyz' is not a valid integer value");
}

TEST(RuntimeTexts, SystemReasonsAndFileErrorsSpeakTheProgramsLanguage) {
  // Builds a file-write error from a path and the reason for EROFS, so two translated pieces are
  // combined.
  auto ecriture = [] { return RuntimeText(rtFileUnwritable, {"/a.par", SystemErrorText(EROFS)}); };
  struct Cas {
    const char* langue;
    std::function<std::string()> texte;
    std::string attendu;
  };
  const Cas cas[] = {
      {"FR", [] { return SystemErrorText(EACCES); }, "accès refusé"},
      {"FR", [] { return SystemErrorText(ENOSPC); }, "le disque est plein"},
      {"EN", [] { return SystemErrorText(EACCES); }, "Permission denied"},
      {"FR", ecriture, "Impossible d'écrire le fichier \"/a.par\" : le disque est en lecture seule"},
      {"EN", ecriture, "Cannot write file \"/a.par\": Read-only file system"},
      {"FR", [] { return MessageDe([] { Format("%d %d", {int64_t(1)}); }); },
       "Le format '%d %d' est incorrect ou incompatible avec l'argument"},
      {"FR", [] { return MessageDe([] { TStringList().Delete(5); }); }, "Indice de liste hors limites (5)"},
      {"EN", [] { return MessageDe([] { TStringList().Delete(5); }); }, "List index out of bounds (5)"},
  };
  for (const Cas& c : cas) {
    Langue langue(c.langue);
    // Each text is built while its Langue is alive, so it comes out in that language.
    EXPECT_EQ(c.texte(), c.attendu) << c.langue;
  }
}
