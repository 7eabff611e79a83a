#pragma once
// What a benchmark reports about its own process: CPU time spent, resident
// memory now and at its peak, and a monotonic clock comparable across processes.

#include <cstdint>

namespace yarnek::bench {

// User plus system CPU seconds of this process so far.
double cpuSeconds();
// VmRSS and VmHWM from /proc/self/status, in KiB (0 if unreadable).
long residentKiB();
long peakResidentKiB();
// CPU time of the calling thread in nanoseconds: what a step cost, apart
// from the time other processes had the core meanwhile.
std::int64_t threadCpuNanoseconds();
// CLOCK_MONOTONIC in nanoseconds: the same clock in every process of the machine.
std::int64_t monotonicNanoseconds();

}  // namespace yarnek::bench
