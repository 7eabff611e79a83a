#pragma once
// The deletions the user asked for that the writer may not have committed
// yet. The reader reads the file as it is, so until a deletion is in it an
// answer could still hold the lines the user has just deleted; every answer
// passes through here on its way back and loses them. Used on the thread
// that owns the store only.

#include "history/history_store.h"
#include "ui/qt/storage/history_deletion.h"

#include <QList>

#include <cstdint>
#include <optional>
#include <vector>

namespace yarnek::storage {

class PendingErasures {
 public:
  // Numbers the deletions in the order the writer takes them; the writer
  // counts those it has committed the same way. The writer commits in the
  // order it is given, so while an order to forget is not in the file, no
  // line given after it is either: every line of the conversation the file
  // holds then is one the order takes.
  void given(const HistoryDeletion& deletion);

  // The deletions the writer has committed (by count) need no filtering.
  void committed(std::uint64_t count);

  // Leaves out what the reader found that a deletion the writer had not
  // committed when the question was asked (`committedThen`) may take.
  void filter(QList<history::KeptLine>& lines, std::uint64_t committedThen) const;
  void filter(QList<history::Conversation>& conversations, std::uint64_t committedThen) const;

 private:
  bool hides(const history::KeptLine& line, std::uint64_t committedThen) const;
  bool hides(const history::Conversation& conversation, std::uint64_t committedThen) const;

  struct Erasure {
    std::uint64_t number;
    HistoryDeletion deletion;
  };
  std::vector<Erasure> pending_;
  std::uint64_t asked_ = 0;
};

}  // namespace yarnek::storage
