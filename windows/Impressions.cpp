/*
 * Wraps each print between BeginDoc and EndDoc. If drawing throws, the document is aborted and the
 * exception goes on. A failed start is reported unless it was cancelled, and so is a failed end,
 * both in the same error dialog.
 */
#include "windows/Impressions.h"

#include "core/Traductions.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Printers.h"

namespace {

void DireImpressionImpossible(const TPrinter& imprimante) {
  const std::string& raison = imprimante.ErrorText();
  // Message 255 stands alone when the printer gives no reason; otherwise the reason follows on its
  // own line.
  MessageDlg(raison.empty() ? MessageTraduit(255) : MessageTraduit(255) + " :\n" + raison, mtError, mbOK, 0);
}

}  // namespace

bool Imprimer(TPrinter& imprimante, const std::function<void()>& dessiner) {
  if (!imprimante.BeginDoc()) {
    if (!imprimante.Cancelled()) DireImpressionImpossible(imprimante);
    return false;
  }
  try {
    dessiner();
  } catch (...) {
    imprimante.Abort();
    throw;
  }
  if (imprimante.EndDoc()) return true;
  DireImpressionImpossible(imprimante);
  return false;
}
