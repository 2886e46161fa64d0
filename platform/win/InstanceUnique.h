#pragma once
// A named lock that one process of the user holds while it runs (a file
// lock in the user's runtime folder: the stand-in for a named mutex), and a
// way for a later process to ask the holder to come forward.
#include <functional>
#include <memory>
#include <string>

class TNamedInstance {
public:
  explicit TNamedInstance(const std::string& name);
  // Releases the lock when this process holds it.
  ~TNamedInstance();
  TNamedInstance(const TNamedInstance&) = delete;
  TNamedInstance& operator=(const TNamedInstance&) = delete;

  // True when this process holds the lock now (no other process does).
  bool Acquire();
  bool Held() const { return lock_ >= 0; }
  // In the holder, in the user-interface thread: a later process asked.
  std::function<void()> OnActivate;
  // From a later process: asks the holder to come forward; false when no
  // holder listens.
  bool ActivateHolder();

private:
  std::string base_;
  int lock_ = -1;
  struct Listener;
  std::unique_ptr<Listener> listener_;
};
