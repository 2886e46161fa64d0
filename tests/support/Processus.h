#pragma once
// A program the test starts, as a user would from a shell.
#include <sys/types.h>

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
