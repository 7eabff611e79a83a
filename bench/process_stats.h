#pragma once
// What a benchmark reports about its own process, or a child it runs: CPU
// time spent, resident memory now and at its peak, and a monotonic clock
// comparable across processes.

#include <sys/types.h>

#include <cstdint>
#include <map>

namespace yarnek::bench {

// User plus system CPU seconds of this process so far.
double cpuSeconds();
// VmRSS and VmHWM from /proc/self/status, in KiB (0 if unreadable).
long residentKiB();
long peakResidentKiB();
// The same figures of another process of this user, from /proc/PID (0 once it is gone).
double cpuSecondsOf(pid_t pid);
long residentKiBOf(pid_t pid);
long peakResidentKiBOf(pid_t pid);
// CPU time of the calling thread in nanoseconds: what a step cost, apart
// from the time other processes had the core meanwhile.
std::int64_t threadCpuNanoseconds();
// The CPU time of each live thread of this process, in nanoseconds, by thread id.
std::map<long, std::int64_t> threadsCpuNanoseconds();
// CLOCK_MONOTONIC in nanoseconds: the same clock in every process of the machine.
std::int64_t monotonicNanoseconds();

}  // namespace yarnek::bench
