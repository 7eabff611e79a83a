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
// CLOCK_MONOTONIC in nanoseconds: the same clock in every process of the machine.
std::int64_t monotonicNanoseconds();

}  // namespace yarnek::bench
