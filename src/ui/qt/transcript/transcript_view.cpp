#include "ui/qt/transcript/transcript_view.h"

#include "ui/qt/naming/named.h"
#include "ui/qt/transcript/spoken_notice.h"
#include "ui/qt/transcript/transcript_accessible.h"
#include "ui/qt/transcript/transcript_export.h"
#include "ui/qt/transcript/transcript_find_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace yarnek::qtui {
namespace {

// At most one scroll bar update and repaint per frame, however many lines come.
constexpr qint64 kFrameMs = 16;

bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The find bar's highlights, as browsers have them: every match, and the current one.
const QColor kMatchColour(255, 255, 0);
const QColor kCurrentMatchColour(255, 150, 50);

}  // namespace

TranscriptView::TranscriptView(QWidget* parent) : QAbstractScrollArea(parent) {
  TranscriptAccessible::install();
  setFocusPolicy(Qt::StrongFocus);
  // Always shown, so new lines never change the width the text wraps to.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setMouseTracking(true);  // the pointing hand over a link
  viewport()->setAutoFillBackground(false);

  refreshTimer_.setSingleShot(true);
  connect(&refreshTimer_, &QTimer::timeout, this, [this] { refresh(); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (adjustingScroll_) return;
    following_ = value >= verticalScrollBar()->maximum();
    if (following_ && newBelow_) newBelow_->hide();
    updateShowEarlier();
  });
  measureMetrics();
  rows_.reset(0, lines_.lineCount());
}

TranscriptView::~TranscriptView() = default;

// --- the rich-text box operations

QString TranscriptView::text() const { return lines_.text(); }

qsizetype TranscriptView::textLength() const { return lines_.textLength(); }

void TranscriptView::setText(const QString& text) {
  // What came before is told as it was; the text that replaces it is not
  // news, and is not spoken.
  tellArrivals();
  lines_.clear();
  look_ = {};
  lines_.append(text, look_);
  spokenLines_ = lines_.lineCount() - 1;
  shown_.ownReplaced(clock_());
  following_ = true;
  if (newBelow_) newBelow_->hide();
  if (search_) search_->textReplaced();
  forgetLayout();
  scheduleRefresh();
}

void TranscriptView::setSelStart(qsizetype position) {
  // The writers move to the end before every line they add; nothing else
  // places the insertion point, so it always stands at the end.
  Q_ASSERT(position >= lines_.textLength());
}

void TranscriptView::setSelBold(bool bold) { look_.bold = bold; }

void TranscriptView::setSelColor(ui::Colour colour) { look_.colour = colour & 0xFFFFFF; }

void TranscriptView::setSelText(const QString& text) {
  if (text.isEmpty()) return;
  const qsizetype at = lines_.textLength();
  // Only the open last line changes; the lines before it keep their layouts.
  const qsizetype openLine = shown_.firstOwn() + lines_.lineCount() - 1;
  // A caret at the end stays there, as a text box's does; it is not told to
  // a screen reader, which hears the text arrive instead.
  const bool caretAtEnd = !hasSelection() && cursor_ == endPoint();
  lines_.append(text, look_);
  if (caretAtEnd) anchor_ = cursor_ = endPoint();
  if (shown_.ownUndated()) shown_.ownWritten(clock_());
  layouts_.erase(openLine);
  if (openLine < rows_.lineCount()) rows_.forget(openLine);
  if (search_) search_->linesChanged(openLine);
  // A screen reader is told at the next frame, with whatever else came meanwhile.
  if (QAccessible::isActive() && !untoldFrom_) untoldFrom_ = at;
  scheduleRefresh();
}

void TranscriptView::tellArrivals() {
  if (!untoldFrom_) return;
  const qsizetype from = *untoldFrom_;
  untoldFrom_.reset();
  // A screen reader keeps its own copy of the text from what it is told, so
  // it is told the text as stored: a lone CR or LF from the server is a line
  // break there, read as CR LF like every other. Told the text as given, the
  // reader would count one character less, and every offset after it would
  // be one off. Told once a frame, however many runs and lines came, a
  // flood reaches it as a few dozen events a second, not two a line.
  QAccessibleTextInsertEvent inserted(this, int(from), lines_.textBetween(from, lines_.textLength()));
  QAccessible::updateAccessibility(&inserted);
  // The lines finished since are spoken (not those from before a reader
  // came); a reader that falls behind hears the latest only, so only those
  // are read out of the store.
  const qsizetype finished = lines_.lineCount() - 1;
  const qsizetype first = std::max(spokenLines_, lines_.lineAt(from));
  QStringList latest;
  for (qsizetype line = finished - 1; line >= first && latest.size() < SpokenNotice::kMostTold; --line) {
    QString text = lines_.lineText(line).trimmed();
    if (!text.isEmpty()) latest.prepend(std::move(text));
  }
  spokenLines_ = finished;
  if (!arrivals_ && !latest.isEmpty()) arrivals_ = new SpokenNotice(this, SpokenNotice::Held::Each);
  for (const QString& text : latest) arrivals_->say(text);
}

// --- layout and scrolling

void TranscriptView::scheduleRefresh() {
  if (refreshTimer_.isActive()) return;
  const qint64 since = sinceRefresh_.isValid() ? sinceRefresh_.elapsed() : kFrameMs;
  refreshTimer_.start(since >= kFrameMs ? 0 : int(kFrameMs - since));
}

void TranscriptView::refresh() {
  refreshTimer_.stop();
  sinceRefresh_.start();
  tellArrivals();
  rows_.growTo(shown_.lineCount());
  if (isVisible() && following_) {
    // Lay out the lines at the bottom now, so the scroll range fits them exactly.
    int rows = 0;
    for (qsizetype line = shown_.lineCount() - 1; line >= 0 && rows < visibleRows(); --line) {
      if (!rows_.isMeasured(line)) layoutOf(line);
      rows += rows_.rows(line);
    }
  }
  const bool arrived = lines_.textLength() != refreshedLength_;
  refreshedLength_ = lines_.textLength();
  updateScrollRange();
  if (arrived && !following_) showNewBelow();
  updateShowEarlier();
  viewport()->update();
}

void TranscriptView::forgetLayout() {
  layouts_.clear();
  rows_.reset(shown_.firstOwn(), lines_.lineCount());
  laidOutWidth_ = wrapWidth();
  anchor_ = cursor_ = TextPoint{};
  selecting_ = false;
}

void TranscriptView::measureMetrics() {
  QFont bold = font();
  bold.setWeight(QFont::Bold);
  rowHeight_ = std::max({1, QFontMetrics(font()).lineSpacing(), QFontMetrics(bold).lineSpacing()});
}

// Rows under the find bar do not count: the last line scrolls up above it.
int TranscriptView::visibleRows() const {
  return std::max(1, (viewport()->height() - kMargin - coveredAtBottom()) / rowHeight_);
}

int TranscriptView::wrapWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }

void TranscriptView::updateScrollRange() {
  QScrollBar* bar = verticalScrollBar();
  const qint64 maximum = std::max<qint64>(0, rows_.totalRows() - visibleRows());
  adjustingScroll_ = true;
  bar->setRange(0, int(std::min<qint64>(maximum, std::numeric_limits<int>::max())));
  bar->setPageStep(visibleRows());
  bar->setSingleStep(1);
  if (following_) {
    // While the button is held to select, the text stays still under the
    // pointer; the new lines wait below as they do for a reader scrolled up.
    if (selecting_ && bar->value() < bar->maximum())
      following_ = false;
    else
      bar->setValue(bar->maximum());
  }
  adjustingScroll_ = false;
}

TranscriptView::LaidOutLine& TranscriptView::laidOut(qsizetype line) {
  std::unique_ptr<LaidOutLine>& slot = layouts_[line];
  if (slot) return *slot;
  slot = std::make_unique<LaidOutLine>(shown_.lineText(line), font());
  const QString text = slot->layout.text();
  QList<QTextLayout::FormatRange> formats;
  const auto addFormat = [&formats](qsizetype start, qsizetype end, const QTextCharFormat& format) {
    formats.append({int(start), int(end - start), format});
  };
  // Earlier lines are muted in the palette's colour for text that is not the
  // conversation's own; they keep their bold flags.
  const bool earlier = shown_.isEarlier(line);
  const QColor muted = colours_.muted();
  const std::span<const TranscriptLines::Run> runs = shown_.runs(line);
  for (size_t r = 0; r < runs.size(); ++r) {
    const TranscriptLines::Look look = runs[r].look();
    const qsizetype start = runs[r].start();
    const qsizetype end = r + 1 < runs.size() ? runs[r + 1].start() : text.size();
    QTextCharFormat format;
    if (look.bold) format.setFontWeight(QFont::Bold);
    format.setForeground(earlier ? muted : colours_.shown(look.colour));
    // Links are looked for here, not as lines arrive: only shown lines are
    // laid out, so a flood finds none.
    qsizetype at = start;
    for (TranscriptLink& link : findLinks(text, start, end)) {
      if (link.start > at) addFormat(at, link.start, format);
      QTextCharFormat linkFormat = format;
      linkFormat.setFontUnderline(true);
      at = link.start + link.length;
      addFormat(link.start, at, linkFormat);
      slot->links.push_back(std::move(link));
    }
    if (end > at) addFormat(at, end, format);
  }
  slot->layout.setFormats(formats);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  if (shown_.isDivider(line)) option.setAlignment(Qt::AlignHCenter);
  slot->layout.setTextOption(option);
  slot->layout.setCacheEnabled(true);
  slot->layout.beginLayout();
  int rows = 0;
  for (QTextLine row = slot->layout.createLine(); row.isValid(); row = slot->layout.createLine()) {
    row.setLineWidth(wrapWidth());
    row.setPosition(QPointF(0, rows * rowHeight_));
    ++rows;
  }
  slot->layout.endLayout();
  rows_.setRows(line, std::max(1, rows));
  return *slot;
}

void TranscriptView::dropLayoutsOutside(qsizetype first, qsizetype last) {
  // A few screens' worth are kept; beyond that, only what is on the screen.
  if (layouts_.size() <= size_t(4 * visibleRows() + 64)) return;
  std::erase_if(layouts_, [first, last](const auto& entry) { return entry.first < first || entry.first > last; });
}

void TranscriptView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), palette().base());
  painter.setPen(palette().text().color());
  rows_.growTo(shown_.lineCount());
  const qint64 totalBefore = rows_.totalRows();
  auto [line, rowInLine] = rows_.lineAt(verticalScrollBar()->value());
  const qsizetype first = line;
  int y = kMargin - rowInLine * rowHeight_;
  for (; line < shown_.lineCount() && y < viewport()->height(); ++line) {
    QTextLayout& layout = layoutOf(line);
    if (y + rows_.rows(line) * rowHeight_ > event->rect().top()) {
      layout.draw(&painter, QPointF(kMargin, y), decorationsIn(line, layout.text()));
      if (shown_.isDivider(line)) drawDivider(painter, layout, y);
      if (line == cursor_.line) drawCaret(painter, layout, line, y);
    }
    y += rows_.rows(line) * rowHeight_;
  }
  dropLayoutsOutside(first, line);
  // Lines measured just now may differ from the one row they were counted as.
  if (rows_.totalRows() != totalBefore) scheduleRefresh();
}

void TranscriptView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (wrapWidth() != laidOutWidth_) {
    // Every line wraps anew: keep the line at the top where it is.
    const qsizetype top = rows_.lineAt(verticalScrollBar()->value()).first;
    const TextPoint anchor = anchor_, cursor = cursor_;
    forgetLayout();
    anchor_ = anchor;
    cursor_ = cursor;
    if (!following_) {
      updateScrollRange();
      adjustingScroll_ = true;
      verticalScrollBar()->setValue(int(std::min<qint64>(top, std::numeric_limits<int>::max())));
      adjustingScroll_ = false;
    }
  }
  placeOverlays();
  refresh();
}

void TranscriptView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  refresh();
}

void TranscriptView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // The lines are drawn in colours worked out from the palette, and laid out with them.
  if (event->type() == QEvent::PaletteChange) {
    colours_ = TranscriptColours(palette());
    layouts_.clear();
    viewport()->update();
  }
  if (event->type() == QEvent::FontChange) {
    const TextPoint anchor = anchor_, cursor = cursor_;
    measureMetrics();
    forgetLayout();
    anchor_ = anchor;
    cursor_ = cursor;
    scheduleRefresh();
  }
}

void TranscriptView::scrollContentsBy(int, int) { viewport()->update(); }

// --- reading, selecting and copying

void TranscriptView::keyPressEvent(QKeyEvent* event) {
  QScrollBar* bar = verticalScrollBar();
  const int key = event->key();
  if ((key == Qt::Key_Up || key == Qt::Key_PageUp || key == Qt::Key_Home) && bar->value() == bar->minimum() &&
      showEarlier_ && !showEarlier_->isHidden() && event->modifiers() == Qt::NoModifier &&
      (!caretInView() || rowStep(caretStart(), -1) == caretStart())) {
    // At the top, one more step up reaches what lies above.
    showEarlier_->setFocus(Qt::OtherFocusReason);
  } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
             (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && linkAtCaret()) {
    openLink(linkAtCaret()->url);
  } else if (event == QKeySequence::SelectAll) {
    selectAll();
  } else if (event == QKeySequence::Copy) {
    copy(QClipboard::Clipboard);
  } else if (!moveCaret(*event)) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->accept();
}

void TranscriptView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();  // the caret shows
}

void TranscriptView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void TranscriptView::openLink(const QUrl& url) { QDesktopServices::openUrl(url); }

TextPoint TranscriptView::endPoint() const {
  return {shown_.lineCount() - 1, shown_.lineLength(shown_.lineCount() - 1)};
}

qint64 TranscriptView::rowAt(const QPoint& position) {
  rows_.growTo(shown_.lineCount());
  return verticalScrollBar()->value() + qint64(std::floor(double(position.y() - kMargin) / rowHeight_));
}

TextPoint TranscriptView::pointAt(const QPoint& position) {
  const qint64 row = rowAt(position);
  if (row < 0) return {};
  if (row >= rows_.totalRows()) return endPoint();
  const auto [line, rowInLine] = rows_.lineAt(row);
  const QTextLayout& layout = layoutOf(line);
  if (rowInLine >= layout.lineCount()) return {line, shown_.lineLength(line)};
  return {line, layout.lineAt(rowInLine).xToCursor(position.x() - kMargin)};
}

std::optional<TranscriptView::LinkUnder> TranscriptView::linkAt(const QPoint& position) {
  const qint64 row = rowAt(position);
  if (row < 0 || row >= rows_.totalRows()) return std::nullopt;
  const auto [line, rowInLine] = rows_.lineAt(row);
  LaidOutLine& laid = laidOut(line);
  if (laid.links.empty() || rowInLine >= laid.layout.lineCount()) return std::nullopt;
  // On a character of the row, not in the empty space beside it.
  const QTextLine textRow = laid.layout.lineAt(rowInLine);
  const qreal x = position.x() - kMargin;
  if (x < textRow.x() || x >= textRow.x() + textRow.naturalTextWidth()) return std::nullopt;
  const qsizetype column = textRow.xToCursor(x, QTextLine::CursorOnCharacter);
  for (const TranscriptLink& link : laid.links)
    if (column >= link.start && column < link.start + link.length) return LinkUnder{{line, link.start}, link.url};
  return std::nullopt;
}

void TranscriptView::showLinkCursor(const QPoint& position) {
  const bool overLink = linkAt(position).has_value();
  if (overLink == overLink_) return;
  overLink_ = overLink;
  viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

QList<QTextLayout::FormatRange> TranscriptView::selectionIn(qsizetype line) const {
  if (!hasSelection()) return {};
  const TextPoint from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
  if (line < from.line || line > to.line) return {};
  const qsizetype start = line == from.line ? from.column : 0;
  const qsizetype end = line == to.line ? to.column : shown_.lineLength(line);
  if (end <= start) return {};
  QTextLayout::FormatRange range;
  range.start = int(start);
  range.length = int(end - start);
  range.format.setBackground(palette().highlight());
  range.format.setForeground(palette().highlightedText());
  return {range};
}

void TranscriptView::selectAll() {
  const TextPoint anchor = anchor_, cursor = cursor_;
  anchor_ = {};
  cursor_ = endPoint();
  caretChanged(anchor, cursor);
}

void TranscriptView::copy(QClipboard::Mode mode) const {
  if (!hasSelection()) return;
  const TextPoint from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
  auto* data = new QMimeData;
  data->setText(plainTextBetween(shown_, from, to));
  data->setHtml(htmlBetween(shown_, from, to));
  QGuiApplication::clipboard()->setMimeData(data, mode);
}

void TranscriptView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const QPoint position = event->position().toPoint();
  const TextPoint at = pointAt(position);
  const bool extending = event->modifiers() & Qt::ShiftModifier;
  const TextPoint anchor = anchor_, cursor = cursor_;
  if (!extending) anchor_ = at;
  cursor_ = at;
  caretX_.reset();
  selecting_ = true;
  pressedLink_ = extending ? std::nullopt : linkAt(position);
  pressedAt_ = position;
  caretChanged(anchor, cursor);
  event->accept();
}

void TranscriptView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!selecting_) {
    showLinkCursor(at);
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  if (pressedLink_) {
    // A press on a link selects nothing until it has become a drag.
    if ((at - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
      event->accept();
      return;
    }
    pressedLink_.reset();
  }
  // Dragging past an edge scrolls the text along under the pointer.
  if (at.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (at.y() > viewport()->height()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  const TextPoint cursor = cursor_;
  cursor_ = pointAt(at);
  caretChanged(anchor_, cursor);
  event->accept();
}

void TranscriptView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !selecting_) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  selecting_ = false;
  // A click: pressed and released on the same link without a drag.
  const std::optional<LinkUnder> pressed = std::exchange(pressedLink_, std::nullopt);
  if (pressed && linkAt(event->position().toPoint()) == pressed) openLink(pressed->url);
  if (QGuiApplication::clipboard()->supportsSelection()) copy(QClipboard::Selection);
  event->accept();
}

void TranscriptView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseDoubleClickEvent(event);
    return;
  }
  const TextPoint at = pointAt(event->position().toPoint());
  const QString line = shown_.lineText(at.line);
  qsizetype start = std::min(at.column, line.size()), end = start;
  while (start > 0 && isWordCharacter(line[start - 1])) --start;
  while (end < line.size() && isWordCharacter(line[end])) ++end;
  const TextPoint anchor = anchor_, cursor = cursor_;
  anchor_ = {at.line, start};
  cursor_ = {at.line, end};
  caretChanged(anchor, cursor);
  selecting_ = false;
  // Its first click opened a link under it already; this one only selects.
  pressedLink_.reset();
  if (QGuiApplication::clipboard()->supportsSelection()) copy(QClipboard::Selection);
  viewport()->update();
  event->accept();
}

void TranscriptView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copyAction = menu.addAction(tr("&Copy"), this, [this] { copy(QClipboard::Clipboard); });
  copyAction->setObjectName(QStringLiteral("mnuCopy"));
  copyAction->setShortcut(QKeySequence::Copy);
  copyAction->setEnabled(hasSelection());
  QAction* selectAllAction = menu.addAction(tr("Select &All"), this, [this] { selectAll(); });
  selectAllAction->setObjectName(QStringLiteral("mnuSelectAll"));
  selectAllAction->setShortcut(QKeySequence::SelectAll);
  if (contextMenuAdditions_) contextMenuAdditions_(menu);
  menu.exec(event->globalPos());
}

QList<QTextLayout::FormatRange> TranscriptView::decorationsIn(qsizetype line, const QString& text) const {
  QList<QTextLayout::FormatRange> ranges;
  if (search_ && search_->active()) {
    const QString& needle = search_->needle();
    const std::span<const TranscriptLines::Run> runs = shown_.runs(line);
    for (qsizetype at = nextMatchIn(text, needle, 0); at >= 0; at = nextMatchIn(text, needle, at + needle.size())) {
      QTextLayout::FormatRange range;
      range.start = int(at);
      range.length = int(needle.size());
      // The background only: the text keeps its bold flag and colour.
      range.format.setBackground(search_->current() == TextPoint{line, at} ? kCurrentMatchColour : kMatchColour);
      if (!colours_.darkBackground()) {
        ranges.append(range);
        continue;
      }
      // On the light highlight, text lightened for a dark background would
      // fade: there it takes its colours as written, run by run.
      const qsizetype end = at + needle.size();
      for (size_t r = 0; r < runs.size(); ++r) {
        const qsizetype from = std::max(at, runs[r].start());
        const qsizetype to = std::min(end, r + 1 < runs.size() ? runs[r + 1].start() : text.size());
        if (to <= from) continue;
        range.start = int(from);
        range.length = int(to - from);
        range.format.setForeground(storedColour(runs[r].look().colour));
        ranges.append(range);
      }
    }
  }
  ranges.append(selectionIn(line));  // drawn last, over the matches
  return ranges;
}

// --- finding

void TranscriptView::offerFind(QWidget* focusAfter) {
  focusAfterFind_ = focusAfter;
  new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this, [this] { openFind(); });
  new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { stepFind(true); });
  new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this, [this] { stepFind(false); });
}

bool TranscriptView::findOpen() const { return findBar_ && !findBar_->isHidden(); }

void TranscriptView::openFind() {
  if (!findBar_) {
    search_ = std::make_unique<TranscriptSearch>(shown_);
    search_->setChangeHandler([this](bool moved) { findChanged(moved); });
    // A child of the viewport, made last in the window: while hidden it is
    // no stop of the window's Tab order, which stays as it was.
    findBar_ = new TranscriptFindBar(viewport());
    findBar_->hide();
    findBar_->setTextHandler([this](const QString& text) {
      search_->setNeedle(text, lineNearView());
      findChanged(false);
    });
    findBar_->setStepHandler([this](bool forward) { stepFind(forward); });
    findBar_->setCloseHandler([this] { closeFind(); });
  }
  if (!findOpen()) {
    findBar_->show();
    placeOverlays();
    refresh();
    search_->setNeedle(findBar_->text(), lineNearView());
    findChanged(false);
  }
  findBar_->focusText();
}

void TranscriptView::closeFind() {
  if (!findOpen()) return;
  QScrollBar* bar = verticalScrollBar();
  const bool atBottom = bar->value() >= bar->maximum();
  findBar_->hide();
  search_->setNeedle(QString(), 0);  // no highlights, and the index is freed
  // The rows it covered count again; a reader who was at the bottom stays there.
  if (atBottom) following_ = true;
  placeOverlays();
  refresh();
  (focusAfterFind_ ? focusAfterFind_ : static_cast<QWidget*>(this))->setFocus(Qt::OtherFocusReason);
}

void TranscriptView::stepFind(bool forward) {
  if (!findOpen()) {
    openFind();
    return;
  }
  if (forward)
    search_->next();
  else
    search_->previous();
}

void TranscriptView::findChanged(bool moved) {
  findBar_->setCount(
      findCountText(search_->active(), search_->ordinal(), search_->counted(), search_->complete()));
  if (moved) showMatch(search_->current(), search_->needle().size());
  viewport()->update();
}

qsizetype TranscriptView::lineNearView() const {
  if (search_ && search_->hasCurrent()) return search_->current().line;
  if (rows_.lineCount() == 0) return 0;
  return rows_.lineAt(verticalScrollBar()->value()).first;
}

qint64 TranscriptView::firstRowOf(qsizetype line) const {
  // Each line before it takes at least one row, and at most all the extra rows more.
  qint64 low = line, high = line + (rows_.totalRows() - rows_.lineCount());
  while (low < high) {
    const qint64 middle = low + (high - low) / 2;
    if (rows_.lineAt(middle).first < line)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

std::pair<qint64, qint64> TranscriptView::rowsOf(TextPoint at, qsizetype length) {
  rows_.growTo(shown_.lineCount());
  const QTextLayout& layout = layoutOf(at.line);
  // The lines that may show above it are measured now: drawing them later
  // must not push it down out of view.
  int above = 0;
  for (qsizetype line = at.line - 1; line >= 0 && above < visibleRows(); --line) {
    layoutOf(line);
    above += rows_.rows(line);
  }
  updateScrollRange();
  const qint64 lineRow = firstRowOf(at.line);
  return {lineRow + rowOfColumn(layout, at.column),
          lineRow + rowOfColumn(layout, at.column + std::max<qsizetype>(1, length) - 1)};
}

void TranscriptView::showMatch(TextPoint at, qsizetype length) {
  const auto [top, bottom] = rowsOf(at, length);
  const int shown = visibleRows();
  QScrollBar* bar = verticalScrollBar();
  if (top < bar->value() || bottom >= qint64(bar->value()) + shown) {
    // Into the middle of the view, its first row shown if it is taller than that.
    const qint64 target = top - std::max<qint64>(0, (shown - (bottom - top + 1)) / 2);
    bar->setValue(int(std::clamp<qint64>(target, 0, bar->maximum())));
  }
  viewport()->update();
}

// --- new lines below a reader who scrolled up

void TranscriptView::showNewBelow() {
  if (!newBelow_) {
    newBelow_ = named(new QPushButton(QStringLiteral("New messages below"), viewport()), QStringLiteral("cmdNewMessages"));
    newBelow_->setFocusPolicy(Qt::NoFocus);  // never a stop of the window's Tab order
    newBelow_->setCursor(Qt::ArrowCursor);
    connect(newBelow_, &QPushButton::clicked, this, [this] { followNewLines(); });
  }
  placeOverlays();
  newBelow_->show();
}

void TranscriptView::followNewLines() {
  following_ = true;
  if (newBelow_) newBelow_->hide();
  refresh();
}

int TranscriptView::coveredAtBottom() const { return findOpen() ? findBar_->height() : 0; }

// The find bar across the bottom of the text, the button centred just above
// it; "Show earlier messages" centred at the top.
void TranscriptView::placeOverlays() {
  const QRect area = viewport()->rect();
  if (showEarlier_) {
    const QSize size = showEarlier_->sizeHint().boundedTo(area.size());
    showEarlier_->setGeometry((area.width() - size.width()) / 2, 2, size.width(), size.height());
  }
  int bottom = area.bottom() + 1;
  if (findBar_) {
    const int height = findBar_->sizeHint().height();
    findBar_->setGeometry(0, bottom - height, area.width(), height);
    if (findOpen()) bottom -= height;
  }
  if (newBelow_) {
    const QSize size = newBelow_->sizeHint().boundedTo(area.size());
    newBelow_->setGeometry((area.width() - size.width()) / 2, bottom - size.height() - 2, size.width(), size.height());
  }
}

}  // namespace yarnek::qtui
