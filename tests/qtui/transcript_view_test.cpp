// The transcript view: what the transcript writers and a reader rely on, on
// the offscreen platform; and the two parts it stands on, the compact line
// store and the wrapped-row sums, against plain reference models.

#include "ui/qt/transcript_lines.h"
#include "ui/qt/transcript_view.h"
#include "ui/qt/wrapped_rows.h"

#include "qt_printers.h"
#include "transcript_runs.h"
#include "wait_until.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace yarnek::qtui {

void PrintTo(const StyledRun& run, std::ostream* os) {
  *os << "{\"" << run.text.toStdString() << "\", " << (run.bold ? "bold" : "plain") << ", " << std::hex
      << run.colour << std::dec << "}";
}

namespace {

using namespace std::chrono_literals;

void appendChatLine(ui::RichTextBox& box, const QString& nick, const QString& message, ui::Colour nickColour) {
  box.setSelStart(box.textLength());
  box.setSelBold(true);
  box.setSelColor(nickColour);
  box.setSelText(nick + QStringLiteral(": "));
  box.setSelBold(false);
  box.setSelColor(ui::Black);
  box.setSelText(message + QStringLiteral("\r\n"));
}

// A shown transcript at the room window's size, with its scroll bar.
struct ShownView {
  ShownView(int width = 369, int height = 241) {
    view.resize(width, height);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  QScrollBar& bar() { return *view.verticalScrollBar(); }
  // The view updates its scroll bar once per frame; waits for it.
  bool settled() {
    test::pumpEvents(40ms);
    return true;
  }
  bool atBottom() { return bar().value() == bar().maximum(); }
  TranscriptView view;
};

const QMimeData* copyWith(QWidget& widget, QKeySequence::StandardKey key) {
  QTest::keySequence(&widget, QKeySequence(key));
  return QGuiApplication::clipboard()->mimeData();
}

TEST(TranscriptView, RunsKeepTheirOwnBoldAndColour) {
  TranscriptView box;
  box.setSelStart(box.textLength());
  box.setSelBold(false);
  box.setSelColor(ui::Green);
  box.setSelText(QStringLiteral("\r\n\r\n  You have entered "));
  box.setSelBold(true);  // the colour stays in force
  box.setSelText(QStringLiteral("\"Lobby\". "));
  box.setSelBold(false);
  box.setSelColor(ui::Black);
  box.setSelText(QStringLiteral("Enjoy!\r\n\r\n"));
  appendChatLine(box, QStringLiteral("alice"), QStringLiteral("hi"), ui::Blue);
  appendChatLine(box, QStringLiteral("me"), QString(), ui::Red);

  const std::vector<StyledRun> expected = {
      {QStringLiteral("\r\n\r\n"), false, ui::Black},  // breaks before any text: the box's own look
      {QStringLiteral("  You have entered "), false, ui::Green},
      {QStringLiteral("\"Lobby\". "), true, ui::Green},
      {QStringLiteral("Enjoy!\r\n\r\n"), false, ui::Black},
      {QStringLiteral("alice: "), true, ui::Blue},
      {QStringLiteral("hi\r\n"), false, ui::Black},
      {QStringLiteral("me: \r\n"), true, ui::Red},
  };
  EXPECT_EQ(styledRunsOf(box.lines()), expected);
  const QString text = QStringLiteral("\r\n\r\n  You have entered \"Lobby\". Enjoy!\r\n\r\nalice: hi\r\nme: \r\n");
  EXPECT_EQ(box.text(), text);
  EXPECT_EQ(box.textLength(), text.size());
}

TEST(TranscriptView, EmptyingTheTextDropsAllFormatting) {
  TranscriptView box;
  box.setSelBold(true);
  box.setSelColor(ui::Red);
  box.setSelText(QStringLiteral("old\r\nlines\r\n"));
  box.setText(QString());
  EXPECT_EQ(box.text(), QString());
  EXPECT_EQ(box.textLength(), 0);
  EXPECT_TRUE(styledRunsOf(box.lines()).empty());

  box.setSelStart(box.textLength());
  box.setSelText(QStringLiteral("new"));
  EXPECT_EQ(styledRunsOf(box.lines()), (std::vector<StyledRun>{{QStringLiteral("new"), false, ui::Black}}));
}

TEST(TranscriptView, FollowsNewLinesOnlyWhileTheReaderIsAtTheBottom) {
  ShownView shown(200, 100);
  for (int i = 0; i < 200; ++i) appendChatLine(shown.view, QStringLiteral("n"), QString::number(i), ui::Blue);
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() > 0 && shown.atBottom(); }));

  shown.bar().setValue(10);  // the reader scrolls up
  const int maximumBefore = shown.bar().maximum();
  for (int i = 0; i < 20; ++i) appendChatLine(shown.view, QStringLiteral("n"), QStringLiteral("more"), ui::Blue);
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() > maximumBefore; }));
  EXPECT_EQ(shown.bar().value(), 10);

  QTest::keyClick(&shown.view, Qt::Key_PageDown);  // a page down, still above the bottom
  EXPECT_EQ(shown.bar().value(), 10 + shown.bar().pageStep());
  appendChatLine(shown.view, QStringLiteral("n"), QStringLiteral("and more"), ui::Blue);
  shown.settled();
  EXPECT_EQ(shown.bar().value(), 10 + shown.bar().pageStep());

  QTest::keyClick(&shown.view, Qt::Key_End);  // back to the bottom: following again
  EXPECT_TRUE(shown.atBottom());
  const int bottomBefore = shown.bar().maximum();
  appendChatLine(shown.view, QStringLiteral("n"), QStringLiteral("last"), ui::Blue);
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() > bottomBefore; }));
  EXPECT_TRUE(shown.atBottom());

  QTest::keyClick(&shown.view, Qt::Key_Home);
  EXPECT_EQ(shown.bar().value(), 0);
  QTest::keyClick(&shown.view, Qt::Key_PageUp);
  EXPECT_EQ(shown.bar().value(), 0);
}

TEST(TranscriptView, LongLinesWrapAndEveryRowCanBeScrolledTo) {
  ShownView shown(200, 100);
  QString longLine;
  for (int i = 0; i < 60; ++i) longLine += QStringLiteral("word%1 ").arg(i);
  appendChatLine(shown.view, QStringLiteral("n"), longLine, ui::Blue);
  // One line taller than the view: the scroll range covers its wrapped rows.
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() > 0; }));
  EXPECT_TRUE(shown.atBottom());

  // The same after the width changes (it wraps anew), and the view stays at the bottom.
  const int maximumBefore = shown.bar().maximum();
  shown.view.resize(400, 100);
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() < maximumBefore; }));
  EXPECT_GT(shown.bar().maximum(), 0);
  EXPECT_TRUE(shown.atBottom());
}

TEST(TranscriptView, SelectAllAndCopyGivePlainTextAndEscapedStyledHtml) {
  ShownView shown;
  appendChatLine(shown.view, QStringLiteral("alice"), QStringLiteral("<b>not bold</b> & <img src=x>"), ui::Blue);
  appendChatLine(shown.view, QStringLiteral("me"), QStringLiteral("ok"), ui::Red);
  shown.view.setFocus();
  QTest::keyClicks(&shown.view, QStringLiteral("typed"));  // read-only: typing changes nothing
  EXPECT_EQ(shown.view.textLength(), shown.view.text().size());
  EXPECT_FALSE(shown.view.text().contains(QStringLiteral("typed")));

  QTest::keySequence(&shown.view, QKeySequence(QKeySequence::SelectAll));
  const QMimeData* copied = copyWith(shown.view, QKeySequence::Copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->text(), QStringLiteral("alice: <b>not bold</b> & <img src=x>\nme: ok\n"));
  ASSERT_TRUE(copied->hasHtml());
  const QString html = copied->html();
  EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;not bold&lt;/b&gt; &amp; &lt;img src=x&gt;"))) << html.toStdString();
  EXPECT_FALSE(html.contains(QStringLiteral("<b>"))) << html.toStdString();
  EXPECT_FALSE(html.contains(QStringLiteral("<img"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("font-weight:bold; color:#0000ff;\">alice: <"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("font-weight:bold; color:#ff0000;\">me: <"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("color:#000000;\">ok<"))) << html.toStdString();
}

// Press, drag with the button held, release.
void drag(QWidget* surface, QPoint from, QPoint to) {
  QTest::mousePress(surface, Qt::LeftButton, {}, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), surface->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(surface, &move);
  QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
}

TEST(TranscriptView, DraggingTheMouseSelectsAndCopiesPartOfTheText) {
  ShownView shown;
  appendChatLine(shown.view, QStringLiteral("alice"), QStringLiteral("hi"), ui::Blue);
  appendChatLine(shown.view, QStringLiteral("bob"), QStringLiteral("hello there"), ui::Blue);
  shown.settled();
  QWidget* surface = shown.view.viewport();
  const int row = QFontMetrics(shown.view.font()).lineSpacing();
  const int firstRow = 4 + row / 2, secondRow = 4 + row + row / 2;

  // From the very start of the first line to the far right of its row.
  drag(surface, QPoint(1, firstRow), QPoint(surface->width() - 2, firstRow));
  const QMimeData* copied = copyWith(shown.view, QKeySequence::Copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->text(), QStringLiteral("alice: hi"));

  // Down to the start of the second line: the first line and its break.
  drag(surface, QPoint(1, firstRow), QPoint(1, secondRow));
  EXPECT_EQ(copyWith(shown.view, QKeySequence::Copy)->text(), QStringLiteral("alice: hi\n"));
}

TEST(TranscriptView, AHundredThousandLinesAreAllKeptAndOnlyTheShownAreLaidOut) {
  ShownView shown;
  constexpr int kLines = 100000;
  qsizetype expectedLength = 0;
  for (int i = 0; i < kLines; ++i) {
    const QString message = QStringLiteral("line %1").arg(i);
    appendChatLine(shown.view, QStringLiteral("flooder"), message, ui::Blue);
    expectedLength += QStringLiteral("flooder: ").size() + message.size() + 2;
  }
  // However many lines came, the view then lays out one screen of them.
  ASSERT_TRUE(test::waitUntil([&] { return shown.bar().maximum() >= kLines - shown.bar().pageStep(); }));
  EXPECT_TRUE(shown.atBottom());
  EXPECT_EQ(shown.view.textLength(), expectedLength);
  EXPECT_LT(shown.view.laidOutLines(), 200);

  const std::vector<StyledRun> runs = styledRunsOf(shown.view.lines());
  ASSERT_EQ(runs.size(), 2u * kLines);
  EXPECT_EQ(runs.front(), (StyledRun{QStringLiteral("flooder: "), true, ui::Blue}));
  EXPECT_EQ(runs.back(), (StyledRun{QStringLiteral("line 99999\r\n"), false, ui::Black}));
  const QString text = shown.view.text();
  EXPECT_EQ(text.size(), expectedLength);
  EXPECT_TRUE(text.startsWith(QStringLiteral("flooder: line 0\r\nflooder: line 1\r\n")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("flooder: line 99998\r\nflooder: line 99999\r\n")));

  QTest::keyClick(&shown.view, Qt::Key_Home);  // to the top: those lines are laid out, no others
  shown.settled();
  EXPECT_LT(shown.view.laidOutLines(), 400);
}

// --- the line store against a plain string with the same breaks

TEST(TranscriptLines, RandomAppendsMatchAPlainModel) {
  std::mt19937 random(20240611);
  const QString alphabet = QStringLiteral("ab c\u00e9\u00ff\u20ac\u4e2d\t\r\n");
  for (int round = 0; round < 20; ++round) {
    TranscriptLines lines;
    QString model;  // the text with every break as CR LF
    for (int step = 0; step < 60; ++step) {
      QString piece;
      // Now and then a piece far longer than a chunk of the store.
      const int length = step % 23 == 0 ? 40000 : int(random() % 12);
      for (int i = 0; i < length; ++i) piece += alphabet[random() % alphabet.size()];
      const TranscriptLines::Look look{bool(random() % 2), ui::Colour(random() % 3)};
      QString normalised = piece;
      normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\x01"));
      normalised.replace(u'\r', u'\x01');
      normalised.replace(u'\n', u'\x01');
      normalised.replace(u'\x01', QStringLiteral("\r\n"));
      lines.append(piece, look);
      model += normalised;
    }
    ASSERT_EQ(lines.text(), model) << "round " << round;
    ASSERT_EQ(lines.textLength(), model.size());
    ASSERT_EQ(lines.lineCount(), model.count(QStringLiteral("\r\n")) + 1);
  }
}

// --- the wrapped-row sums against a plain list

TEST(WrappedRows, SumsAndLookupsMatchAPlainList) {
  std::mt19937 random(7);
  WrappedRows rows;
  std::vector<int> model;
  rows.reset(0);
  for (int step = 0; step < 3000; ++step) {
    if (model.empty() || random() % 3 == 0) {
      const qsizetype more = 1 + random() % 5;
      rows.growTo(rows.lineCount() + more);
      model.resize(model.size() + size_t(more), 1);
    } else {
      const size_t line = random() % model.size();
      const int count = 1 + int(random() % 6);
      rows.setRows(qsizetype(line), count);
      model[line] = count;
    }
  }
  qint64 before = 0;
  for (size_t line = 0; line < model.size(); ++line) {
    for (int r = 0; r < model[line]; ++r) {
      const auto [found, rowInLine] = rows.lineAt(before + r);
      ASSERT_EQ(found, qsizetype(line)) << "row " << before + r;
      ASSERT_EQ(rowInLine, r);
    }
    before += model[line];
  }
  EXPECT_EQ(rows.totalRows(), before);
  // Past the end: the last row of the last line.
  EXPECT_EQ(rows.lineAt(before + 5), (std::pair<qsizetype, int>{qsizetype(model.size()) - 1, model.back() - 1}));
}

}  // namespace
}  // namespace yarnek::qtui
