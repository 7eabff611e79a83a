// The wrapped-row sums against a plain list, around the places their
// bookkeeping changes: the edges of the 64-line blocks the tree sums, the
// one-byte count overflowing (255 rows and more), a last block not full, and
// a million lines; and the rows of earlier lines put on top of them, page by
// page, against the same list.

#include "ui/qt/transcript/shown_rows.h"
#include "ui/qt/transcript/wrapped_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace yarnek::qtui {
namespace {

// Measures a line, or forgets it with 0 rows.
struct Measure {
  qsizetype line;
  int rows;
};

// Every row of the line is found in it.
void expectRowsOf(const WrappedRows& rows, const std::vector<int>& model, const std::vector<qint64>& before,
                  qsizetype line) {
  for (int r = 0; r < model[size_t(line)]; ++r) {
    const auto [found, rowInLine] = rows.lineAt(before[size_t(line)] + r);
    ASSERT_EQ(found, line) << "row " << r << " of line " << line;
    ASSERT_EQ(rowInLine, r) << "line " << line;
  }
}

TEST(WrappedRows, TallLinesAndBlockEdgesMatchAPlainList) {
  const struct {
    const char* name;
    qsizetype lines;
    std::vector<Measure> measures;
  } cases[] = {
      {"254, 255 and 1000 rows across a block's end", 130, {{62, 254}, {63, 255}, {64, 1000}, {65, 3}}},
      {"a tall line measured again shorter, another forgotten", 100, {{10, 600}, {10, 2}, {20, 300}, {20, 0}, {21, 4}}},
      {"a last block of one line", 65, {{63, 2}, {64, 7}}},
      {"nothing measured", 200, {}},
      {"a million lines, measured here and there", 1000000,
       {{0, 2}, {524287, 9}, {524288, 256}, {999935, 3}, {999936, 300}, {999999, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WrappedRows rows;
    rows.reset(0);
    std::vector<int> model(size_t(c.lines), 1);
    std::vector<bool> measured(size_t(c.lines), false);
    // Lines are added as measurements come, as the view adds them as they arrive.
    for (const Measure& m : c.measures) {
      rows.growTo(std::max(rows.lineCount(), m.line + 1));
      if (m.rows == 0) {
        rows.forget(m.line);
        model[size_t(m.line)] = 1;
      } else {
        rows.setRows(m.line, m.rows);
        model[size_t(m.line)] = m.rows;
      }
      measured[size_t(m.line)] = m.rows != 0;
    }
    rows.growTo(c.lines);
    ASSERT_EQ(rows.lineCount(), c.lines);

    std::vector<qint64> before(size_t(c.lines) + 1, 0);
    for (size_t line = 0; line < model.size(); ++line) before[line + 1] = before[line] + model[line];
    EXPECT_EQ(rows.totalRows(), before.back());
    EXPECT_EQ(rows.measuredCount(), qsizetype(std::count(measured.begin(), measured.end(), true)));
    for (qsizetype line = 0; line < c.lines; ++line) {
      ASSERT_EQ(rows.rows(line), model[size_t(line)]) << "line " << line;
      ASSERT_EQ(rows.isMeasured(line), measured[size_t(line)]) << "line " << line;
    }
    // Every row of a short list; of the million, the rows of the lines
    // around each measured one and at both ends.
    std::vector<qsizetype> around;
    if (c.lines <= 1000) {
      for (qsizetype line = 0; line < c.lines; ++line) around.push_back(line);
    } else {
      for (qsizetype line : {qsizetype(0), c.lines - 1}) around.push_back(line);
      for (const Measure& m : c.measures)
        for (qsizetype line = std::max<qsizetype>(0, m.line - 70); line < std::min(c.lines, m.line + 70); ++line)
          around.push_back(line);
    }
    for (qsizetype line : around) expectRowsOf(rows, model, before, line);
    // Past the end: the last row of the last line.
    EXPECT_EQ(rows.lineAt(before.back() + 5), (std::pair<qsizetype, int>{c.lines - 1, model.back() - 1}));
  }
}

// Pages go on top while lines above and below the boundary are measured, and
// the line on top is now and then replaced: each row is found where a plain
// list top to bottom has it.
TEST(ShownRows, PagesOnTopAndMeasurementsOnBothSidesMatchAPlainList) {
  std::mt19937 random(25);
  ShownRows rows;
  rows.reset(0, 70);
  std::vector<int> model(70, 1);  // top to bottom
  qsizetype earlier = 0;
  for (int step = 0; step < 400; ++step) {
    switch (random() % 4) {
      case 0: {  // a page, its top line put back or not
        const qsizetype lines = 1 + qsizetype(random() % 150);
        const bool topReplaced = earlier > 0 && random() % 2;
        if (topReplaced) model[0] = 1;
        rows.addEarlier(lines, topReplaced);
        model.insert(model.begin(), size_t(lines), 1);
        earlier += lines;
        break;
      }
      case 1: {  // an own line arrives
        model.push_back(1);
        rows.growTo(qsizetype(model.size()));
        break;
      }
      default: {  // a line is measured, earlier or own, sometimes very tall
        const qsizetype line = qsizetype(random() % model.size());
        const int measured = random() % 10 == 0 ? 300 : 1 + int(random() % 5);
        rows.setRows(line, measured);
        model[size_t(line)] = measured;
      }
    }
  }
  ASSERT_EQ(rows.earlierCount(), earlier);
  ASSERT_EQ(rows.lineCount(), qsizetype(model.size()));
  std::vector<qint64> before(model.size() + 1, 0);
  for (size_t line = 0; line < model.size(); ++line) before[line + 1] = before[line] + model[line];
  EXPECT_EQ(rows.totalRows(), before.back());
  for (qsizetype line = 0; line < qsizetype(model.size()); ++line) {
    ASSERT_EQ(rows.rows(line), model[size_t(line)]) << "line " << line;
    for (int r = 0; r < model[size_t(line)]; ++r) {
      const auto [found, rowInLine] = rows.lineAt(before[size_t(line)] + r);
      ASSERT_EQ(found, line) << "row " << r << " of line " << line;
      ASSERT_EQ(rowInLine, r) << "line " << line;
    }
  }
  EXPECT_EQ(rows.lineAt(-3), (std::pair<qsizetype, int>{0, 0}));
}

}  // namespace
}  // namespace yarnek::qtui
