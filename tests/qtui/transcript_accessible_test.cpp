// A screen reader reads the transcript view's plain text, not only its name,
// and hears new text with the offsets it reads it at.

#include "ui/qt/transcript/read_only_text_interface.h"
#include "ui/qt/transcript/transcript_view.h"
#include "wait_until.h"

#include <QAccessible>
#include <QDBusConnection>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>

namespace yarnek::qtui {
namespace {

// The accessibility bus service of a desktop, as far as Qt asks it: where
// screen readers listen. Here that is the session bus of the test's own.
class AccessibilityBus final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")

 public slots:
  QString GetAddress() { return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"); }
};

// A screen reader as Qt's accessibility sees one: once the desktop's
// accessibility bus answers, every change a widget announces reaches it, and
// it keeps its own copy of a transcript from the text announced.
class ScreenReader {
 public:
  ScreenReader() : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "accessibility-bus")) {
    connection_.registerObject(QStringLiteral("/org/a11y/bus"), &bus_, QDBusConnection::ExportAllSlots);
    connection_.registerService(QStringLiteral("org.a11y.Bus"));
    heard() = {};
    previous_ = QAccessible::installUpdateHandler(&hear);
  }
  ~ScreenReader() {
    QAccessible::installUpdateHandler(previous_);
    connection_.unregisterService(QStringLiteral("org.a11y.Bus"));
    QDBusConnection::disconnectFromBus(connection_.name());
  }

  // Whether Qt's accessibility came on: a transcript announces only then.
  bool listening() { return test::waitUntil([] { return QAccessible::isActive(); }); }
  static QString& heard() {
    static QString copy;
    return copy;
  }

 private:
  static void hear(QAccessibleEvent* event) {
    if (event->type() != QAccessible::TextInserted) return;
    const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
    heard().insert(inserted->changePosition(), inserted->textInserted());
  }

  QDBusConnection connection_;
  AccessibilityBus bus_;
  QAccessible::UpdateHandler previous_ = nullptr;
};

// A line from the server may hold a lone CR or LF; the transcript counts
// every break as CR LF, and a screen reader's copy of the text, the
// offsets it asks for and what it is answered must count the same, or
// everything after such a line is read one character off.
TEST(TranscriptAnnouncements, AScreenReadersCopyKeepsTheOffsetsOfTheTextAfterAnyLineBreak) {
  ScreenReader reader;
  ASSERT_TRUE(reader.listening()) << "Qt's accessibility did not come on";
  const struct {
    const char* name;
    const char16_t* line;
  } cases[] = {
      {"lone CR", u"one\rtwo"},
      {"lone LF", u"one\ntwo"},
      {"CR LF", u"one\r\ntwo"},
      {"LF CR", u"one\n\rtwo"},
      {"CR at the end", u"one\r"},
      {"LF alone", u"\n"},
      {"CR, CR LF, LF", u"\r\r\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TranscriptView view;
    ScreenReader::heard() = {};
    view.setSelText(QStringLiteral("Ann: "));
    view.setSelText(QString::fromUtf16(c.line) + QStringLiteral("\r\n"));
    view.setSelText(QStringLiteral("Bob: after"));
    const QString& heard = ScreenReader::heard();
    ASSERT_EQ(heard, view.text());

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), heard.size());
    const int bob = int(heard.lastIndexOf(QStringLiteral("Bob")));
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(bob, QAccessible::CharBoundary, &start, &end), QStringLiteral("B"));
    EXPECT_EQ(std::pair(start, end), std::pair(bob, bob + 1));
    EXPECT_EQ(text->textAtOffset(bob, QAccessible::LineBoundary, &start, &end), QStringLiteral("Bob: after"));
    EXPECT_EQ(std::pair(start, end), std::pair(bob, int(heard.size())));
    EXPECT_EQ(text->text(bob, bob + 3), QStringLiteral("Bob"));
  }
}

TEST(TranscriptAccessibleTest, ExposesPlainTextThroughTheTextInterface) {
  TranscriptView view;
  view.setAccessibleName(QStringLiteral("rtbChat"));
  view.setSelBold(true);
  view.setSelText(QStringLiteral("Ann: "));
  view.setSelBold(false);
  view.setSelText(QStringLiteral("<b>hi</b> caf\u00e9 \u20ac\r\n"));
  view.setSelText(QStringLiteral("Bob: yo"));
  const QString all = QStringLiteral("Ann: <b>hi</b> caf\u00e9 \u20ac\r\nBob: yo");
  ASSERT_EQ(view.text(), all);

  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("rtbChat"));
  EXPECT_EQ(accessible->text(QAccessible::Value), all);
  EXPECT_TRUE(accessible->state().readOnly);

  QAccessibleTextInterface* text = accessible->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->characterCount(), all.size());
  EXPECT_EQ(text->text(0, text->characterCount()), all);
  EXPECT_EQ(text->text(5, 14), QStringLiteral("<b>hi</b>"));
  EXPECT_EQ(text->text(all.size() - 7, all.size() + 10), QStringLiteral("Bob: yo"));  // clipped at the end
  int start = -1, end = -1;
  EXPECT_EQ(text->textAtOffset(all.size() - 2, QAccessible::LineBoundary, &start, &end), QStringLiteral("Bob: yo"));

  // Text added later is read too: the interface reads the view, not a copy.
  view.setSelText(QStringLiteral("!"));
  EXPECT_EQ(text->characterCount(), all.size() + 1);
}

QAccessibleTextInterface* textInterfaceOf(TranscriptView& view) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
  return accessible ? accessible->textInterface() : nullptr;
}

constexpr std::array kBoundaries = {QAccessible::CharBoundary,     QAccessible::WordBoundary,
                                    QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
                                    QAccessible::LineBoundary,     QAccessible::NoBoundary};

// Whatever a screen reader asks, the answer is the one Qt's rules give on the
// whole text: ranges at every pair of offsets, and the character, word,
// sentence, line and paragraph before, at and after every offset, across
// blank lines, lines without a word, text beyond Latin-1 and a transcript
// that ends with or without a line break. -1 means the end. An offset outside
// the text, and the word or sentence at its very end, find nothing: Qt's own
// rules (6.4) never return from those questions.
TEST(TranscriptAccessibleTest, AnswersAsQtsRulesDoOnTheWholeText) {
  const QString lines[] = {
      QStringLiteral("Ann: Hello there. How are you?"),
      QString(),
      QString(),
      QStringLiteral("  ...  "),
      QStringLiteral("Bob: \u0141\u00f3d\u017a caf\u00e9 \U0001F600 ok!  "),
      QStringLiteral("e\u0301t\u00e9"),
      QString(),
      QStringLiteral("-- end --"),
  };
  for (const QString& last : {QStringLiteral("tail words"), QString()}) {
    TranscriptView view;
    for (const QString& line : lines) view.setSelText(line + QStringLiteral("\r\n"));
    view.setSelText(last);
    SCOPED_TRACE(last.isEmpty() ? "ends with a line break" : "ends inside a line");
    const QString all = view.text();
    const PlainTextInterface whole(all);
    QAccessibleTextInterface* text = textInterfaceOf(view);
    ASSERT_NE(text, nullptr);
    const int length = int(all.size());

    for (int from = 0; from <= length; ++from) {
      for (int to = from; to <= length; ++to) ASSERT_EQ(text->text(from, to), all.mid(from, to - from));
    }
    for (QAccessible::TextBoundaryType boundary : kBoundaries) {
      for (int offset = 0; offset <= length; ++offset) {
        SCOPED_TRACE(::testing::Message() << "boundary " << int(boundary) << ", offset " << offset);
        int start = -1, end = -1, wantStart = -1, wantEnd = -1;
        EXPECT_EQ(text->textBeforeOffset(offset, boundary, &start, &end),
                  whole.textBeforeOffset(offset, boundary, &wantStart, &wantEnd));
        EXPECT_EQ(std::pair(start, end), std::pair(wantStart, wantEnd)) << "before";
        start = end = wantStart = wantEnd = -1;
        const bool endlessInQt = offset == length && (boundary == QAccessible::WordBoundary ||
                                                      boundary == QAccessible::SentenceBoundary);
        const QString wanted = endlessInQt ? QString() : whole.textAtOffset(offset, boundary, &wantStart, &wantEnd);
        EXPECT_EQ(text->textAtOffset(offset, boundary, &start, &end), wanted);
        EXPECT_EQ(std::pair(start, end), std::pair(wantStart, wantEnd)) << "at";
        start = end = wantStart = wantEnd = -1;
        EXPECT_EQ(text->textAfterOffset(offset, boundary, &start, &end),
                  whole.textAfterOffset(offset, boundary, &wantStart, &wantEnd));
        EXPECT_EQ(std::pair(start, end), std::pair(wantStart, wantEnd)) << "after";
      }
      int start = -1, end = -1, wantStart = -1, wantEnd = -1;
      EXPECT_EQ(text->textAtOffset(-1, boundary, &start, &end),
                text->textAtOffset(length, boundary, &wantStart, &wantEnd));
      EXPECT_EQ(std::pair(start, end), std::pair(wantStart, wantEnd)) << "-1";
      for (int outside : {-2, length + 1}) {
        start = end = 0;
        EXPECT_EQ(text->textAtOffset(outside, boundary, &start, &end), QString());
        EXPECT_EQ(std::pair(start, end), std::pair(-1, -1)) << outside;
      }
    }
  }
}

// A screen reader asks again and again while the transcript grows: each
// answer reads the few lines around what was asked, never the whole
// transcript, at its start, its middle and its end.
TEST(TranscriptAccessibleTest, EachAnswerReadsOnlyTheLinesAroundIt) {
  constexpr int kLines = 100'000;
  TranscriptView view;
  for (int i = 0; i < kLines; ++i) view.setSelText(QStringLiteral("Ann: hello number %1. Fine?\r\n").arg(i));
  QAccessibleTextInterface* text = textInterfaceOf(view);
  ASSERT_NE(text, nullptr);
  const int length = text->characterCount();
  int start = -1, end = -1;
  const struct {
    const char* name;
    std::function<void(int)> ask;
  } questions[] = {
      {"a range", [&](int at) { text->text(at, at + 40); }},
      {"the character at", [&](int at) { text->textAtOffset(at, QAccessible::CharBoundary, &start, &end); }},
      {"the word before", [&](int at) { text->textBeforeOffset(at, QAccessible::WordBoundary, &start, &end); }},
      {"the sentence after", [&](int at) { text->textAfterOffset(at, QAccessible::SentenceBoundary, &start, &end); }},
      {"the line at", [&](int at) { text->textAtOffset(at, QAccessible::LineBoundary, &start, &end); }},
      {"the line after", [&](int at) { text->textAfterOffset(at, QAccessible::LineBoundary, &start, &end); }},
      {"the paragraph before", [&](int at) { text->textBeforeOffset(at, QAccessible::ParagraphBoundary, &start, &end); }},
      {"the length", [&](int) { text->characterCount(); }},
  };
  for (const auto& question : questions) {
    for (const int at : {3, length / 2, length - 3}) {
      SCOPED_TRACE(::testing::Message() << question.name << " at " << at);
      const qsizetype before = view.lines().linesRead();
      question.ask(at);
      EXPECT_LE(view.lines().linesRead() - before, 16) << "a few lines, not the 100,000";
    }
  }
}

}  // namespace
}  // namespace yarnek::qtui

#include "transcript_accessible_test.moc"
