#pragma once
// Counts heap allocations made anywhere in the program: the global operator
// new and, because Qt's containers allocate with malloc, the malloc family too.

#include <cstddef>

namespace yarnek::bench {

std::size_t allocationCount();

}  // namespace yarnek::bench
