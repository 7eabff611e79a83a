// A screen reader reads the transcript view's plain text, not only its name,
// and hears new text with the offsets it reads it at.

#include "accessibility_bus.h"
#include "chat/transcript_writers.h"
#include "ui/qt/transcript/read_only_text_interface.h"
#include "ui/qt/transcript/transcript_boundaries.h"
#include "ui/qt/transcript/transcript_view.h"
#include "wait_until.h"

#include <QAccessible>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

namespace yarnek::qtui {
namespace {

// A screen reader as Qt's accessibility sees one: once the desktop's
// accessibility bus answers, every change a widget announces reaches it, and
// it keeps its own copy of a transcript from the text announced.
class ScreenReader {
 public:
  ScreenReader() {
    heard() = {};
    previous_ = QAccessible::installUpdateHandler(&hear);
  }
  ~ScreenReader() { QAccessible::installUpdateHandler(previous_); }

  // Whether Qt's accessibility came on: a transcript announces only then.
  bool listening() { return AccessibilityBus::listening(); }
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
    ASSERT_TRUE(test::waitUntil([&] { return heard == view.text(); })) << heard.toStdString();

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

// A question that never comes back freezes the program for good, and the
// test asking it with it: the watchdog ends the test program instead, naming
// the question, once the questions it watches have had far longer than any
// answer takes.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds bound) : thread_([this, bound] { watch(bound); }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_one();
    thread_.join();
  }

  void asking(std::string question) {
    const std::lock_guard lock(mutex_);
    question_ = std::move(question);
  }

 private:
  void watch(std::chrono::seconds bound) {
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, bound, [this] { return done_; })) return;
    std::fprintf(stderr, "No answer to %s\n", question_.c_str());
    std::_Exit(EXIT_FAILURE);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::string question_ = "the first question";
  std::thread thread_;
};

struct Answer {
  QString text;
  int start = -1;
  int end = -1;
  bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& answer, std::ostream* out) {
  *out << '"' << answer.text.toStdString() << "\" [" << answer.start << ", " << answer.end << ')';
}

Answer ask(const QAccessibleTextInterface& text, TextSide side, int offset, QAccessible::TextBoundaryType boundary) {
  Answer a;
  switch (side) {
    case TextSide::Before:
      a.text = text.textBeforeOffset(offset, boundary, &a.start, &a.end);
      break;
    case TextSide::At:
      a.text = text.textAtOffset(offset, boundary, &a.start, &a.end);
      break;
    case TextSide::After:
      a.text = text.textAfterOffset(offset, boundary, &a.start, &a.end);
      break;
  }
  return a;
}

// What Qt's rules answer on the whole text. Their walk to the word or
// sentence at an offset starts by looking for an edge of an item there; two
// such looks never end (Qt 6.4): at the start of the text with no edge, and
// at its end on one. There the answer is the one the walk would give had it
// stopped at the start and at the end: the run the text begins with, as the
// rules give it for the offset after the start; and no item at the end.
Answer qtsRules(const QString& all, TextSide side, int offset, QAccessible::TextBoundaryType boundary) {
  const PlainTextInterface whole(all);
  const int length = int(all.size());
  if (offset == -1) offset = length;
  const bool wordOrSentence = boundary == QAccessible::WordBoundary || boundary == QAccessible::SentenceBoundary;
  if (side == TextSide::At && wordOrSentence && length > 0 && (offset == 0 || offset == length)) {
    QTextBoundaryFinder finder(
        boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence, all);
    finder.setPosition(offset);
    const bool edge = finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
    if (offset == length && edge) return {};
    if (offset == 0 && !edge) {
      const Answer next = ask(whole, side, 1, boundary);
      return next.start == 0 ? next : Answer{all.left(1), 0, 1};
    }
  }
  return ask(whole, side, offset, boundary);
}

const char* sideName(TextSide side) {
  switch (side) {
    case TextSide::Before:
      return "before";
    case TextSide::At:
      return "at";
    case TextSide::After:
      return "after";
  }
  return "?";
}

// Whatever a screen reader asks, the transcript answers, and answers as
// Qt's rules do on the whole text: ranges at every pair of offsets, and the
// character, word, sentence, line and paragraph before, at and after every
// offset (-1 is the end; outside the text nothing is found), on every kind
// of text a transcript holds. A room's transcript starts with the blank
// lines of the room's banner, and the word at its offset 0 is the question
// that froze the program.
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
  const auto write = [](const char16_t* text) {
    return [text](TranscriptView& view) { view.setSelText(QString::fromUtf16(text)); };
  };
  const struct {
    const char* name;
    std::function<void(TranscriptView&)> fill;
  } contents[] = {
      {"empty", [](TranscriptView&) {}},
      {"the room's banner",
       [](TranscriptView& view) {
         AddRoomBanner(view, QStringLiteral("Lobby"), QStringLiteral("Chat with new people, Enjoy!"));
         AddChatLine(view, QStringLiteral("Ann"), QStringLiteral("hi"), false);
       }},
      {"blank lines", write(u"\r\n\r\n\r\n")},
      {"a lone CR", write(u"\r")},
      {"a lone LF", write(u"\n")},
      {"CR and LF alone around words", write(u"\rAnn\nBob\r")},
      {"a run of spaces", write(u"   ")},
      {"runs of spaces between words", write(u"   Ann    Bob   ")},
      {"a word", write(u"Ann")},
      {"a sentence", write(u"Hello there.")},
      {"ordinary lines ending inside a line",
       [&](TranscriptView& view) {
         for (const QString& line : lines) view.setSelText(line + QStringLiteral("\r\n"));
         view.setSelText(QStringLiteral("tail words"));
       }},
      {"ordinary lines ending with a line break",
       [&](TranscriptView& view) {
         for (const QString& line : lines) view.setSelText(line + QStringLiteral("\r\n"));
       }},
  };
  for (const auto& content : contents) {
    SCOPED_TRACE(content.name);
    TranscriptView view;
    content.fill(view);
    const QString all = view.text();
    QAccessibleTextInterface* text = textInterfaceOf(view);
    ASSERT_NE(text, nullptr);
    const int length = int(all.size());
    ASSERT_EQ(text->characterCount(), length);

    for (int from = 0; from <= length; ++from) {
      for (int to = from; to <= length; ++to) ASSERT_EQ(text->text(from, to), all.mid(from, to - from));
    }
    Watchdog watchdog(std::chrono::seconds(60));
    for (QAccessible::TextBoundaryType boundary : kBoundaries) {
      for (const TextSide side : {TextSide::Before, TextSide::At, TextSide::After}) {
        for (int offset = -2; offset <= length + 1; ++offset) {
          const std::string question = ::testing::PrintToString(all.toStdString()) + ": boundary " +
                                       std::to_string(int(boundary)) + ", " + sideName(side) + " offset " +
                                       std::to_string(offset);
          watchdog.asking(question);
          EXPECT_EQ(ask(*text, side, offset, boundary), qtsRules(all, side, offset, boundary)) << question;
        }
      }
    }
  }
}

// The questions that froze the program, with the answers a screen reader
// is given for them: the room's banner opens with two blank lines and two
// spaces, and ends with a mark and two line breaks.
TEST(TranscriptAccessibleTest, AnswersTheWordAndSentenceAtTheEdgesOfARoomsTranscript) {
  TranscriptView view;
  AddRoomBanner(view, QStringLiteral("Lobby"), QStringLiteral("Enjoy!"));
  const QString all = view.text();
  ASSERT_TRUE(all.startsWith(QStringLiteral("\r\n\r\n  You have entered"))) << all.toStdString();
  ASSERT_TRUE(all.endsWith(QStringLiteral("Enjoy!\r\n\r\n"))) << all.toStdString();
  QAccessibleTextInterface* text = textInterfaceOf(view);
  ASSERT_NE(text, nullptr);
  const int length = int(all.size());
  const struct {
    const char* name;
    int offset;
    QAccessible::TextBoundaryType boundary;
    Answer answer;
  } cases[] = {
      {"the word at the start", 0, QAccessible::WordBoundary, {QStringLiteral("\r\n\r\n  "), 0, 6}},
      {"the sentence at the start", 0, QAccessible::SentenceBoundary, {QStringLiteral("\r\n"), 0, 2}},
      {"the word at the end", length, QAccessible::WordBoundary, {QStringLiteral("!\r\n\r\n"), length - 5, length}},
      {"the sentence at the end", length, QAccessible::SentenceBoundary, {}},
      {"the sentence at -1", -1, QAccessible::SentenceBoundary, {}},
  };
  Watchdog watchdog(std::chrono::seconds(60));
  for (const auto& c : cases) {
    watchdog.asking(c.name);
    EXPECT_EQ(ask(*text, TextSide::At, c.offset, c.boundary), c.answer) << c.name;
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
