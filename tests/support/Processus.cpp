/*
 * Starts child processes for tests. LancerAvecSortie forks and execs a program with its standard
 * output on a pipe, and Executer runs one to its end while the event loop turns. TAutreDetenteur
 * forks a child that holds a flock until a pipe tells it to stop, and TAutreCopie forks a child
 * that runs a function. Each child is sent SIGKILL when its parent dies.
 */
#include "Processus.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include "tests/support/EventLoop.h"

pid_t LancerAvecSortie(const std::vector<std::string>& args, int& sortie, bool muet) {
  int tube[2];
  if (pipe2(tube, O_CLOEXEC) != 0) return -1;
  std::vector<char*> argv;
  // argv is built before fork, so the child only has to call exec.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // A test that dies (a time-out, a crash) takes what it started along,
    // a peer stopped as hung included.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // dup2 gives fd 1 without O_CLOEXEC, so only that copy of the write end survives exec.
    dup2(tube[1], 1);
    if (muet) {
      int nul = open("/dev/null", O_WRONLY);
      dup2(nul, 2);
    }
    execvp(argv[0], argv.data());
    // Status 127 means the program could not be executed.
    _exit(127);
  }
  // With its write end closed here, the pipe reaches end of file once the child has exited.
  close(tube[1]);
  if (pid < 0) {
    close(tube[0]);
    return -1;
  }
  sortie = tube[0];
  return pid;
}

bool Executer(const std::vector<std::string>& args, std::string& sortie, int delaiMs) {
  int tube = -1;
  pid_t pid = LancerAvecSortie(args, tube, true);
  if (pid < 0) return false;
  // Non-blocking, so lire drains what is there and returns. Reading on each turn also keeps a
  // chatty child from blocking on a full pipe.
  fcntl(tube, F_SETFL, fcntl(tube, F_GETFL) | O_NONBLOCK);
  int statut = 0;
  auto lire = [&] {
    char tampon[4096];
    for (ssize_t n; (n = read(tube, tampon, sizeof tampon)) > 0;) sortie.append(tampon, size_t(n));
  };
  bool fini = ProcessEventsUntil(
      [&] {
        lire();
        return waitpid(pid, &statut, WNOHANG) == pid;
      },
      delaiMs);
  if (!fini) {
    kill(pid, SIGKILL);
    waitpid(pid, &statut, 0);
  }
  // Output written just before the child exited is read here.
  lire();
  close(tube);
  return fini && WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}

TAutreDetenteur::TAutreDetenteur(const std::string& chemin) {
  int pris[2], fin[2];
  if (pipe2(pris, O_CLOEXEC) != 0) return;
  if (pipe2(fin, O_CLOEXEC) != 0) {
    close(pris[0]);
    close(pris[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // Only calls that are safe between fork and exec in a threaded program.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(fin[1]);
    int fd = open(chemin.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // The lock is held through this open descriptor until the child exits.
    char tient = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
    if (write(pris[1], &tient, 1) != 1) _exit(1);
    char c;
    while (read(fin[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(pris[1]);
  close(fin[0]);
  if (pid_ < 0) {
    close(pris[0]);
    close(fin[1]);
    return;
  }
  fin_ = fin[1];
  char tient = '0';
  // Blocks until the child reports, so Tient is settled when the constructor returns.
  tient_ = read(pris[0], &tient, 1) == 1 && tient == '1';
  close(pris[0]);
}

void TAutreDetenteur::Liberer() {
  if (pid_ <= 0) return;
  // Closing the pipe's only write end gives the child end of file; waitpid then waits for its
  // exit, which frees the lock.
  close(fin_);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  tient_ = false;
}

TAutreCopie::TAutreCopie(const std::function<void()>& action) {
  pid_ = fork();
  if (pid_ != 0) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  int statut = 0;
  try {
    action();
  } catch (...) {
    statut = 1;
  }
  _exit(statut);  // nothing of the test's to tear down twice
}

bool TAutreCopie::Attendre() {
  // A second call returns the stored result without waiting.
  if (pid_ <= 0) return reussi_;
  int statut = 0;
  reussi_ = waitpid(pid_, &statut, 0) == pid_ && WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
  pid_ = -1;
  return reussi_;
}
