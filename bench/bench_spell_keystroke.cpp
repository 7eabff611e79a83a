// What spell checking adds to a keystroke in a long message: a letter typed
// (and taken back) at the end and in the middle of one compose box line of
// `words` words, with the checker and without it. The box is the program's
// own, shown offscreen at the room window's compose box size.
//
//   QT_QPA_PLATFORM=offscreen bench_spell_keystroke

#include "ui/qt/windows/rich_text_box.h"
#include "ui/qt/spelling/spell_checker.h"
#include "ui/qt/spelling/spelling_menu.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTextCursor>

#include <memory>

namespace yarnek::qtui {
namespace {

void ensureApplication() {
  static int argc = 1;
  static char name[] = "bench_spell_keystroke";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);  // lives as long as the process
}

// Words as people write them, one in eight misspelt.
QString longMessage(int words) {
  const QStringList vocabulary = {QStringLiteral("the"),     QStringLiteral("message"), QStringLiteral("recieve"),
                                  QStringLiteral("tomorrow"), QStringLiteral("we'll"),  QStringLiteral("meet,"),
                                  QStringLiteral("at"),       QStringLiteral("10pm")};
  QString text;
  for (int i = 0; i < words; ++i) text += vocabulary[i % vocabulary.size()] + u' ';
  return text;
}

void typeAndTakeBack(QPlainTextEdit& box, int position) {
  QTextCursor cursor(box.document());
  cursor.setPosition(position);
  cursor.insertText(QStringLiteral("x"));
  cursor.deletePreviousChar();
}

void BM_Keystroke(benchmark::State& state) {
  ensureApplication();
  const int words = int(state.range(0));
  const bool checked = state.range(1) != 0;
  const bool inTheMiddle = state.range(2) != 0;
  QTemporaryDir home;
  const auto checker = SpellChecker::load(QLocale(QStringLiteral("en_US")),
                                          QString::fromUtf16(SpellChecker::kSystemDictionaryFolder),
                                          home.filePath(QStringLiteral("words.txt")));
  if (checked && !checker) {
    state.SkipWithError("no en_US dictionary (hunspell-en-us)");
    return;
  }
  QtRichTextBox box;
  box.resize(297, 33);
  if (checked) offerSpelling(box, *checker);
  box.show();
  box.setText(longMessage(words));
  QCoreApplication::processEvents();  // the first full check
  const int position = inTheMiddle ? box.document()->characterCount() / 2 : box.document()->characterCount() - 1;
  for (auto _ : state) typeAndTakeBack(box, position);
  state.SetItemsProcessed(state.iterations() * 2);  // two edits: the letter and its removal
  state.counters["us/edit"] =
      benchmark::Counter(double(state.iterations()) * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
}

}  // namespace
}  // namespace yarnek::qtui

// words, checked, in the middle
BENCHMARK(yarnek::qtui::BM_Keystroke)
    ->ArgNames({"words", "checked", "middle"})
    ->ArgsProduct({{10, 1000, 10000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
