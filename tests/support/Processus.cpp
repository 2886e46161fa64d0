#include "Processus.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <signal.h>
#include <unistd.h>

pid_t LancerAvecSortie(const std::vector<std::string>& args, int& sortie, bool muet) {
  int tube[2];
  if (pipe2(tube, O_CLOEXEC) != 0) return -1;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // A test that dies (a time-out, a crash) takes what it started along,
    // a peer stopped as hung included.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(tube[1], 1);
    if (muet) {
      int nul = open("/dev/null", O_WRONLY);
      dup2(nul, 2);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(tube[1]);
  if (pid < 0) {
    close(tube[0]);
    return -1;
  }
  sortie = tube[0];
  return pid;
}
