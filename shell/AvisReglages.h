#pragma once
// Problems with the settings files (cannot be read or saved, lines the
// reader does not understand), brought to the user: the registry tells each
// one once, from whatever thread met it; this hands its text (language file,
// section "Reglages") to `signaler` on the user-interface thread when the
// event loop next runs, so a warning box never opens in the middle of the
// save that failed. While it lives it is the registry's only listener.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/Messages.h"
#include "platform/win/Registry.h"

// The problem as the user reads it.
std::string TexteAvisReglages(const TRegistryProblem& probleme);

class TAvisReglages {
public:
  explicit TAvisReglages(std::function<void(const std::string&)> signaler);
  ~TAvisReglages();
  TAvisReglages(const TAvisReglages&) = delete;
  TAvisReglages& operator=(const TAvisReglages&) = delete;

private:
  void Recevoir(const TRegistryProblem& probleme);  // any thread
  void Signaler();                            // user-interface thread

  std::function<void(const std::string&)> signaler_;
  HWND fenetre_;
  std::mutex mutex_;
  std::vector<TRegistryProblem> enAttente_;  // guarded by mutex_
};
