#include "shell/AvisReglages.h"

#include <utility>

#include "platform/win/Registry.h"

TAvisReglages::TAvisReglages(std::function<void(const std::string&)> signaler)
    : signaler_(std::move(signaler)), fenetre_(AllocateHWnd([this](TMessage&) { Signaler(); })) {
  SetRegistryProblemHandler([this](const std::string& message) { Recevoir(message); });
}

TAvisReglages::~TAvisReglages() {
  SetRegistryProblemHandler(nullptr);
  DeallocateHWnd(fenetre_);
}

void TAvisReglages::Recevoir(const std::string& message) {
  std::lock_guard garde(mutex_);
  enAttente_.push_back(message);
  if (enAttente_.size() == 1) PostMessage(fenetre_, WM_USER, 0, 0);
}

void TAvisReglages::Signaler() {
  std::vector<std::string> messages;
  {
    std::lock_guard garde(mutex_);
    messages.swap(enAttente_);
  }
  for (const std::string& message : messages) signaler_(message);
}
