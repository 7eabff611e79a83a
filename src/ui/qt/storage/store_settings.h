#pragma once
// How long the store waits for what, and how much it holds while it cannot
// write. The defaults are the program's; tests shorten the waits.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace yarnek::storage {

struct StoreSettings {
  // Another copy of the program writing the same file holds its lock for one
  // short transaction; longer than this, and the condition is reported.
  std::chrono::milliseconds busyTimeout{5000};
  // While a fault holds (locked, full, unwritable), how often writing is tried again.
  std::chrono::milliseconds retryInterval{2000};
  // Lines that arrive one by one share a commit (and its sync to disk) made at
  // most this long after the previous one.
  std::chrono::milliseconds commitInterval{100};
  // The words index is written once no line has come for this long (or
  // every ten times this while lines keep coming), so that a flood costs
  // only the writing of its lines; a search reads what is not indexed yet.
  std::chrono::milliseconds indexDelay{1000};
  // Lines held in memory while the file cannot be written; beyond it the
  // oldest go, so a long fault never eats the machine's memory.
  std::size_t maxWaiting = 100000;
  // The file's largest size in pages, 0 for as large as the disk allows. A
  // file that reaches it fails as a full disk does (SQLite reports both as
  // SQLITE_FULL), which lets the tests fill a real file without filling a disk.
  std::int64_t maxPageCount = 0;
};

}  // namespace yarnek::storage
