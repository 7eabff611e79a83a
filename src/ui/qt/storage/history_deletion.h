#pragma once
// An order to delete lines from the history, as the writer takes it in its
// turn among the lines. Orders the writer could not commit (another copy
// holds the file, the disk is full, the file cannot be written) are kept in
// a small file beside the history until it can, so that a deletion the user
// gave is carried out even when the program ends, or is killed, first.

#include "history/kept_line.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace yarnek::storage {

struct HistoryDeletion {
  enum class Kind : std::uint8_t { Conversation, Everything, ShownBefore };
  Kind kind = Kind::Everything;
  history::Conversation conversation{};  // for Conversation
  std::int64_t shownBefore = 0;          // for ShownBefore: ms since the epoch

  friend bool operator==(const HistoryDeletion&, const HistoryDeletion&) = default;
};

// Where the orders wait, in the history's folder.
QString waitingDeletionsPath(const QString& folder);

// The orders that wait, oldest first; none when there is no such file or it
// cannot be read.
std::vector<HistoryDeletion> loadWaitingDeletions(const QString& folder);

// Keeps `deletions` as the orders that wait (the file goes when there are
// none); false when that could not be written.
bool saveWaitingDeletions(const QString& folder, const std::vector<HistoryDeletion>& deletions);

}  // namespace yarnek::storage
