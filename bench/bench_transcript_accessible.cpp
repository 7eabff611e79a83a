// What a screen reader's questions to a transcript cost as it grows: a range
// of text, and the character, word, sentence and line around an offset, each
// asked at the transcript's start, middle and end, and what moving the caret
// and asking where a character is drawn cost. Prints microseconds per
// question at 1k, 10k and 100k lines; they should stay flat.
//
//   bench_transcript_accessible

#include "ui/qt/transcript/transcript_view.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace {

using namespace yarnek;

struct Question {
  const char* name;
  std::function<void(QAccessibleTextInterface&, int)> ask;
};

// One of the interface's questions about the text around an offset.
template <auto ask, QAccessible::TextBoundaryType boundary>
void around(QAccessibleTextInterface& text, int at) {
  int start = -1;
  int end = -1;
  (text.*ask)(at, boundary, &start, &end);
}

const Question kQuestions[] = {
    {"range of 80", [](QAccessibleTextInterface& t, int at) { t.text(at, at + 80); }},
    {"char at", around<&QAccessibleTextInterface::textAtOffset, QAccessible::CharBoundary>},
    {"word at", around<&QAccessibleTextInterface::textAtOffset, QAccessible::WordBoundary>},
    {"sentence after", around<&QAccessibleTextInterface::textAfterOffset, QAccessible::SentenceBoundary>},
    {"line at", around<&QAccessibleTextInterface::textAtOffset, QAccessible::LineBoundary>},
    // The caret moved (and scrolled into view, announced) and read back, as
    // a reader does after each key.
    {"caret moved", [](QAccessibleTextInterface& t, int at) { t.setCursorPosition(at); t.cursorPosition(); }},
    {"char extents", [](QAccessibleTextInterface& t, int at) { t.characterRect(at); }},
};

// Microseconds per question, asked at the start, middle and end in turn
// until a fifth of a second has passed (at least three times).
double microsecondsPerQuestion(QAccessibleTextInterface& text, const Question& question) {
  const int length = text.characterCount();
  const int offsets[] = {5, length / 2, length - 5};
  QElapsedTimer clock;
  clock.start();
  long asked = 0;
  while (asked < 3 || clock.nsecsElapsed() < 200'000'000) {
    question.ask(text, offsets[asked % 3]);
    ++asked;
  }
  return double(clock.nsecsElapsed()) / 1000.0 / double(asked);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::printf("%-16s %12s %12s %12s   (microseconds per question)\n", "question", "1k lines", "10k lines",
              "100k lines");
  double figures[std::size(kQuestions)][3] = {};
  const int marks[] = {1'000, 10'000, 100'000};
  qtui::TranscriptView view;
  int lines = 0;
  for (int m = 0; m < 3; ++m) {
    for (; lines < marks[m]; ++lines) {
      view.setSelText(QStringLiteral("Ann: hello there, this is message number %1. How are you?\r\n").arg(lines));
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    QAccessibleTextInterface* text = accessible ? accessible->textInterface() : nullptr;
    if (text == nullptr) return 1;
    for (size_t q = 0; q < std::size(kQuestions); ++q) figures[q][m] = microsecondsPerQuestion(*text, kQuestions[q]);
  }
  for (size_t q = 0; q < std::size(kQuestions); ++q) {
    std::printf("%-16s %12.2f %12.2f %12.2f\n", kQuestions[q].name, figures[q][0], figures[q][1], figures[q][2]);
  }
  return 0;
}
