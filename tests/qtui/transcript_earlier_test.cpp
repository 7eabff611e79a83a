// Earlier lines in the transcript: how pages are divided by day, and on the
// real view, offscreen, how they are asked for, where they go, and that the
// find bar, copying and the time on hover reach them while the logic's text
// stays exactly as it was.

#include "ui/qt/transcript/earlier_lines.h"
#include "ui/qt/transcript/transcript_search.h"
#include "ui/qt/transcript/transcript_view.h"

#include "transcript_clicks.h"
#include "wait_until.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace yarnek::qtui {
namespace {

const QDate kToday(2025, 6, 12);
const QDateTime kNow(kToday, QTime(9, 30, 0));

QString dayName(QDate day) { return QLocale::system().toString(day, QLocale::LongFormat); }
QString divider(QDate day) { return QStringLiteral("-- ") + dayName(day); }

// "nick: text" as the writers write it: the nickname bold in its colour.
EarlierLine chatLine(QDateTime written, const QString& nick, const QString& text, ui::Colour colour = ui::Blue) {
  return {written, nick + QStringLiteral(": ") + text,
          {TranscriptLines::Run(0, {true, colour}), TranscriptLines::Run(quint32(nick.size() + 2), {false, ui::Black})}};
}

// A page of `count` lines, one a minute from `first`.
std::vector<EarlierLine> pageOf(QDateTime first, int count, const QString& word = QStringLiteral("line")) {
  std::vector<EarlierLine> page;
  for (int i = 0; i < count; ++i)
    page.push_back(chatLine(first.addSecs(60 * i), QStringLiteral("bob"), word + QString::number(i)));
  return page;
}

// What is shown, top to bottom: a divider as "-- " and its day.
template <class Lines>
QStringList shownOf(const Lines& lines, qsizetype count) {
  QStringList shown;
  for (qsizetype line = 0; line < count; ++line)
    shown << (lines.isDivider(line) ? divider(lines.written(line + 1).date()) : lines.lineText(line));
  return shown;
}

QDateTime at(int day, int hour) { return QDateTime(QDate(2025, 6, day), QTime(hour, 0)); }

TEST(EarlierLines, EachDayBeginsWithADividerAndADayThatGoesOnAcrossPagesHasOne) {
  const struct {
    const char* name;
    std::vector<std::vector<EarlierLine>> pages;  // each older than the one before
    QStringList shown;
  } cases[] = {
      {"a page of one day before today",
       {{chatLine(at(10, 8), "al", "a"), chatLine(at(10, 9), "al", "b")}},
       {divider(QDate(2025, 6, 10)), "al: a", "al: b", divider(kToday)}},
      {"a page of today: no divider below it",
       {{chatLine(at(12, 8), "al", "a")}},
       {divider(kToday), "al: a"}},
      {"days change inside a page",
       {{chatLine(at(9, 8), "al", "a"), chatLine(at(11, 8), "al", "b"), chatLine(at(11, 9), "al", "c")}},
       {divider(QDate(2025, 6, 9)), "al: a", divider(QDate(2025, 6, 11)), "al: b", "al: c", divider(kToday)}},
      {"the next page carries on the top line's day: its divider moves up",
       {{chatLine(at(11, 9), "al", "c")}, {chatLine(at(11, 7), "al", "a"), chatLine(at(11, 8), "al", "b")}},
       {divider(QDate(2025, 6, 11)), "al: a", "al: b", "al: c", divider(kToday)}},
      {"the next page is of another day: the top divider stays",
       {{chatLine(at(11, 9), "al", "c")}, {chatLine(at(10, 8), "al", "b")}},
       {divider(QDate(2025, 6, 10)), "al: b", divider(QDate(2025, 6, 11)), "al: c", divider(kToday)}},
      {"a line break in a line's text breaks it there",
       {{chatLine(at(11, 9), "al", "one\r\ntwo")}},
       {divider(QDate(2025, 6, 11)), "al: one", "two", divider(kToday)}},
      {"an empty page changes nothing", {{}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EarlierLines lines;
    for (const auto& page : c.pages) lines.prepend(page, kToday);
    QStringList shown;
    for (qsizetype line = 0; line < lines.count(); ++line) {
      // A divider names the day of the line below it, or today's at the bottom.
      const QDate below = line + 1 < lines.count() ? lines.written(line + 1).date() : kToday;
      shown << (lines.isDivider(line) ? divider(below) : lines.lineText(line));
      if (lines.isDivider(line)) {
        EXPECT_EQ(lines.lineText(line), dayName(below));
      }
    }
    EXPECT_EQ(shown, c.shown);
  }
}

// A shown transcript with lines of its own written at kNow, 60 by default
// (more than the view shows, so it scrolls), and the requests it makes.
struct EarlierView {
  explicit EarlierView(int ownLines = 60) {
    view.setClock([this] { return now; });
    view.setEarlierRequestHandler([this] { ++requests; });
    for (int i = 0; i < ownLines; ++i) write(QStringLiteral("own") + QString::number(i));
    view.resize(300, 150);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    EXPECT_TRUE(settled());
  }
  void write(const QString& line) {
    view.setSelStart(view.textLength());
    view.setSelBold(false);
    view.setSelColor(ui::Black);
    view.setSelText(line + QStringLiteral("\r\n"));
  }
  QPushButton* showEarlier() const {
    auto* button = view.findChild<QPushButton*>(QStringLiteral("cmdShowEarlier"));
    return button && button->isVisible() ? button : nullptr;
  }
  QScrollBar& bar() { return *view.verticalScrollBar(); }
  bool settled() { return test::waitUntilSettled(view); }
  // The line at the top of the view: the lines here take one row each.
  QString topLine() { return view.shownLines().lineText(bar().value()); }

  QDateTime now = kNow;
  int requests = 0;
  TranscriptView view;
};

TEST(TranscriptEarlier, ShowEarlierShowsAtTheTopWhileThereAreEarlierLinesAndAsksOnceByMouseOrKey) {
  const struct {
    const char* way;
    std::function<void(EarlierView&)> ask;
  } ways[] = {
      {"a click", [](EarlierView& v) { QTest::mouseClick(v.showEarlier(), Qt::LeftButton); }},
      {"Up at the top, then Enter",
       [](EarlierView& v) {
         QTest::keyClick(&v.view, Qt::Key_Up);
         ASSERT_TRUE(v.showEarlier()->hasFocus());
         QTest::keyClick(v.showEarlier(), Qt::Key_Return);
       }},
      {"Home at the top, then Space",
       [](EarlierView& v) {
         QTest::keyClick(&v.view, Qt::Key_Home);
         ASSERT_TRUE(v.showEarlier()->hasFocus());
         QTest::keyClick(v.showEarlier(), Qt::Key_Space);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    EarlierView v;
    v.bar().setValue(0);
    ASSERT_TRUE(v.settled());
    EXPECT_EQ(v.showEarlier(), nullptr) << "no earlier lines: nothing offered";

    v.view.setEarlierAvailable(true);
    ASSERT_TRUE(v.settled());
    ASSERT_NE(v.showEarlier(), nullptr);
    EXPECT_EQ(v.showEarlier()->accessibleName(), v.showEarlier()->text());
    EXPECT_EQ(v.showEarlier()->text(), QStringLiteral("Show earlier messages"));
    EXPECT_FALSE(v.showEarlier()->focusPolicy() & Qt::TabFocus) << "a stop in the window's Tab order";
    v.bar().setValue(v.bar().maximum());
    ASSERT_TRUE(v.settled());
    EXPECT_EQ(v.showEarlier(), nullptr) << "only at the top";
    v.bar().setValue(0);
    ASSERT_TRUE(v.settled());

    way.ask(v);
    EXPECT_EQ(v.requests, 1);
    if (v.showEarlier()) QTest::mouseClick(v.showEarlier(), Qt::LeftButton);
    EXPECT_EQ(v.requests, 1) << "asked again before the answer";

    v.view.prependEarlier(pageOf(at(11, 8), 5), false);
    ASSERT_TRUE(v.settled());
    v.bar().setValue(0);
    ASSERT_TRUE(v.settled());
    EXPECT_EQ(v.showEarlier(), nullptr) << "no more earlier lines";
    EXPECT_TRUE(v.view.hasFocus()) << "the keyboard is left on a hidden button";
  }
}

TEST(TranscriptEarlier, APageGoesAboveMutedAndDividedWhileTheLogicsTextStaysAsItWas) {
  EarlierView v(3);
  const QString text = v.view.text();
  const qsizetype length = v.view.textLength();
  v.view.prependEarlier({chatLine(at(11, 8), "alice", "hello", ui::Red)}, true);
  v.write(QStringLiteral("after"));
  ASSERT_TRUE(v.settled());

  EXPECT_EQ(v.view.text(), text + QStringLiteral("after\r\n"));
  EXPECT_EQ(v.view.textLength(), length + 7);
  EXPECT_EQ(shownOf(v.view.shownLines(), 7),
            (QStringList{divider(QDate(2025, 6, 11)), "alice: hello", divider(kToday), "own0", "own1", "own2", "after"}));

  // The earlier line keeps its bold nickname, in the palette's muted colour;
  // the transcript's own keep their colours.
  const QColor muted = v.view.palette().color(QPalette::PlaceholderText);
  const QList<QTextLayout::FormatRange> earlier = v.view.lineLayout(1).formats();
  ASSERT_EQ(earlier.size(), 2);
  EXPECT_EQ(earlier[0].format.fontWeight(), QFont::Bold);
  EXPECT_NE(earlier[1].format.fontWeight(), QFont::Bold);
  for (const auto& range : earlier) EXPECT_EQ(range.format.foreground().color(), muted);
  EXPECT_EQ(v.view.lineLayout(2).formats().front().format.foreground().color(), muted) << "the divider";
  EXPECT_EQ(v.view.lineLayout(3).formats().front().format.foreground().color(), QColor(Qt::black));
}

// The logic hands pages in its own terms: the time on the calendar, and
// where each look begins.
TEST(TranscriptEarlier, APageInTheLogicsTermsShowsAsTheSameLines) {
  EarlierView v(1);
  ui::EarlierLine line;
  line.written = std::chrono::system_clock::time_point(std::chrono::milliseconds(at(11, 8).toMSecsSinceEpoch()));
  line.text = QStringLiteral("alice: hello");
  line.looks = {{0, true, ui::Red}, {7, false, ui::Black}};
  v.view.showEarlier({line}, false);
  ASSERT_TRUE(v.settled());

  const ShownLines& shown = v.view.shownLines();
  ASSERT_EQ(shownOf(shown, 3), (QStringList{divider(QDate(2025, 6, 11)), "alice: hello", divider(kToday)}));
  EXPECT_EQ(shown.earlier().written(1), at(11, 8));
  const QList<QTextLayout::FormatRange> formats = v.view.lineLayout(1).formats();
  ASSERT_EQ(formats.size(), 2);
  EXPECT_EQ(formats[0].length, 7);
  EXPECT_EQ(formats[0].format.fontWeight(), QFont::Bold);
  EXPECT_FALSE(v.view.earlierAvailable());
}

TEST(TranscriptEarlier, WhatTheReaderSeesStaysPutWhenAPageGoesAbove) {
  const struct {
    const char* where;
    std::function<void(EarlierView&)> scroll;
  } places[] = {
      {"at the top", [](EarlierView& v) { v.bar().setValue(0); }},
      {"in the middle", [](EarlierView& v) { v.bar().setValue(20); }},
      {"at the bottom, following", [](EarlierView& v) { v.bar().setValue(v.bar().maximum()); }},
      {"among the earlier lines",
       [](EarlierView& v) {
         v.view.prependEarlier(pageOf(at(11, 8), 30), true);
         ASSERT_TRUE(v.settled());
         v.bar().setValue(10);
       }},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.where);
    EarlierView v;
    place.scroll(v);
    ASSERT_TRUE(v.settled());
    const QString top = v.topLine();
    const int value = v.bar().value();
    const bool atBottom = value == v.bar().maximum();
    const qsizetype before = v.view.shownLines().lineCount();

    v.view.prependEarlier(pageOf(at(10, 8), 40), true);
    ASSERT_TRUE(v.settled());
    EXPECT_EQ(v.topLine(), top);
    EXPECT_EQ(v.bar().value(), value + (v.view.shownLines().lineCount() - before));
    EXPECT_EQ(v.bar().value() == v.bar().maximum(), atBottom);
    if (atBottom) {
      v.write(QStringLiteral("new"));
      ASSERT_TRUE(v.settled());
      EXPECT_EQ(v.bar().value(), v.bar().maximum()) << "no longer follows new lines";
    }
  }
}

TEST(TranscriptEarlier, FindFindsAWordOnlyInEarlierLinesWhetherTheyCameBeforeOrWhileItWasOpen) {
  for (const bool openFirst : {false, true}) {
    SCOPED_TRACE(openFirst ? "the page came while the bar was open" : "the page came before");
    EarlierView v;
    v.view.offerFind(nullptr);
    const auto page = pageOf(at(11, 8), 20, QStringLiteral("zebra"));
    if (!openFirst) v.view.prependEarlier(page, true);
    v.view.openFind();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ZEBRA1"));
    if (openFirst) v.view.prependEarlier(page, true);
    ASSERT_TRUE(test::waitUntil([&] { return v.view.search()->complete() && v.view.search()->hasCurrent(); }));
    ASSERT_TRUE(v.settled());
    // zebra1 and zebra10 to zebra19, in the lines below the top divider.
    EXPECT_EQ(v.view.search()->counted(), 11);
    const TextPoint current = v.view.search()->current();
    EXPECT_TRUE(v.view.shownLines().isEarlier(current.line));
    EXPECT_TRUE(v.view.shownLines().lineText(current.line).startsWith(QStringLiteral("bob: zebra1")));
    const int shown = v.view.viewport()->height() / QFontMetrics(v.view.font()).lineSpacing();
    EXPECT_GE(current.line, v.bar().value()) << "not scrolled to";
    EXPECT_LT(current.line, v.bar().value() + shown) << "not scrolled to";
  }
}

TEST(TranscriptEarlier, SelectingAllOrByMouseCopiesTheEarlierLinesWithTheOwn) {
  EarlierView v(2);
  v.view.prependEarlier({chatLine(at(11, 8), "alice", "<hi>", ui::Red)}, true);
  ASSERT_TRUE(v.settled());
  const QString all = divider(QDate(2025, 6, 11)).mid(3) + "\nalice: <hi>\n" + dayName(kToday) + "\nown0\nown1\n";

  QTest::keySequence(&v.view, QKeySequence(QKeySequence::SelectAll));
  QTest::keySequence(&v.view, QKeySequence(QKeySequence::Copy));
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  EXPECT_EQ(copied->text(), all);
  EXPECT_TRUE(copied->html().contains(QStringLiteral("font-weight:bold; color:#ff0000;\">alice: </span>")))
      << copied->html().toStdString();
  EXPECT_TRUE(copied->html().contains(QStringLiteral("&lt;hi&gt;")));

  // From inside the earlier line to inside the first own line.
  QTest::mousePress(v.view.viewport(), Qt::LeftButton, {}, test::beforeCharacter(v.view, {1, 7}));
  QTest::mouseMove(v.view.viewport(), test::beforeCharacter(v.view, {3, 3}));
  QTest::mouseRelease(v.view.viewport(), Qt::LeftButton, {}, test::beforeCharacter(v.view, {3, 3}));
  QTest::keySequence(&v.view, QKeySequence(QKeySequence::Copy));
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), "<hi>\n" + dayName(kToday) + "\nown");
}

TEST(TranscriptEarlier, HoveringALineShowsWhenItWasWrittenAndItsTextStaysAsWritten) {
  EarlierView v(1);
  v.now = QDateTime(kToday, QTime(10, 15, 7));
  v.write(QStringLiteral("later"));
  v.view.prependEarlier({chatLine(QDateTime(QDate(2025, 6, 11), QTime(23, 59, 1)), "al", "late")}, false);
  ASSERT_TRUE(v.settled());

  const struct {
    const char* name;
    qsizetype line;
    QDateTime written;  // not valid: no tooltip
  } lines[] = {
      {"an earlier line", 1, QDateTime(QDate(2025, 6, 11), QTime(23, 59, 1))},
      {"an own line", 3, kNow},
      {"an own line written later", 4, QDateTime(kToday, QTime(10, 15, 7))},
      {"a divider", 2, {}},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.name);
    QToolTip::hideText();
    const QPoint point = test::characterCentre(v.view, {line.line, 1});
    QHelpEvent hover(QEvent::ToolTip, point, v.view.viewport()->mapToGlobal(point));
    QApplication::sendEvent(v.view.viewport(), &hover);
    if (line.written.isValid()) {
      ASSERT_TRUE(QToolTip::isVisible());
      EXPECT_EQ(QToolTip::text(), QLocale::system().toString(line.written, QLocale::LongFormat));
    } else {
      // The tip of the line before fades out rather than going at once.
      EXPECT_TRUE(test::waitUntil([] { return !QToolTip::isVisible(); }));
    }
  }
  EXPECT_EQ(v.view.text(), QStringLiteral("own0\r\nlater\r\n"));
  QToolTip::hideText();
}

}  // namespace
}  // namespace yarnek::qtui
