#include "process_stats.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace yarnek::bench {
namespace {

long statusFieldKiB(const char* path, const char* field) {
  std::FILE* status = std::fopen(path, "r");
  if (!status) return 0;
  char line[256];
  long value = 0;
  const std::size_t fieldLength = std::strlen(field);
  while (std::fgets(line, sizeof line, status)) {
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

long residentKiB() { return statusFieldKiB("/proc/self/status", "VmRSS"); }

long peakResidentKiB() { return statusFieldKiB("/proc/self/status", "VmHWM"); }

double cpuSecondsOf(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
  std::FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  char line[1024];
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!read) return 0;
  // The command name in parentheses may hold blanks; the fields after it are
  // numbered from 3 (state), so utime and stime are the 12th and 13th past it.
  const char* after = std::strrchr(line, ')');
  if (!after) return 0;
  unsigned long long utime = 0, stime = 0;
  if (std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return 0;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

long residentKiBOf(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
  return statusFieldKiB(path, "VmRSS");
}

long peakResidentKiBOf(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
  return statusFieldKiB(path, "VmHWM");
}

std::int64_t threadCpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::map<long, std::int64_t> threadsCpuNanoseconds() {
  std::map<long, std::int64_t> threads;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return threads;
  while (const dirent* entry = readdir(tasks)) {
    char* end = nullptr;
    const long tid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    // The kernel's CPU clock of one thread (what pthread_getcpuclockid
    // makes): its id inverted, shifted past the per-thread scheduler clock's bits.
    const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6u);
    timespec used{};
    if (clock_gettime(clock, &used) == 0) threads[tid] = std::int64_t(used.tv_sec) * 1'000'000'000 + used.tv_nsec;
  }
  closedir(tasks);
  return threads;
}

std::int64_t monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace yarnek::bench
