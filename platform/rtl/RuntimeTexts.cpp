/*
 * Keeps each runtime text as a French and English pair and returns the one for the language chosen
 * by SetRuntimeLanguage, held in one atomic flag that every call reads. Numbered texts come from
 * kTexts by their TRuntimeText value, while pairs built by callers go through the same choice.
 * Each "%s" is filled in order by the values given. An errno value gets French words from a short
 * table, or the C library's words in English and for any number the table lacks.
 */
#include "RuntimeTexts.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// In the order of TRuntimeText.
const TTextPair kTexts[] = {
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
    {"Aucun fichier n'est choisi", "No file is chosen"},
    {"Impossible d'ouvrir le fichier \"%s\" : le fichier n'existe pas",
     "Cannot open file \"%s\": the file does not exist"},
    {"Impossible de lire le fichier \"%s\" : %s", "Cannot read file \"%s\": %s"},
    {"Impossible d'écrire le fichier \"%s\" : %s", "Cannot write file \"%s\": %s"},
    {"Impossible de créer le fichier \"%s\" : %s", "Cannot create file \"%s\": %s"},
    {"Impossible de remplacer le fichier \"%s\" : %s", "Cannot replace file \"%s\": %s"},
    {"Le fichier \"%s\" est déjà écrit et fermé", "File \"%s\" is already written and closed"},
    {"Le fichier \"%s\" n'est pas un fichier texte", "File \"%s\" is not a text file"},
    {"Le format '%s' est incorrect ou incompatible avec l'argument",
     "Format '%s' invalid or incompatible with argument"},
    {"Impossible de lire la valeur %s du registre", "Failed to get data for %s"},
    {"Impossible d'écrire la valeur %s du registre", "Failed to set data for %s"},
    {"La valeur %s du registre n'est pas du type attendu", "Invalid data type for %s"},
    {"Impossible d'ouvrir la clé de registre %s", "Cannot open registry key %s"},
    {"Le fichier de fiche \"%s\" ne peut pas être utilisé : %s", "The form file \"%s\" cannot be used: %s"},
    {"Indice de liste hors limites (%s)", "List index out of bounds (%s)"},
    {"La liste n'accepte pas les doublons", "String list does not allow duplicates"},
    {"Opération non permise sur une liste triée", "Operation not allowed on sorted list"},
    {"Un composant nommé %s existe déjà", "A component named %s already exists"},
    {"La classe %s est introuvable", "Class %s not found"},
    {"Une fenêtre visible ne peut pas devenir modale", "Cannot make a visible window modal"},
    {"Un contrôle ne peut pas être son propre parent", "A control cannot be its own parent"},
};
// Only the count is checked. An entry added or moved without the same change to TRuntimeText
// shifts every later text onto the wrong name, and the build still succeeds.
static_assert(sizeof kTexts / sizeof kTexts[0] == rtOwnParent + 1);

// The reasons a user meets: files, folders, disks, ports.
struct TSystemError {
  int error;
  const char* french;
};
// Searched front to back in French mode, and the first match wins. EMFILE and ENFILE give the same
// words. A number missing here falls through to std::strerror.
const TSystemError kSystemErrors[] = {
    {ENOENT, "le fichier ou le dossier n'existe pas"},
    {EACCES, "accès refusé"},
    {EPERM, "opération non permise"},
    {EROFS, "le disque est en lecture seule"},
    {ENOSPC, "le disque est plein"},
    {EDQUOT, "le quota du disque est dépassé"},
    {EEXIST, "le fichier existe déjà"},
    {EISDIR, "c'est un dossier"},
    {ENOTDIR, "un élément du chemin n'est pas un dossier"},
    {ENAMETOOLONG, "le nom est trop long"},
    {ELOOP, "trop de liens symboliques"},
    {EIO, "erreur d'entrée-sortie"},
    {EBUSY, "le périphérique est occupé"},
    {ETXTBSY, "le fichier est occupé"},
    {EMFILE, "trop de fichiers ouverts"},
    {ENFILE, "trop de fichiers ouverts"},
    {ENODEV, "le périphérique n'existe pas"},
    {ENXIO, "le périphérique ne répond pas"},
    {EAGAIN, "la ressource est momentanément indisponible"},
    {EINVAL, "paramètre incorrect"},
    {ENOMEM, "mémoire insuffisante"},
};

// French until SetRuntimeLanguage picks English. It is atomic so the language can be set on one
// thread and read on another without a lock.
std::atomic<bool> english{false};

}  // namespace

void SetRuntimeLanguage(std::string_view code) {
  // An exact match only: "en" or "EN " leave the texts in French.
  english = code == "EN";
}

std::string RuntimeText(TTextPair text) {
  return english ? text.english : text.french;
}

std::string RuntimeText(TRuntimeText text) {
  return RuntimeText(kTexts[text]);
}

std::string RuntimeText(TRuntimeText text, std::string_view value) {
  // Forwarded as a one-value list, so the first "%s" takes the value and any later ones stay as
  // they are.
  return RuntimeText(text, {value});
}

std::string RuntimeText(TRuntimeText text, std::initializer_list<std::string_view> values) {
  return RuntimeText(kTexts[text], values);
}

std::string RuntimeText(TTextPair text, std::initializer_list<std::string_view> values) {
  std::string s = RuntimeText(text);
  size_t at = 0;
  for (std::string_view value : values) {
    at = s.find("%s", at);
    // Surplus values are dropped once no "%s" is left. Too few values leave the remaining "%s" in
    // the text.
    if (at == std::string::npos) break;
    s.replace(at, 2, value);
    // The next search starts after the value just put in, so a value that itself holds "%s" is
    // never filled again. Example: rtFileUnreadable with {"a.txt", "le disque est plein"} gives:
    // Impossible de lire le fichier "a.txt" : le disque est plein.
    at += value.size();
  }
  return s;
}

// English takes strerrordesc_np, whose words do not follow the locale; French takes the table. In
// either mode a number with no text of its own ends at std::strerror, whose words follow the
// program's locale.
std::string SystemErrorText(int error) {
  if (english) {
    // The C library's own words, whatever locale the program runs in.
    if (const char* text = strerrordesc_np(error)) return text;
  } else {
    for (const TSystemError& e : kSystemErrors)
      if (e.error == error) return e.french;
  }
  return std::strerror(error);
}
