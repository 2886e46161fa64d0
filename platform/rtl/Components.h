#pragma once
// The component model of the class library: a component is owned by another,
// owns the components created with it as owner (in creation order) and frees
// them when it goes; each may carry a name, unique among its owner's.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

class EComponentError : public Exception {
public:
  using Exception::Exception;
};

class TComponent {
public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  // Raises EComponentError when the owner already has a component of that name.
  void SetName(const std::string& name);

  int ComponentCount() const { return int(components_.size()); }
  TComponent* Component(int index) const { return components_.at(size_t(index)); }
  int ComponentIndex() const;
  // The owned component of that name (case-insensitive), or null.
  TComponent* FindComponent(const std::string& name) const;

  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  // Freeing has begun: the destructor of this component is running.
  bool Destroying() const { return destroying_; }

  // Being read from a component stream: between BeginLoading and Loaded the
  // reader sets the properties one by one in the file's order, so what
  // depends on several of them (a self-sizing control's size, a port opened
  // by its settings) waits for Loaded, which the reader calls once every
  // component of the stream has all its properties.
  void BeginLoading() { loading_ = true; }
  virtual void Loaded() { loading_ = false; }
  bool Loading() const { return loading_; }

  intptr_t Tag = 0;

protected:
  // Frees the owned components now; a derived class whose components must go
  // before its own members calls it from its destructor.
  void DestroyComponents();

private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::string name_;
  bool destroying_ = false;
  bool loading_ = false;
};
