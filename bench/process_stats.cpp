/*
 * Asks the kernel afresh at each call and keeps no state: /proc/self/status for memory, getrusage
 * and clock_gettime for time. Clock readings mean something only as differences between two from
 * the same clock.
 */
#include "process_stats.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace yarnek::bench {
namespace {

long statusFieldKiB(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long value = 0;
  const std::size_t fieldLength = std::strlen(field);
  while (std::fgets(line, sizeof line, status)) {
    // The colon must follow at once, so a longer name with the same beginning does not match. From
    // "VmRSS:  1234 kB" the scan skips the blanks and stops before the unit, giving 1234.
    if (std::strncmp(line, field, fieldLength) == 0 && line[fieldLength] == ':') {
      std::sscanf(line + fieldLength + 1, "%ld", &value);
      break;
    }
  }
  std::fclose(status);
  return value;
}

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

}  // namespace

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long residentKiB() { return statusFieldKiB("VmRSS"); }

long peakResidentKiB() { return statusFieldKiB("VmHWM"); }

std::int64_t threadCpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace yarnek::bench
