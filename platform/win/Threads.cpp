/*
 * Maps the class library's level onto Linux scheduling for the calling thread: 0 or below selects
 * SCHED_IDLE, higher levels a nice value.
 */
#include "platform/win/Threads.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

bool SetCurrentThreadPriority(int level) {
  if (level <= 0) {
    sched_param p{};
    return pthread_setschedparam(pthread_self(), SCHED_IDLE, &p) == 0;
  }
  // Linux gives each thread its own nice value.
  static const int nice[] = {19, 10, 5, 0, -5, -10, -15};
  // Level 3 gives 0; 6 and above give -15.
  int n = nice[level > 6 ? 6 : level];
  return setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), n) == 0;
}
