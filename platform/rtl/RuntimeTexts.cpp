#include "RuntimeTexts.h"

#include <atomic>

namespace {

struct TTexts {
  const char* french;
  const char* english;
};

// In the order of TRuntimeText.
const TTexts kTexts[] = {
    {"Avertissement", "Warning"},
    {"Erreur", "Error"},
    {"Information", "Information"},
    {"Confirmation", "Confirmation"},
    {"'%s' n'est pas une valeur entière correcte", "'%s' is not a valid integer value"},
    {"'%s' n'est pas une valeur hexadécimale correcte", "'%s' is not a valid hexadecimal value"},
    {"'%s' n'est pas une valeur en virgule flottante correcte", "'%s' is not a valid floating point value"},
    {"OK", "OK"},
    {"Annuler", "Cancel"},
    {"&Aide", "&Help"},
    {"&Oui", "&Yes"},
    {"&Non", "&No"},
    {"&Fermer", "&Close"},
    {"Abandonner", "Abort"},
    {"&Réessayer", "&Retry"},
    {"&Ignorer", "&Ignore"},
    {"&Tous", "&All"},
    {"Imprimer dans un fichier PDF", "Print to a PDF file"},
    {"Documents PDF (*.pdf)|*.pdf", "PDF documents (*.pdf)|*.pdf"},
    {"Aucun éditeur de texte n'a pu être lancé pour ouvrir %s (xdg-open est-il installé ?)",
     "No text editor could be started to open %s (is xdg-open installed?)"},
};
static_assert(sizeof kTexts / sizeof kTexts[0] == rtNoEditor + 1);

std::atomic<bool> english{false};

}  // namespace

void SetRuntimeLanguage(std::string_view code) {
  english = code == "EN";
}

std::string RuntimeText(TRuntimeText text) {
  const TTexts& t = kTexts[text];
  return english ? t.english : t.french;
}

std::string RuntimeText(TRuntimeText text, std::string_view value) {
  std::string s = RuntimeText(text);
  if (size_t at = s.find("%s"); at != std::string::npos) s.replace(at, 2, value);
  return s;
}
