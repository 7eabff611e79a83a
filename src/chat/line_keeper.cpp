#include "chat/line_keeper.h"

#include <chrono>

namespace yarnek {

void LineKeeper::keep(const history::Conversation& conversation, history::LineKind kind, const QString& nickname,
                      bool ownLine, const QString& line) {
  if (!store_) return;
  history::KeptLine kept;
  kept.shownAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                     toolkit_.wallClockNow().time_since_epoch())
                     .count();
  kept.conversation = conversation;
  kept.nickname = nickname;
  kept.own = ownLine;
  kept.kind = kind;
  kept.text = line;
  store_->append(std::move(kept));
}

void KeptWindowLines::lineShown(history::LineKind kind, const QString& nickname, bool ownLine,
                                const QString& line) {
  if (!keeper_) return;
  if (const std::optional<history::Conversation> conversation = where_()) {
    keeper_->keep(*conversation, kind, nickname, ownLine, line);
  }
}

}  // namespace yarnek
