#pragma once
// Whether the store is keeping lines, and if not why, in terms the user can
// be told once. None of them stops the chat: lines not yet written wait in
// memory (within a bound) and are written when the fault clears.

#include <cstdint>

namespace yarnek::history {

enum class HistoryCondition : std::uint8_t {
  Writing,       // every line is being kept
  MovedAside,    // the file was damaged: it was moved aside and a new one started
  NewerVersion,  // a newer version of the program wrote the file: it is read, never written
  Locked,        // another running copy has held the file longer than the store waits
  DiskFull,      // the disk (or the file's allowed size) is full
  Unwritable,    // the folder or the file cannot be written
};

}  // namespace yarnek::history
