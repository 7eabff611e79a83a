#include "transcript_styles.h"

#include "ui/qt/transcript/transcript_view.h"

#include "transcript_runs.h"

#include <QStringList>
#include <QWidget>

namespace yarnek::e2e {
namespace {

// The lowest byte is red: 0x0000FF becomes QColor(255, 0, 0) and 0xFF0000 becomes blue.
QColor toQColor(ui::Colour colour) {
  return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// Adds a piece to a line, joining it to the run before when they look alike.
void addPiece(StyledLine& line, const QString& text, bool bold, const QColor& colour) {
  // A line break at the start or end of a run leaves an empty piece, which would otherwise count
  // as a run.
  if (text.isEmpty()) return;
  if (!line.empty() && line.back().bold == bold && line.back().colour == colour)
    line.back().text += text;
  else
    line.push_back({text, bold, colour});
}

}  // namespace

void PrintTo(const StyledRun& run, std::ostream* os) {
  *os << "{\"" << run.text.toStdString() << "\", " << (run.bold ? "bold" : "plain") << ", "
      << run.colour.name().toStdString() << "}";
}

StyledLine styledLine(QWidget& window, const QString& wanted) {
  const auto* transcript = dynamic_cast<const qtui::TranscriptView*>(window.findChild<QWidget*>(QStringLiteral("txtChat")));
  if (!transcript) return {};
  // The runs hold the line breaks; split them into lines.
  std::vector<StyledLine> lines(1);
  for (const qtui::StyledRun& run : qtui::styledRunsOf(transcript->lines())) {
    const QStringList pieces = run.text.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      // Each piece after the first follows a line break, so it starts a new line; the first
      // continues the current one.
      if (i > 0) lines.emplace_back();
      addPiece(lines.back(), pieces[i], run.bold, toQColor(run.colour));
    }
  }
  for (const StyledLine& line : lines) {
    QString text;
    for (const StyledRun& run : line) text += run.text;
    if (text == wanted) return line;
  }
  return {};
}

}  // namespace yarnek::e2e
