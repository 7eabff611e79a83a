#include "chat/line_keeper.h"

#include <chrono>

namespace yarnek {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kRetentionSweep = 24h;

}  // namespace

std::int64_t LineKeeper::now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(toolkit_.wallClockNow().time_since_epoch()).count();
}

void LineKeeper::setStore(history::HistoryStore* store) {
  store_ = store;
  if (!store_) {
    if (daily_) daily_->setEnabled(false);
    return;
  }
  // A client runs for weeks: a day's lines past the period at most stay on.
  if (!daily_) daily_ = toolkit_.createTimer(kRetentionSweep, [this] { forgetExpired(); });
  daily_->setEnabled(true);
  forgetExpired();
}

void LineKeeper::setSettings(const history::HistorySettings* settings) {
  settings_ = settings;
  forgetExpired();
}

void LineKeeper::forgetExpired() {
  if (store_ && settings_) history::forgetExpired(*store_, *settings_, now());
}

void LineKeeper::keep(const history::Conversation& conversation, history::LineKind kind, const QString& nickname,
                      bool ownLine, const QString& line) {
  if (!store_ || (settings_ && !settings_->keeps(conversation))) return;
  store_->append(history::KeptLineRef{now(), conversation, nickname, ownLine, kind, line});
}

void KeptWindowLines::lineShown(history::LineKind kind, const QString& nickname, bool ownLine,
                                const QString& line) {
  if (!keeper_) return;
  if (const history::Conversation* conversation = where_()) keeper_->keep(*conversation, kind, nickname, ownLine, line);
}

}  // namespace yarnek
