// The find bar of a transcript view, on the offscreen platform: what it
// highlights, its count, Enter and Shift+Enter round the matches, a match in
// a wrapped line, lines that arrive while it is open, and Esc.

#include "ui/qt/transcript/transcript_colours.h"
#include "ui/qt/transcript/transcript_find_bar.h"
#include "ui/qt/transcript/transcript_view.h"

#include "accessibility_bus.h"
#include "transcript_clicks.h"
#include "wait_until.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace yarnek::qtui {
namespace {

// How the bar marks matches: every one, and the current one.
const QColor kMatch(255, 255, 0);
const QColor kCurrent(255, 150, 50);

void appendLine(TranscriptView& view, const QString& text) {
  view.setSelStart(view.textLength());
  view.setSelBold(false);
  view.setSelColor(ui::Black);
  view.setSelText(text + QStringLiteral("\r\n"));
}

// A transcript with a compose box under it in one window, as the room and
// conversation windows have them; the bar gives the focus back to the box.
struct FindWindow {
  explicit FindWindow(const QStringList& lines = {}, int width = 369, int height = 241) {
    window.resize(width, height + 30);
    view = new TranscriptView(&window);
    view->setGeometry(0, 0, width, height);
    compose = new QLineEdit(&window);
    compose->setObjectName(QStringLiteral("txtSend"));
    compose->setGeometry(0, height, width, 30);
    view->offerFind(compose);
    for (const QString& line : lines) appendLine(*view, line);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    compose->setFocus();
    EXPECT_TRUE(test::waitUntilSettled(*view));
  }
  QLineEdit* box() const { return window.findChild<QLineEdit*>(QStringLiteral("txtFind")); }
  QWidget* bar() const { return window.findChild<QWidget*>(QStringLiteral("fraFind")); }
  QString count() const { return window.findChild<QLabel*>(QStringLiteral("lblFindCount"))->text(); }
  // Ctrl+F, then the text typed key by key; waits until every line is read.
  void find(const QString& text) {
    QTest::keyClick(compose, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), box());
    QTest::keyClicks(box(), text);
    settle();
  }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(box(), key, modifiers);
    settle();
  }
  // Until every line is read and the view shows the outcome: scrolled to the
  // current match, the highlights drawn.
  void settle() {
    EXPECT_TRUE(test::waitUntil([&] {
      const TranscriptSearch* search = view->search();
      return !search->active() || (search->complete() && (search->hasCurrent() || search->counted() == 0));
    }));
    EXPECT_TRUE(test::waitUntilSettled(*view));
  }
  QScrollBar& scroll() const { return *view->verticalScrollBar(); }
  // Whether the character is drawn on this background anywhere in its cell.
  bool drawnOn(TextPoint at, const QColor& colour) const {
    const QImage image = view->viewport()->grab().toImage();
    const QPoint left = test::beforeCharacter(*view, at), middle = test::characterCentre(*view, at);
    const int half = QFontMetrics(view->font()).height() / 2;
    for (int x : {left.x(), middle.x(), 2 * middle.x() - left.x()})
      for (int y = middle.y() - half + 1; y < middle.y() + half; ++y)
        if (image.rect().contains(x, y) && image.pixelColor(x, y) == colour) return true;
    return false;
  }
  // Whether the character is on the screen, not under the find bar.
  bool inView(TextPoint at) const {
    const int y = test::characterCentre(*view, at).y();
    const int covered = bar() && bar()->isVisible() ? bar()->height() : 0;
    return y >= 0 && y < view->viewport()->height() - covered;
  }

  QWidget window;
  TranscriptView* view;
  QLineEdit* compose;
};

TEST(TranscriptFindBar, HighlightsEveryMatchWhateverItsCaseAndTheCurrentOneApart) {
  FindWindow w({QStringLiteral("alice: Hello <b>world</b>"), QStringLiteral("bob: nothing here"),
                QStringLiteral("carol: HELLO hello")});
  w.find(QStringLiteral("hello"));
  EXPECT_EQ(w.count(), QStringLiteral("1 of 3"));
  const TextPoint first{0, 7}, second{2, 7}, third{2, 13};
  EXPECT_TRUE(w.drawnOn(first, kCurrent));
  EXPECT_TRUE(w.drawnOn(second, kMatch));
  EXPECT_TRUE(w.drawnOn(third, kMatch));
  EXPECT_FALSE(w.drawnOn({1, 7}, kMatch));
  EXPECT_FALSE(w.drawnOn({0, 13}, kMatch));

  w.press(Qt::Key_Return);
  EXPECT_EQ(w.count(), QStringLiteral("2 of 3"));
  EXPECT_TRUE(w.drawnOn(first, kMatch));
  EXPECT_TRUE(w.drawnOn(second, kCurrent));

  // Markup in the text is found as the characters it is, never read.
  QTest::keySequence(w.box(), QKeySequence::SelectAll);
  QTest::keyClicks(w.box(), QStringLiteral("<b>"));
  w.settle();
  EXPECT_EQ(w.count(), QStringLiteral("1 of 1"));
  EXPECT_TRUE(w.drawnOn({0, 13}, kCurrent));
  EXPECT_EQ(w.view->lines().lineText(0), QStringLiteral("alice: Hello <b>world</b>"));
}

// On a dark palette the text is drawn light, which would fade on the light
// highlight: a match shows its text dark there, as on a light palette.
TEST(TranscriptFindBar, AMatchOnADarkPaletteStillReadsOnItsHighlight) {
  FindWindow w;
  w.view->setSelBold(true);
  w.view->setSelColor(ui::Blue);
  w.view->setSelText(QStringLiteral("alice: "));
  w.view->setSelBold(false);
  w.view->setSelColor(ui::Black);
  w.view->setSelText(QStringLiteral("hello\r\n"));
  QPalette dark = w.window.palette();
  const QColor base(0x23, 0x26, 0x29);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::Text, QColor(0xef, 0xf0, 0xf1));
  w.window.setPalette(dark);
  w.find(QStringLiteral("ce: hel"));
  ASSERT_EQ(w.count(), QStringLiteral("1 of 1"));

  // The strongest contrast with the highlight in the middle of a character's
  // cell, where the highlight lies under the whole of it.
  const auto strongest = [&](TextPoint at) {
    const QImage image = w.view->viewport()->grab().toImage();
    const QPoint centre = test::characterCentre(*w.view, at);
    const int left = test::beforeCharacter(*w.view, at).x();
    const int quarter = QFontMetrics(w.view->font()).height() / 4;
    double best = 1;
    for (int x = left; x <= 2 * centre.x() - left; ++x)
      for (int y = centre.y() - quarter; y <= centre.y() + quarter; ++y)
        if (image.rect().contains(x, y)) best = std::max(best, contrastRatio(image.pixelColor(x, y), kCurrent));
    return best;
  };
  EXPECT_TRUE(w.drawnOn({0, 8}, kCurrent));
  EXPECT_GE(strongest({0, 8}), 3.0);  // the "h" of the message text
  EXPECT_GE(strongest({0, 9}), 3.0);  // and its "e"
  // Outside the match the background is the palette's, and the text is light on it.
  EXPECT_TRUE(w.drawnOn({0, 11}, base));
}

TEST(TranscriptFindBar, EnterAndShiftEnterGoRoundTheMatches) {
  FindWindow w({QStringLiteral("one x"), QStringLiteral("two"), QStringLiteral("three x x"), QStringLiteral("four")});
  w.find(QStringLiteral("x"));
  ASSERT_EQ(w.count(), QStringLiteral("1 of 3"));
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* count;
    TextPoint current;
  } steps[] = {
      {Qt::Key_Return, {}, "2 of 3", {2, 6}},
      {Qt::Key_Enter, Qt::KeypadModifier, "3 of 3", {2, 8}},
      {Qt::Key_Return, {}, "1 of 3", {0, 4}},  // round to the first
      {Qt::Key_Return, Qt::ShiftModifier, "3 of 3", {2, 8}},  // and back to the last
      {Qt::Key_Return, Qt::ShiftModifier, "2 of 3", {2, 6}},
      {Qt::Key_F3, {}, "3 of 3", {2, 8}},
      {Qt::Key_F3, Qt::ShiftModifier, "2 of 3", {2, 6}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.count);
    w.press(step.key, step.modifiers);
    EXPECT_EQ(w.count(), QString::fromUtf8(step.count));
    EXPECT_EQ(w.view->search()->current(), step.current);
    EXPECT_TRUE(w.drawnOn(step.current, kCurrent));
  }
}

TEST(TranscriptFindBar, WithoutAMatchItSaysSoHighlightsNothingAndMovesNothing) {
  QStringList lines;
  for (int i = 0; i < 100; ++i) lines << QStringLiteral("line %1").arg(i);
  FindWindow w(lines);
  const int bottom = w.scroll().value();
  ASSERT_GT(bottom, 0);
  w.find(QStringLiteral("lime"));
  EXPECT_EQ(w.count(), QStringLiteral("No matches"));
  w.press(Qt::Key_Return);
  w.press(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(w.count(), QStringLiteral("No matches"));
  EXPECT_FALSE(w.view->search()->hasCurrent());
  EXPECT_EQ(w.scroll().value(), w.scroll().maximum());
  EXPECT_FALSE(w.drawnOn({99, 1}, kMatch));
  EXPECT_FALSE(w.drawnOn({99, 1}, kCurrent));
  QTest::keySequence(w.box(), QKeySequence::SelectAll);
  QTest::keyClick(w.box(), Qt::Key_Backspace);
  EXPECT_EQ(w.count(), QString());  // nothing to find, nothing said
}

// Typing picks the match nearest the view: from its top line down, else the
// last one above it. The reader at the bottom gets the newest match.
TEST(TranscriptFindBar, TheFirstMatchIsTheOneNearestTheView) {
  QStringList lines;
  for (int i = 0; i < 300; ++i) lines << (i == 20 || i == 150 ? QStringLiteral("a needle here") : QStringLiteral("hay"));
  FindWindow w(lines);
  w.find(QStringLiteral("needle"));
  EXPECT_EQ(w.count(), QStringLiteral("2 of 2"));
  EXPECT_TRUE(w.inView({150, 2}));
  EXPECT_LT(w.scroll().value(), w.scroll().maximum());  // the reader went up to it

  w.press(Qt::Key_Escape);
  QTest::keyClick(w.view, Qt::Key_Home, Qt::ControlModifier);
  w.find(QString());  // the text stays in the box: Ctrl+F finds it again
  EXPECT_EQ(w.count(), QStringLiteral("1 of 2"));
  EXPECT_TRUE(w.inView({20, 2}));
}

TEST(TranscriptFindBar, AMatchInAWrappedLineIsHighlightedOnEachRowAndScrolledIntoView) {
  QString longLine;
  for (int i = 0; i < 60; ++i) longLine += QStringLiteral("word%1 ").arg(i);
  QStringList lines = {QStringLiteral("first")};
  lines << longLine;
  for (int i = 0; i < 100; ++i) lines << QStringLiteral("after %1").arg(i);
  FindWindow w(lines, 200, 150);
  const QString needle = QStringLiteral("word20 word21 word22 word23 word24 word25");
  const TextPoint start{1, longLine.indexOf(needle)}, end{1, start.column + needle.size() - 1};

  w.find(needle);
  ASSERT_EQ(w.count(), QStringLiteral("1 of 1"));
  const QTextLayout& layout = w.view->lineLayout(1);
  ASSERT_NE(layout.lineForTextPosition(int(start.column)).lineNumber(),
            layout.lineForTextPosition(int(end.column)).lineNumber())
      << "the match must wrap for this test";
  EXPECT_TRUE(w.inView(start));
  EXPECT_TRUE(w.inView(end));
  EXPECT_TRUE(w.drawnOn(start, kCurrent));
  EXPECT_TRUE(w.drawnOn(end, kCurrent));
}

TEST(TranscriptFindBar, LinesThatArriveWhileItIsOpenAreCountedAndTheCurrentMatchStays) {
  FindWindow w({QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("cat")});
  QTest::keyClick(w.view, Qt::Key_Home, Qt::ControlModifier);
  w.find(QStringLiteral("cat"));
  ASSERT_EQ(w.count(), QStringLiteral("1 of 2"));

  appendLine(*w.view, QStringLiteral("a cat and a cat"));
  w.settle();
  EXPECT_EQ(w.count(), QStringLiteral("1 of 4"));
  // A line written in pieces, as the writers do: counted as it grows.
  w.view->setSelText(QStringLiteral("ca"));
  w.settle();
  EXPECT_EQ(w.count(), QStringLiteral("1 of 4"));
  w.view->setSelText(QStringLiteral("t: the cat\r\n"));
  w.settle();
  EXPECT_EQ(w.count(), QStringLiteral("1 of 6"));
  EXPECT_EQ(w.view->search()->current(), (TextPoint{0, 0}));

  w.press(Qt::Key_Return, Qt::ShiftModifier);  // round back to the newest
  EXPECT_EQ(w.count(), QStringLiteral("6 of 6"));
  EXPECT_EQ(w.view->search()->current(), (TextPoint{4, 9}));
}

TEST(TranscriptFindBar, EscClosesTheBarRemovesTheHighlightsAndGivesTheFocusBack) {
  FindWindow w({QStringLiteral("find me"), QStringLiteral("and me")});
  w.find(QStringLiteral("me"));
  ASSERT_TRUE(w.drawnOn({0, 5}, kCurrent));
  ASSERT_TRUE(w.bar()->isVisible());
  const QRect transcript = w.view->geometry();

  w.press(Qt::Key_Escape);
  EXPECT_FALSE(w.bar()->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), w.compose);
  EXPECT_FALSE(w.drawnOn({0, 5}, kCurrent));
  EXPECT_FALSE(w.drawnOn({1, 4}, kMatch));
  EXPECT_EQ(w.view->geometry(), transcript);

  // Closed, the box takes no focus: Tab goes round the window's own controls only.
  QTest::keyClick(w.compose, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.view);
  QTest::keyClick(w.view, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.compose);
}

// What a screen reader hears of the find box: its focus, with the name and
// description it has then, and each change of its description.
struct FindBoxHeard {
  QStringList focused;       // "name | description"
  QStringList descriptions;  // each change, in order
};

FindBoxHeard& findBoxHeard() {
  static FindBoxHeard heard;
  return heard;
}

void hearFindBox(QAccessibleEvent* event) {
  if (!event->object() || event->object()->objectName() != QStringLiteral("txtFind")) return;
  QAccessibleInterface* box = event->accessibleInterface();
  if (event->type() == QAccessible::Focus)
    findBoxHeard().focused << box->text(QAccessible::Name) + QStringLiteral(" | ") + box->text(QAccessible::Description);
  if (event->type() == QAccessible::DescriptionChanged) findBoxHeard().descriptions << box->text(QAccessible::Description);
}

// Ctrl+F is heard as the focus coming to a box named by its label, and the
// count as the box's description, once it is known: a long transcript is
// counted a slice at a time, and "41+" after "12+" would be read out as it grows.
TEST(TranscriptAnnouncements, TheFindBoxIsHeardByItsLabelWithTheCountOnceItIsKnown) {
  AccessibilityBus bus;
  ASSERT_TRUE(AccessibilityBus::listening()) << "Qt's accessibility did not come on";
  findBoxHeard() = {};
  const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&hearFindBox);
  QStringList counts;  // as the bar showed them once counted
  {
    QStringList lines;
    for (int i = 0; i < 200000; ++i) lines << QStringLiteral("a cat");
    FindWindow w(lines);
    w.find(QStringLiteral("cat"));
    ASSERT_TRUE(w.count().endsWith(QStringLiteral(" of 200000"))) << w.count().toStdString();
    counts << w.count();
    w.press(Qt::Key_Return);
    counts << w.count();
    w.press(Qt::Key_Backspace);
    QTest::keyClick(w.box(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.box(), QStringLiteral("dog"));
    w.settle();
  }
  QAccessible::installUpdateHandler(previous);
  const FindBoxHeard& heard = findBoxHeard();
  ASSERT_FALSE(heard.focused.isEmpty());
  EXPECT_EQ(heard.focused.first(), QStringLiteral("Find: | "));
  for (const QString& description : heard.descriptions)
    EXPECT_FALSE(description.endsWith(u'+') || description.startsWith(u'\u2026')) << description.toStdString();
  for (const QString& count : counts)
    EXPECT_TRUE(heard.descriptions.contains(count)) << count.toStdString() << " in " << heard.descriptions.join(u',').toStdString();
  ASSERT_FALSE(heard.descriptions.isEmpty());
  EXPECT_EQ(heard.descriptions.last(), QStringLiteral("No matches"));
}

}  // namespace
}  // namespace yarnek::qtui
