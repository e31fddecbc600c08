// What the measuring programs with a main of their own share: the CPU time
// of the process and the parsing of their whole-number arguments.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>

namespace velmora::bench {

// User and system CPU time of this process so far, in seconds.
inline double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A whole, non-negative number and nothing else.
inline bool ParseUnsigned(const char* AText, std::uint64_t& AValue) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(AText, &end, 10);
  if (end == AText || *end != '\0' || AText[0] == '-') return false;
  AValue = v;
  return true;
}

}  // namespace velmora::bench
