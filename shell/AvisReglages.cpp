/*
 * Registry problems become texts for the user and reach them on the user-interface thread. The
 * constructor makes a window whose message runs Signaler, and installs Recevoir as the registry's
 * handler. Recevoir may run on any thread: it queues the problem under the mutex and posts a
 * message only when the queue was empty. Signaler empties the queue and reports each problem in
 * order. The destructor removes the handler before freeing the window.
 */
#include "shell/AvisReglages.h"

#include <utility>

#include "core/Traductions.h"
#include "platform/rtl/Numbers.h"

std::string TexteAvisReglages(const TRegistryProblem& p) {
  // Each text is looked up in section "Reglages"; the French text is the default when the language
  // file has none.
  auto texte = [](const char* cle, const char* defaut) { return TraduireTexte("Reglages", cle, defaut); };
  // Appended to the two cases where a changed setting cannot be kept on disk.
  const std::string durent = texte("Session", "les réglages changés ne dureront que jusqu'à la fin de Kalder.");
  switch (p.kind) {
    case TRegistryProblem::Unreadable:
      return Format(texte("Illisible", "Le fichier de réglages \"%s\" ne peut pas être lu (%s) : Kalder démarre "
                                       "avec les réglages par défaut et laisse ce fichier tel quel."),
                    {p.file, p.reason});
    case TRegistryProblem::FolderNotMade:
      return Format(texte("DossierImpossible", "Le dossier des réglages \"%s\" ne peut pas être créé (%s) : "),
                    {p.folder, p.reason}) + durent;
    case TRegistryProblem::Unsaved:
      return Format(texte("NonEnregistre", "Le fichier de réglages \"%s\" ne peut pas être enregistré (%s) : "),
                    {p.file, p.reason}) + durent;
    case TRegistryProblem::LinesKept:
      return Format(texte("LignesGardees", "Le fichier de réglages \"%s\" a %d ligne(s) que Kalder ne comprend "
                                           "pas (ligne %d : %s) ; elles sont gardées telles quelles."),
                    {p.file, int64_t(p.lines), int64_t(p.firstLine), p.first});
  }
  // Reached only for a kind outside the four cases above, which gives an empty text.
  return {};
}

TAvisReglages::TAvisReglages(std::function<void(const std::string&)> signaler)
    : signaler_(std::move(signaler)), fenetre_(AllocateHWnd([this](TMessage&) { Signaler(); })) {
  SetRegistryProblemHandler([this](const TRegistryProblem& probleme) { Recevoir(probleme); });
}

TAvisReglages::~TAvisReglages() {
  // The handler goes first, so no new problem posts to the window after it is freed.
  SetRegistryProblemHandler(nullptr);
  DeallocateHWnd(fenetre_);
}

void TAvisReglages::Recevoir(const TRegistryProblem& probleme) {
  std::lock_guard garde(mutex_);
  enAttente_.push_back(probleme);
  // Only the first problem after a drain posts: three problems before the loop runs give one
  // message, and one Signaler call reports all three.
  if (enAttente_.size() == 1) PostMessage(fenetre_, WM_USER, 0, 0);
}

void TAvisReglages::Signaler() {
  std::vector<TRegistryProblem> problemes;
  {
    std::lock_guard garde(mutex_);
    // Swapped out so that signaler_ runs without the lock; a problem raised while its box is up
    // finds an empty queue and posts again.
    problemes.swap(enAttente_);
  }
  for (const TRegistryProblem& probleme : problemes) signaler_(TexteAvisReglages(probleme));
}
