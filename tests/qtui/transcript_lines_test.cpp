// The compact line store, line by line, against a plain model: where each
// line begins, which line holds a position, each line's text and runs, around
// the places the store's bookkeeping changes (every 64th line, a chunk
// filling up, a line turning two bytes a character, a line longer than
// 65,535 characters, a line of more than 254 runs).

#include "ui/qt/transcript/transcript_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace yarnek::qtui {
namespace {

using Look = TranscriptLines::Look;

struct Piece {
  QString text;
  Look look;
};
using LineOfPieces = std::vector<Piece>;

const Look kNick{true, ui::Blue};
const Look kPlain{false, ui::Black};

LineOfPieces chatLine(int i) { return {{QStringLiteral("nick%1: ").arg(i), kNick}, {QStringLiteral("said %1").arg(i), kPlain}}; }

struct ModelRun {
  qsizetype start;
  Look look;
};
struct ModelLine {
  QString text;
  std::vector<ModelRun> runs;
  qsizetype start = 0;  // in the whole text
};

// Appends the lines, each but the last ended by CR LF, to the store and to
// the model alike.
std::vector<ModelLine> appendLines(TranscriptLines& store, const std::vector<LineOfPieces>& lines) {
  std::vector<ModelLine> model;
  qsizetype start = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    ModelLine line;
    line.start = start;
    for (const Piece& piece : lines[i]) {
      store.append(piece.text, piece.look);
      if (piece.text.isEmpty()) continue;
      if (line.runs.empty() || !(line.runs.back().look == piece.look)) line.runs.push_back({line.text.size(), piece.look});
      line.text += piece.text;
    }
    if (i + 1 < lines.size()) store.append(QStringLiteral("\r\n"), kPlain);
    start += line.text.size() + 2;
    model.push_back(line);
  }
  return model;
}

void expectLine(const TranscriptLines& store, const std::vector<ModelLine>& model, qsizetype i) {
  const ModelLine& want = model[size_t(i)];
  SCOPED_TRACE(testing::Message() << "line " << i);
  ASSERT_EQ(store.lineStart(i), want.start);
  ASSERT_EQ(store.lineLength(i), want.text.size());
  ASSERT_EQ(store.lineText(i), want.text);
  const std::span<const TranscriptLines::Run> runs = store.runs(i);
  ASSERT_EQ(runs.size(), want.runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    EXPECT_EQ(runs[r].start(), want.runs[r].start) << "run " << r;
    EXPECT_TRUE(runs[r].look() == want.runs[r].look) << "run " << r;
  }
  // The line holds its first character and the LF of its break.
  EXPECT_EQ(store.lineAt(want.start), i);
  if (i + 1 < qsizetype(model.size())) {
    EXPECT_EQ(store.lineAt(want.start + want.text.size() + 1), i);
  }
}

TEST(TranscriptLines, EveryLinesPlaceTextAndRunsMatchAPlainModel) {
  const struct {
    const char* name;
    std::function<std::vector<LineOfPieces>()> lines;
  } cases[] = {
      {"64 chat lines, one block exactly",
       [] {
         std::vector<LineOfPieces> lines;
         for (int i = 0; i < 64; ++i) lines.push_back(chatLine(i));
         return lines;
       }},
      {"129 lines, every third empty, the last open with text",
       [] {
         std::vector<LineOfPieces> lines;
         for (int i = 0; i < 129; ++i) lines.push_back(i % 3 == 1 ? LineOfPieces{} : chatLine(i));
         return lines;
       }},
      {"lines longer than 65,535 characters, Latin-1 and wide, and a run beginning beyond",
       [] {
         std::vector<LineOfPieces> lines;
         for (int i = 0; i < 70; ++i) lines.push_back(chatLine(i));
         lines[10] = {{QString(70000, u'x'), kPlain}};
         lines[63] = {{QString(66000, u'a'), kPlain}, {QStringLiteral("bold"), kNick}};
         lines[64] = {{QString(70000, u'\u20ac'), kNick}};
         return lines;
       }},
      {"a line of 300 runs among short lines",
       [] {
         std::vector<LineOfPieces> lines;
         for (int i = 0; i < 100; ++i) lines.push_back(chatLine(i));
         LineOfPieces many;
         for (int r = 0; r < 300; ++r) many.push_back({QStringLiteral("r%1 ").arg(r), r % 2 ? kNick : kPlain});
         lines[64] = many;
         lines[65] = many;
         return lines;
       }},
      {"lines turning wide at their end, over several full chunks",
       [] {
         std::vector<LineOfPieces> lines;
         for (int i = 0; i < 400; ++i) {
           lines.push_back({{QString(1 + (i * 37) % 500, QChar(u'a' + i % 26)), kPlain}});
           if (i % 5 == 0) lines.back().push_back({QStringLiteral("\u00e9\u4e2d"), kNick});
         }
         return lines;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TranscriptLines store;
    const std::vector<ModelLine> model = appendLines(store, c.lines());
    ASSERT_EQ(store.lineCount(), qsizetype(model.size()));
    // In order, as readers mostly ask, then backwards: every answer is the same.
    for (qsizetype i = 0; i < store.lineCount(); ++i) expectLine(store, model, i);
    for (qsizetype i = store.lineCount() - 1; i >= 0; --i) expectLine(store, model, i);
    EXPECT_EQ(store.lineAt(store.textLength() + 10), store.lineCount() - 1);
    // Ranges across each line's start read as the whole text does.
    const QString text = store.text();
    for (const ModelLine& line : model) {
      const qsizetype from = std::max<qsizetype>(0, line.start - 3);
      const qsizetype to = std::min(text.size(), line.start + 4);
      ASSERT_EQ(store.textBetween(from, to), text.mid(from, to - from)) << "at " << line.start;
    }
  }
}

}  // namespace
}  // namespace yarnek::qtui
