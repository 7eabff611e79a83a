#pragma once
// The process's resident memory, to catch unbounded growth (not to measure).

#include <cstdint>

namespace yarnek::test {

// VmRSS from /proc/self/status in bytes; 0 when it cannot be read.
std::int64_t residentBytes();

// The growth a test tolerates before it calls memory unbounded. Builds with
// AddressSanitizer keep freed memory in quarantine (256 MB by default), so
// they are granted that much more.
std::int64_t toleratedGrowthBytes();

}  // namespace yarnek::test
