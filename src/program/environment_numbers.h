#pragma once
// Figures the tests and benchmarks give a program through its environment
// (shorter waits than a person needs), read one way: a comma-separated list
// of positive whole numbers.

#include <QList>

#include <optional>

namespace yarnek {

// The `count` positive numbers in variable `name`; nothing when it is unset,
// has another number of items, or any item is not a positive number.
std::optional<QList<int>> positiveNumbersFromEnvironment(const char* name, qsizetype count);

}  // namespace yarnek
