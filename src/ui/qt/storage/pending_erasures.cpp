#include "ui/qt/storage/pending_erasures.h"

#include <algorithm>

namespace yarnek::storage {

namespace {

using Kind = HistoryDeletion::Kind;

bool takes(const HistoryDeletion& deletion, const history::KeptLine& line) {
  switch (deletion.kind) {
    case Kind::Conversation:
      return deletion.conversation == line.conversation;
    case Kind::Everything:
      return true;
    case Kind::ShownBefore:
      return line.shownAt < deletion.shownBefore;
  }
  return false;
}

// Only an order to forget the whole conversation takes it off the list:
// after one by time, it may still have newer lines.
bool takes(const HistoryDeletion& deletion, const history::Conversation& conversation) {
  return deletion.kind == Kind::Everything ||
         (deletion.kind == Kind::Conversation && deletion.conversation == conversation);
}

}  // namespace

void PendingErasures::given(const HistoryDeletion& deletion) { pending_.push_back({++asked_, deletion}); }

void PendingErasures::committed(std::uint64_t count) {
  std::erase_if(pending_, [count](const Erasure& erasure) { return erasure.number <= count; });
}

bool PendingErasures::hides(const history::KeptLine& line, std::uint64_t committedThen) const {
  return std::any_of(pending_.begin(), pending_.end(), [&](const Erasure& erasure) {
    return erasure.number > committedThen && takes(erasure.deletion, line);
  });
}

bool PendingErasures::hides(const history::Conversation& conversation, std::uint64_t committedThen) const {
  return std::any_of(pending_.begin(), pending_.end(), [&](const Erasure& erasure) {
    return erasure.number > committedThen && takes(erasure.deletion, conversation);
  });
}

void PendingErasures::filter(QList<history::KeptLine>& lines, std::uint64_t committedThen) const {
  if (pending_.empty()) return;
  lines.removeIf([&](const history::KeptLine& line) { return hides(line, committedThen); });
}

void PendingErasures::filter(QList<history::Conversation>& conversations, std::uint64_t committedThen) const {
  if (pending_.empty()) return;
  conversations.removeIf([&](const history::Conversation& c) { return hides(c, committedThen); });
}

}  // namespace yarnek::storage
