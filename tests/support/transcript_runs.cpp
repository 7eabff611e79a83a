/*
 * Rebuilds a transcript as styled runs by walking its lines in order and extending the last run
 * while the look stays the same.
 */
#include "transcript_runs.h"

namespace yarnek::qtui {

std::vector<StyledRun> styledRunsOf(const TranscriptLines& lines) {
  std::vector<StyledRun> out;
  for (qsizetype line = 0; line < lines.lineCount(); ++line) {
    if (line > 0) {
      // An empty first line leaves no run to hold the break, so a plain black one is opened.
      if (out.empty()) out.push_back({QString(), false, ui::Black});
      out.back().text += QStringLiteral("\r\n");  // a line break has no look of its own
    }
    const QString text = lines.lineText(line);
    const std::span<const TranscriptLines::Run> runs = lines.runs(line);
    for (size_t r = 0; r < runs.size(); ++r) {
      const qsizetype start = runs[r].start();
      // Runs starting at 0 and 3 in five characters cover 0–3 and 3–5.
      const qsizetype end = r + 1 < runs.size() ? runs[r + 1].start() : text.size();
      if (end <= start) continue;
      const TranscriptLines::Look look = runs[r].look();
      // The last run may come from the previous line, so equal looks merge across breaks.
      if (!out.empty() && out.back().bold == look.bold && out.back().colour == look.colour)
        out.back().text += QStringView(text).sliced(start, end - start);
      else
        out.push_back({text.sliced(start, end - start), look.bold, look.colour});
    }
  }
  return out;
}

}  // namespace yarnek::qtui
