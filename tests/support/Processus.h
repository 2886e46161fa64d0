#pragma once
// A program the test starts, as a user would from a shell.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Starts `args` with its standard output on a pipe whose reading end is put
// in `sortie`, its errors thrown away when `muet`. The program dies with
// the test. Returns its pid, or -1 (nothing to close) when it cannot start.
pid_t LancerAvecSortie(const std::vector<std::string>& args, int& sortie, bool muet);

// Runs `args` to its end while the event loop turns (so that a server in
// the test's own process can answer it), its standard output put in
// `sortie`; one still running after `delaiMs` is killed. True when it ended
// with status 0.
bool Executer(const std::vector<std::string>& args, std::string& sortie, int delaiMs = 10000);

// Another program holding a device locked (flock), as a modem manager or a
// second terminal does, from its construction until Liberer.
class TAutreDetenteur {
public:
  explicit TAutreDetenteur(const std::string& chemin);
  ~TAutreDetenteur() { Liberer(); }
  TAutreDetenteur(const TAutreDetenteur&) = delete;
  TAutreDetenteur& operator=(const TAutreDetenteur&) = delete;

  // Whether it got the lock.
  bool Tient() const { return tient_; }
  // It ends; the lock is free when this returns.
  void Liberer();

private:
  pid_t pid_ = -1;
  int fin_ = -1;  // its closing tells the holder to end
  bool tient_ = false;
};

// Another copy of the program at work on the same files and settings: a
// child of the test (fork) that runs `action` while the test goes on, and
// ends with it. The action uses no window: the child has the test's
// memory, not its own event loop.
class TAutreCopie {
public:
  explicit TAutreCopie(const std::function<void()>& action);
  ~TAutreCopie() { Attendre(); }
  TAutreCopie(const TAutreCopie&) = delete;
  TAutreCopie& operator=(const TAutreCopie&) = delete;

  // Waits for its end: true when the action ran through without an exception.
  bool Attendre();

private:
  pid_t pid_ = -1;
  bool reussi_ = false;
};
