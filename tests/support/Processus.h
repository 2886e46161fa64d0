#pragma once
// A program the test starts, as a user would from a shell.
#include <sys/types.h>

#include <string>
#include <vector>

// Starts `args` with its standard output on a pipe whose reading end is put
// in `sortie`, its errors thrown away when `muet`. The program dies with
// the test. Returns its pid, or -1 (nothing to close) when it cannot start.
pid_t LancerAvecSortie(const std::vector<std::string>& args, int& sortie, bool muet);
