#include "ui/qt/storage/pending_erasures.h"

#include <algorithm>

namespace yarnek::storage {

void PendingErasures::forget(const history::Conversation& conversation) {
  pending_.push_back({++asked_, conversation, std::nullopt, true});
}

void PendingErasures::forgetAll() { pending_.push_back({++asked_, std::nullopt, std::nullopt, true}); }

void PendingErasures::forgetShownBefore(std::int64_t shownAt) {
  pending_.push_back({++asked_, std::nullopt, shownAt, false});
}

void PendingErasures::committed(std::uint64_t count) {
  std::erase_if(pending_, [count](const Erasure& erasure) { return erasure.number <= count; });
}

bool PendingErasures::hides(const history::KeptLine& line, std::uint64_t committedThen) const {
  return std::any_of(pending_.begin(), pending_.end(), [&](const Erasure& erasure) {
    return erasure.number > committedThen && (!erasure.shownBefore || line.shownAt < *erasure.shownBefore) &&
           (!erasure.conversation || *erasure.conversation == line.conversation);
  });
}

bool PendingErasures::hides(const history::Conversation& conversation, std::uint64_t committedThen) const {
  // Only an order to forget the whole conversation takes it off the list:
  // after one by time, it may still have newer lines.
  return std::any_of(pending_.begin(), pending_.end(), [&](const Erasure& erasure) {
    return erasure.number > committedThen && erasure.whole &&
           (!erasure.conversation || *erasure.conversation == conversation);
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
