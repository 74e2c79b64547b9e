// CPU seconds of the calling thread: benchmarks that compare with a peer in
// the same run time both with it, so that the ratio stays sound on a busy
// machine.
#pragma once

#include <time.h>

inline double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
