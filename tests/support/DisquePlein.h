#pragma once
// A folder on a disk that is full: a small tmpfs mounted on it in a mount
// namespace of the calling thread's own, so that nothing else on the
// machine sees it, and filled once the test has put there the files it
// wants to find again. Mounting needs root; Impossible() says why when it
// cannot be made (the test then skips).
#include <string>

class DisquePlein {
public:
  explicit DisquePlein(const std::string& dossier);
  ~DisquePlein();
  DisquePlein(const DisquePlein&) = delete;
  DisquePlein& operator=(const DisquePlein&) = delete;

  // Why the disk could not be made; empty when it is there.
  const std::string& Impossible() const { return impossible_; }
  // Takes the room left, to the last byte: from then on a write that needs
  // room fails with ENOSPC (making an empty file still works, as on a real
  // full disk).
  void Remplir();

private:
  std::string dossier_;
  std::string impossible_;
  bool monte_ = false;
};
