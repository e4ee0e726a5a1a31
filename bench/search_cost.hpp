#pragma once
// The last line of the search commands: the time the search took and the largest resident size
// the process reached, which the benchmark scripts read.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

inline void ReportSearchCost(std::chrono::steady_clock::time_point start) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("search %.2f ms, max RSS %ld KB\n", seconds * 1000, usage.ru_maxrss);
}
