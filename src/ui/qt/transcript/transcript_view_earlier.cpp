// The transcript view's earlier lines: the button that asks for them, the
// pages it is answered with, the day dividers between them, and the time
// each shown line was written, on hover.

#include "ui/qt/naming/named.h"
#include "ui/qt/transcript/transcript_search.h"
#include "ui/qt/transcript/transcript_view.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace yarnek::qtui {
namespace {

constexpr int kDividerGap = 8;  // between a divider's day and its rules

}  // namespace

void TranscriptView::setEarlierAvailable(bool available) {
  earlierAvailable_ = available;
  earlierAsked_ = false;
  updateShowEarlier();
}

void TranscriptView::requestEarlier() {
  // Pages come from the disk, later: a second click meanwhile would ask for
  // the same page again and show it twice.
  if (!earlierAvailable_ || earlierAsked_) return;
  earlierAsked_ = true;
  if (earlierRequested_) earlierRequested_();
}

void TranscriptView::showEarlier(const std::vector<ui::EarlierLine>& page, bool moreAvailable) {
  std::vector<EarlierLine> lines;
  lines.reserve(page.size());
  for (const ui::EarlierLine& line : page) {
    EarlierLine shown{QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         line.written.time_since_epoch())
                                                         .count()),
                      line.text,
                      {}};
    for (const ui::EarlierLine::Look& look : line.looks) {
      shown.runs.emplace_back(quint32(look.from), TranscriptLines::Look{look.bold, look.colour});
    }
    lines.push_back(std::move(shown));
  }
  prependEarlier(lines, moreAvailable);
}

void TranscriptView::prependEarlier(const std::vector<EarlierLine>& page, bool moreAvailable) {
  earlierAvailable_ = moreAvailable;
  earlierAsked_ = false;
  QScrollBar* bar = verticalScrollBar();
  rows_.growTo(shown_.lineCount());
  const qint64 rowsBefore = rows_.totalRows();
  const qint64 top = bar->value();
  const qsizetype nearLine = lineNearView();
  const EarlierLines::Added added = shown_.earlier().prepend(page, shown_.firstOwnDay(clock_()));
  if (added.lines > 0 || added.topReplaced) {
    // Every line shown moves down by the page: what was kept for a line
    // follows it, and what was kept for a divider that is another line now goes.
    if (added.topReplaced) layouts_.erase(0);
    std::unordered_map<qsizetype, std::unique_ptr<LaidOutLine>> moved;
    moved.reserve(layouts_.size());
    for (auto& [line, laid] : layouts_) moved.emplace(line + added.lines, std::move(laid));
    layouts_.swap(moved);
    rows_.addEarlier(added.lines, added.topReplaced);
    anchor_.line += added.lines;
    cursor_.line += added.lines;
    pressedLink_.reset();

    // The rows added lie above the row at the top of the view: it stays
    // there, and so does everything the reader sees.
    following_ = false;
    updateScrollRange();
    adjustingScroll_ = true;
    bar->setValue(int(std::min<qint64>(top + rows_.totalRows() - rowsBefore, bar->maximum())));
    adjustingScroll_ = false;
    following_ = bar->value() >= bar->maximum();

    if (search_ && search_->active()) {
      const QString needle = search_->needle();
      search_->setNeedle(needle, nearLine + added.lines);
      findChanged(false);
    }
  }
  updateShowEarlier();
  scheduleRefresh();
}

void TranscriptView::updateShowEarlier() {
  const bool show = earlierAvailable_ && verticalScrollBar()->value() == verticalScrollBar()->minimum();
  if (!showEarlier_) {
    if (!show) return;
    const QString caption = QStringLiteral("Show earlier messages");
    showEarlier_ = named(new QPushButton(caption, viewport()), QStringLiteral("cmdShowEarlier"));
    showEarlier_->setAccessibleName(caption);
    // Reached from the text (Up at the top), so the window's Tab order stays as it is.
    showEarlier_->setFocusPolicy(Qt::ClickFocus);
    showEarlier_->setCursor(Qt::ArrowCursor);
    showEarlier_->installEventFilter(this);
    showEarlier_->hide();
    connect(showEarlier_, &QPushButton::clicked, this, [this] { requestEarlier(); });
  }
  if (show == !showEarlier_->isHidden()) return;
  if (!show && showEarlier_->hasFocus()) setFocus(Qt::OtherFocusReason);
  placeOverlays();
  showEarlier_->setVisible(show);
}

bool TranscriptView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != showEarlier_ || event->type() != QEvent::KeyPress)
    return QAbstractScrollArea::eventFilter(watched, event);
  // The button is a part of the text: Tab goes on from the text, and Escape
  // or Down go back to it.
  switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      showEarlier_->click();
      return true;
    case Qt::Key_Escape:
    case Qt::Key_Down:
      setFocus(Qt::OtherFocusReason);
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      const bool forward = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab;
      setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      focusNextPrevChild(forward);
      return true;
    }
    default:
      return false;
  }
}

// The day between two rules, across the width of the text.
void TranscriptView::drawDivider(QPainter& painter, const QTextLayout& layout, int y) const {
  if (layout.lineCount() == 0) return;
  const QTextLine row = layout.lineAt(0);
  const int middle = y + rowHeight_ / 2;
  const int left = kMargin + int(row.x()) - kDividerGap;
  const int right = kMargin + int(row.x() + row.naturalTextWidth()) + kDividerGap;
  painter.save();
  painter.setPen(colours_.muted());
  if (left > kMargin) painter.drawLine(kMargin, middle, left, middle);
  if (right < viewport()->width() - kMargin) painter.drawLine(right, middle, viewport()->width() - kMargin, middle);
  painter.restore();
}

bool TranscriptView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  showWritten(*static_cast<QHelpEvent*>(event));
  return true;
}

// When the line under the pointer was written: the line's text stays as it
// was written, so the time shows apart from it.
void TranscriptView::showWritten(const QHelpEvent& event) {
  const qint64 row = rowAt(event.pos());
  const QDateTime written =
      row >= 0 && row < rows_.totalRows() ? shown_.written(rows_.lineAt(row).first) : QDateTime();
  if (!written.isValid()) {
    QToolTip::hideText();
    return;
  }
  QToolTip::showText(event.globalPos(), QLocale::system().toString(written, QLocale::LongFormat), viewport());
}

}  // namespace yarnek::qtui
