#include "private/typing_status.h"

#include <utility>

namespace yarnek {
namespace {

constexpr int kStatusPanel = 1;

}  // namespace

TypingStatus::TypingStatus(ui::Toolkit& toolkit, std::function<ui::StatusBar*()> bar)
    : toolkit_(toolkit), bar_(std::move(bar)) {}

void TypingStatus::show(const QString& text) {
  ui::StatusBar* bar = bar_();
  if (!bar) return;
  // A second notice while the first shows keeps what came before the first.
  if (!before_) before_ = bar->panelText(kStatusPanel);
  shown_ = text;
  bar->announcePanelText(kStatusPanel, text);
  if (!timer_) timer_ = toolkit_.createTimer(kShownFor, [this] { withdraw(); });
  timer_->setInterval(kShownFor);
  timer_->setEnabled(true);
}

void TypingStatus::replaced() {
  before_.reset();
  if (timer_) timer_->setEnabled(false);
}

void TypingStatus::withdraw() {
  if (timer_) timer_->setEnabled(false);
  const std::optional<QString> before = std::exchange(before_, std::nullopt);
  ui::StatusBar* bar = bar_();
  // Only the notice itself is taken back, never a text written over it since.
  if (before && bar && bar->panelText(kStatusPanel) == shown_) bar->setPanelText(kStatusPanel, *before);
}

}  // namespace yarnek
