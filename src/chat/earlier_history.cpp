#include "chat/earlier_history.h"

#include "chat/transcript_writers.h"

#include <optional>
#include <utility>

namespace yarnek {
namespace {

constexpr int kPageLines = 200;

}  // namespace

// One opening of the window: what the answers of its fetches belong to.
struct EarlierHistory::Opened {
  Opened(ui::EarlierTranscript& transcript, history::HistoryStore& store, history::Conversation conversation,
         std::int64_t openedAt)
      : transcript(transcript), store(store), conversation(std::move(conversation)), openedAt(openedAt) {}

  ui::EarlierTranscript& transcript;
  history::HistoryStore& store;
  history::Conversation conversation;
  std::int64_t openedAt;  // ms since the epoch: lines shown from then on are the transcript's own
  std::int64_t before = history::kNewest;
  std::optional<std::vector<ui::EarlierLine>> ready;  // the next page, fetched ahead
  bool more = false;                                  // lines older than `ready`
  bool fetching = false;
  bool wanted = false;  // the user asked before the page was there
};

void EarlierHistory::open(ui::EarlierTranscript& transcript, const history::Conversation& conversation) {
  close();
  history::HistoryStore* store = keeper_ ? keeper_->store() : nullptr;
  if (!store) return;
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      toolkit_.wallClockNow().time_since_epoch());
  opened_ = std::make_shared<Opened>(transcript, *store, conversation, now.count());
  const std::weak_ptr<Opened> weak = opened_;
  transcript.setEarlierRequestHandler([this, weak] {
    if (const std::shared_ptr<Opened> opened = weak.lock()) userAsked(opened);
  });
  fetch(opened_);
}

void EarlierHistory::close() {
  if (!opened_) return;
  opened_->transcript.setEarlierAvailable(false);
  opened_->transcript.setEarlierRequestHandler({});
  opened_.reset();
}

void EarlierHistory::fetch(const std::shared_ptr<Opened>& opened) {
  opened->fetching = true;
  const std::weak_ptr<Opened> weak = opened;
  opened->store.pageBefore(opened->conversation, opened->before, kPageLines, [this, weak](history::HistoryPage page) {
    const std::shared_ptr<Opened> opened = weak.lock();
    if (!opened) return;
    opened->fetching = false;
    if (!page.lines.isEmpty()) opened->before = page.lines.first().id;
    std::vector<ui::EarlierLine> lines;
    for (const history::KeptLine& line : page.lines) {
      if (line.shownAt < opened->openedAt) lines.push_back(earlierLineOf(line));
    }
    // A page of nothing but the window's own lines: further back, then.
    if (lines.empty() && page.hasEarlier) {
      fetch(opened);
      return;
    }
    opened->more = page.hasEarlier;
    opened->ready = std::move(lines);
    if (opened->wanted) {
      userAsked(opened);
    } else {
      opened->transcript.setEarlierAvailable(!opened->ready->empty());
    }
  });
}

void EarlierHistory::userAsked(const std::shared_ptr<Opened>& opened) {
  if (!opened->ready) {
    opened->wanted = true;  // shown as soon as it comes
    return;
  }
  opened->wanted = false;
  const std::vector<ui::EarlierLine> page = *std::exchange(opened->ready, std::nullopt);
  const bool more = opened->more;
  opened->transcript.showEarlier(page, more);
  if (more && !opened->fetching) fetch(opened);
}

}  // namespace yarnek
