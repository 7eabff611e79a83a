#pragma once
// The transcript of the room and conversation windows: read-only, selectable
// (mouse, keyboard, Ctrl+A) and copyable (Ctrl+C puts plain text and HTML with the
// bold flags and colours on the clipboard), scrolled with the wheel, the
// scroll bar and the caret's keys. It follows new lines while the
// reader is at the bottom and stays put while the reader has scrolled up.
// Text is only ever added at the end, as plain text with the bold flag and
// colour set before it; nothing is read as markup. Web addresses in it are
// drawn underlined in their run's colour and open in the browser on a click
// (TranscriptLink); the text itself stays as it came. The background and the
// text are the palette's, and each run's colour is drawn as it reads on that
// background (TranscriptColours), while what is kept and copied has the
// colours as they were set.
//
// Built for floods: lines are stored compactly (TranscriptLines), only the
// lines shown are laid out, and however many lines one arrival brings, the
// view updates its scroll bar and repaints at most once per frame. Appending
// a line costs the same at line 100,000 as at line 10, and no line is dropped.
//
// Ctrl+F opens a find bar over the bottom of the text (TranscriptFindBar):
// every match in the shown lines is highlighted, the current one in another
// colour and scrolled into view; the lines are searched a few milliseconds at
// a time (TranscriptSearch), so a million of them never hold the window up.
// While the reader has scrolled up (or holds the mouse button down selecting)
// new lines do not move the text: a "New messages below" button shows over
// its bottom instead, above the find bar when that is open, and a click on it
// or scrolling to the bottom follows the new lines again.
//
// Earlier lines (the history from before the transcript's own) show only on
// request: while there are some, "Show earlier messages" shows over the top of
// the text for a reader scrolled to the top; a click on it, or Enter or Space
// on it (Up, PageUp or Home at the top reach it from the text, and it is no
// stop of the window's Tab order), asks for them, and each page goes above
// what is shown, muted, divided by day, without moving what the reader sees.
// They are found, selected and copied with the rest, but they are not the
// logic's text: text(), textLength() and every position it uses count the
// transcript's own lines alone, and so does what a screen reader is told.
// Hovering a line shows when it was written.
//
// The text has a caret, as a read-only text box has, drawn while the view has
// the focus: Left, Right (Ctrl: by a word), Up, Down (by wrapped row), Home, End (of the row),
// PageUp, PageDown, Ctrl+Home and Ctrl+End move it, with Shift they select,
// and a click puts it where it lands. It moves over the transcript's own
// lines only (a screen reader, told the logic's text, could not be told
// where it stands in an earlier line); a caret out of view when a key moves it
// starts from the top of the view, and one at the end of the text stays there
// as lines arrive. A screen reader is told where it moves and what it selects.
// Enter with the caret on a web address opens it, as a click does.

#include "ui/earlier_transcript.h"
#include "ui/qt/transcript/earlier_lines.h"
#include "ui/qt/transcript/shown_lines.h"
#include "ui/qt/transcript/shown_rows.h"
#include "ui/qt/transcript/transcript_colours.h"
#include "ui/qt/transcript/transcript_lines.h"
#include "ui/qt/transcript/transcript_links.h"
#include "ui/qt/transcript/transcript_search.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTextLayout>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QHelpEvent;
class QMenu;
class QPainter;
class QPushButton;

namespace yarnek::qtui {

class SpokenNotice;
class TranscriptFindBar;

class TranscriptView final : public QAbstractScrollArea, public ui::RichTextBox, public ui::EarlierTranscript {
 public:
  explicit TranscriptView(QWidget* parent = nullptr);
  ~TranscriptView() override;

  QString text() const override;
  qsizetype textLength() const override;
  void setText(const QString& text) override;
  void setSelStart(qsizetype position) override;
  void setSelBold(bool bold) override;
  void setSelColor(ui::Colour colour) override;
  void setSelText(const QString& text) override;

  // The stored lines, for readers that want a part of the text only.
  const TranscriptLines& lines() const { return lines_; }
  // Every line shown, the earlier ones above those; what the find bar, the
  // selection and the line numbers below count.
  const ShownLines& shownLines() const { return shown_; }

  // Whether there are earlier lines to ask for. A request is made once: the
  // next comes after the answer (prependEarlier) or another call of this.
  void setEarlierAvailable(bool available) override;
  bool earlierAvailable() const { return earlierAvailable_; }
  void setEarlierRequestHandler(std::function<void()> handler) override { earlierRequested_ = std::move(handler); }
  // The logic's page, in its terms: as prependEarlier.
  void showEarlier(const std::vector<ui::EarlierLine>& page, bool moreAvailable) override;
  // The answer: `page`, oldest first, goes above every line shown, and
  // `moreAvailable` says whether there are still earlier ones.
  void prependEarlier(const std::vector<EarlierLine>& page, bool moreAvailable);
  // What says when the transcript's own lines are written (the time now, but
  // for tests).
  void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

  // How many lines were laid out since the text, width or font last changed:
  // only lines that were shown (or clicked) ever are.
  qsizetype laidOutLines() const { return rows_.measuredCount(); }
  // The layout a line is drawn with (its formats say how each part looks),
  // laid out now if it was not.
  const QTextLayout& lineLayout(qsizetype line) { return layoutOf(line); }

  // Ctrl+F anywhere in the window opens the find bar, F3 and Shift+F3 go to
  // the next and previous match; when the bar closes, `focusAfter` (or this
  // view, if null) gets the focus back.
  void offerFind(QWidget* focusAfter);
  void openFind();
  void closeFind();
  bool findOpen() const;
  // The search behind the find bar; null until the bar was first opened.
  const TranscriptSearch* search() const { return search_.get(); }
  // The text follows new lines again from the bottom (a click on "New messages below").
  void followNewLines();
  // The caret and the selection in the logic's text (a selection's ends
  // within earlier lines count as its start): what a screen reader is told.
  qsizetype caretOffset() const;
  // Where the selection starts and ends, start <= end; equal when nothing is.
  std::pair<qsizetype, qsizetype> selectedOffsets() const;
  // Selects from `anchor` to `caret` (nothing when they are equal), the caret
  // scrolled into view.
  void selectOffsets(qsizetype anchor, qsizetype caret);
  // Where the character at `offset` is drawn, in global coordinates; empty
  // past the end. Only its own line is laid out for it.
  QRect characterRect(qsizetype offset);
  // The offset of the character at a global point, -1 where no character of
  // the logic's text is.
  qsizetype offsetAtPoint(const QPoint& global);
  // Scrolls the text from `from` up to `to` into view.
  void showOffsets(qsizetype from, qsizetype to);
  // The web addresses in the line the caret is in, in the logic's offsets:
  // the ones a screen reader is told of, and Enter on one opens it.
  std::vector<TranscriptLink> linksAtCaretLine();
  // The address the caret stands on (before its first character up to
  // after its last), if any.
  std::optional<TranscriptLink> linkAtCaret();
  // Hands an address to the desktop to open, as a click on it does.
  static void openLink(const QUrl& url);

  // Entries of the window's own below Copy and Select All in the context
  // menu, added to each menu as it opens.
  void setContextMenuAdditions(std::function<void(QMenu&)> add) { contextMenuAdditions_ = std::move(add); }

  // Changes wait for the next frame to reach the scroll bar, the "New
  // messages below" button and the screen; until then they do not show.
  bool refreshPending() const { return refreshTimer_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Where the caret is drawn, while it is in view: the Menu key and
  // Shift+F10 open the context menu there.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static constexpr int kMargin = 4;  // between the frame and the text, as a plain text box has

  // A laid-out line and the web addresses in it, found as it was laid out.
  struct LaidOutLine {
    LaidOutLine(const QString& text, const QFont& font) : layout(text, font) {}
    QTextLayout layout;
    std::vector<TranscriptLink> links;
  };
  // A web address under the pointer: where it starts and what it opens.
  struct LinkUnder {
    TextPoint start;
    QUrl url;
    bool operator==(const LinkUnder&) const = default;
  };

  void scheduleRefresh();
  void refresh();
  void forgetLayout();
  void measureMetrics();
  void updateScrollRange();
  int visibleRows() const;
  int wrapWidth() const;
  LaidOutLine& laidOut(qsizetype line);
  QTextLayout& layoutOf(qsizetype line) { return laidOut(line).layout; }
  void dropLayoutsOutside(qsizetype first, qsizetype last);

  // The row under a point of the viewport, counted from the first row of
  // the text; it may lie before or after the text.
  qint64 rowAt(const QPoint& position);
  TextPoint pointAt(const QPoint& position);
  std::optional<LinkUnder> linkAt(const QPoint& position);
  void showLinkCursor(const QPoint& position);
  TextPoint endPoint() const;
  bool hasSelection() const { return anchor_ != cursor_; }
  QList<QTextLayout::FormatRange> selectionIn(qsizetype line) const;
  // The matches of the find bar in a line, then the selection over them.
  QList<QTextLayout::FormatRange> decorationsIn(qsizetype line, const QString& text) const;
  void selectAll();
  void copy(QClipboard::Mode mode) const;

  // The caret (transcript_view_caret.cpp).
  // The row of a line's layout that holds `column`.
  static int rowOfColumn(const QTextLayout& layout, qsizetype column);
  TextPoint pointOfOffset(qsizetype offset) const;
  qsizetype offsetOfPoint(TextPoint point) const;
  // Moves the caret for a caret key, Shift selecting; false for any other key.
  bool moveCaret(const QKeyEvent& event);
  TextPoint caretStart();
  TextPoint rowStep(TextPoint from, int rows);
  bool caretInView();
  // Tells a screen reader what changed since the caret and the anchor were
  // `anchor` and `cursor`, and repaints.
  void caretChanged(TextPoint anchor, TextPoint cursor);
  void scrollToCaret();
  // The caret's place in the view's own coordinates; empty while it is out of view.
  QRect caretRect() const;
  void drawCaret(QPainter& painter, const QTextLayout& layout, qsizetype line, int y) const;
  std::optional<qreal> caretX_;  // the x Up and Down keep to, across shorter rows

  TranscriptLines lines_;
  ShownLines shown_{lines_};
  TranscriptLines::Look look_;
  TranscriptColours colours_{palette()};
  // In UTC: the local time is worked out only when a time is shown, since
  // asking for it reads the system's time zone (a file) every time.
  std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTimeUtc(); };

  ShownRows rows_;
  std::unordered_map<qsizetype, std::unique_ptr<LaidOutLine>> layouts_;
  int rowHeight_ = 1;
  int laidOutWidth_ = -1;
  bool following_ = true;
  bool adjustingScroll_ = false;

  TextPoint anchor_;
  TextPoint cursor_;
  bool selecting_ = false;
  // The link the left button went down on, while the press may still become
  // a click on it rather than a drag; and where it went down.
  std::optional<LinkUnder> pressedLink_;
  QPoint pressedAt_;
  bool overLink_ = false;  // the pointing hand is shown

  // The find bar, its search, the "New messages below" button and where the
  // keyboard goes after the bar: made when first needed.
  void stepFind(bool forward);
  void findChanged(bool moved);
  void showMatch(TextPoint at, qsizetype length);
  // The first and last rows of the text from `at` on for `length`
  // characters, the lines that may show above it measured first.
  std::pair<qint64, qint64> rowsOf(TextPoint at, qsizetype length);
  qint64 firstRowOf(qsizetype line) const;
  qsizetype lineNearView() const;
  void showNewBelow();
  void placeOverlays();
  int coveredAtBottom() const;

  std::unique_ptr<TranscriptSearch> search_;
  TranscriptFindBar* findBar_ = nullptr;
  QWidget* focusAfterFind_ = nullptr;
  QPushButton* newBelow_ = nullptr;

  // "Show earlier messages": shown at the top while there are earlier lines.
  void updateShowEarlier();
  void requestEarlier();
  void drawDivider(QPainter& painter, const QTextLayout& layout, int y) const;
  void showWritten(const QHelpEvent& event);
  QPushButton* showEarlier_ = nullptr;
  bool earlierAvailable_ = false;
  bool earlierAsked_ = false;  // a request is on its way
  std::function<void()> earlierRequested_;
  std::function<void(QMenu&)> contextMenuAdditions_;
  qsizetype refreshedLength_ = 0;  // the text's length at the last refresh: more has arrived since

  QTimer refreshTimer_;
  QElapsedTimer sinceRefresh_;

  // What a screen reader has not been told yet: the text from this offset
  // on, and the lines from this one on (of the transcript's own).
  void tellArrivals();
  std::optional<qsizetype> untoldFrom_;
  qsizetype spokenLines_ = 0;
  SpokenNotice* arrivals_ = nullptr;  // made when a line is first spoken
};

}  // namespace yarnek::qtui
