#include "ui/qt/windows/input_history.h"

namespace yarnek::qtui {

void InputHistory::remember(const QString& sent) {
  if (entries_.isEmpty() || entries_.constFirst() != sent) {
    entries_.prepend(sent);
    if (entries_.size() > kMaxEntries) entries_.removeLast();
  }
  recalled_ = entries_;  // shares the texts: no copy until the user edits one
  draft_.clear();
  position_ = kAtDraft;
}

std::optional<QString> InputHistory::older(const QString& shown) {
  if (position_ + 1 >= recalled_.size()) return std::nullopt;
  keep(shown);
  ++position_;
  return recalled_.at(position_);
}

std::optional<QString> InputHistory::newer(const QString& shown) {
  if (position_ == kAtDraft) return std::nullopt;
  keep(shown);
  --position_;
  return position_ == kAtDraft ? draft_ : recalled_.at(position_);
}

void InputHistory::keep(const QString& shown) {
  if (position_ == kAtDraft)
    draft_ = shown;
  else
    recalled_[position_] = shown;
}

}  // namespace yarnek::qtui
