/*
 * Keeps a tree of owned components. The constructor hands each new component to its owner's
 * InsertComponent, which first detaches it from any earlier owner. Each destructor frees the owned
 * components, then leaves its own owner's list. Names are compared without regard to case, among
 * one owner's components only.
 */
#include "Components.h"

#include <algorithm>

#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  destroying_ = true;
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
  // Freed last first; each child takes itself off the list as it goes.
  while (!components_.empty()) delete components_.back();
}

void TComponent::SetName(const std::string& name) {
  // The same name, or one differing only in case, skips the duplicate check, which would otherwise
  // find this component itself.
  if (SameText(name, name_)) {
    name_ = name;
    return;
  }
  if (owner_ && !name.empty() && owner_->FindComponent(name))
    throw EComponentError(RuntimeText(rtComponentExists, name));
  name_ = name;
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& list = owner_->components_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : int(it - list.begin());
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  // A moved component is thus in one owner's list only.
  if (component->owner_) component->owner_->RemoveComponent(component);
  component->owner_ = this;
  components_.push_back(component);
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) components_.erase(it);
  component->owner_ = nullptr;
}
