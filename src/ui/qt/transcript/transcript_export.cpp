#include "ui/qt/transcript/transcript_export.h"

#include <algorithm>

namespace yarnek::qtui {
namespace {

// Calls piece(text, look) for each run's part inside [from, to), and
// lineBreak() between lines.
template <class Piece, class Break>
void forEachPiece(const ShownLines& lines, TextPoint from, TextPoint to, Piece piece, Break lineBreak) {
  for (qsizetype i = from.line; i <= to.line && i < lines.lineCount(); ++i) {
    if (i > from.line) lineBreak();
    const QString text = lines.lineText(i);
    const qsizetype first = i == from.line ? std::min(from.column, text.size()) : 0;
    const qsizetype last = i == to.line ? std::min(to.column, text.size()) : text.size();
    const std::span<const TranscriptLines::Run> runs = lines.runs(i);
    for (size_t r = 0; r < runs.size(); ++r) {
      const qsizetype start = std::max(runs[r].start(), first);
      const qsizetype end = std::min(r + 1 < runs.size() ? runs[r + 1].start() : text.size(), last);
      if (end > start) piece(QStringView(text).sliced(start, end - start), runs[r].look());
    }
  }
}

QString htmlColour(ui::Colour colour) {
  return QStringLiteral("#%1%2%3")
      .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

}  // namespace

QString plainTextBetween(const ShownLines& lines, TextPoint from, TextPoint to) {
  QString out;
  forEachPiece(
      lines, from, to, [&](QStringView text, TranscriptLines::Look) { out += text; }, [&] { out += u'\n'; });
  return out;
}

QString htmlBetween(const ShownLines& lines, TextPoint from, TextPoint to) {
  QString out = QStringLiteral("<div style=\"white-space: pre-wrap;\">");
  forEachPiece(
      lines, from, to,
      [&](QStringView text, TranscriptLines::Look look) {
        out += QStringLiteral("<span style=\"");
        if (look.bold) out += QStringLiteral("font-weight:bold; ");
        out += QStringLiteral("color:");
        out += htmlColour(look.colour);
        out += QStringLiteral(";\">");
        out += text.toString().toHtmlEscaped();
        out += QStringLiteral("</span>");
      },
      [&] { out += QStringLiteral("<br>"); });
  out += QStringLiteral("</div>");
  return out;
}

}  // namespace yarnek::qtui
