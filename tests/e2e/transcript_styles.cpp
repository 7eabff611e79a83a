#include "transcript_styles.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace yarnek::e2e {
namespace {

const QTextDocument* documentOf(QWidget& window) {
  auto* box = window.findChild<QWidget*>(QStringLiteral("txtChat"));
  if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) return plain->document();
  if (auto* rich = qobject_cast<QTextEdit*>(box)) return rich->document();
  return nullptr;
}

}  // namespace

void PrintTo(const StyledRun& run, std::ostream* os) {
  *os << "{\"" << run.text.toStdString() << "\", " << (run.bold ? "bold" : "plain") << ", "
      << (run.colour.isValid() ? run.colour.name().toStdString() : "default") << "}";
}

StyledLine styledLine(QWidget& window, const QString& line) {
  StyledLine runs;
  const QTextDocument* document = documentOf(window);
  if (!document) return runs;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (block.text() != line) continue;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      const bool bold = format.fontWeight() >= QFont::Bold;
      const QColor colour = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
      if (!runs.empty() && runs.back().bold == bold && runs.back().colour == colour)
        runs.back().text += it.fragment().text();
      else
        runs.push_back({it.fragment().text(), bold, colour});
    }
    break;
  }
  return runs;
}

}  // namespace yarnek::e2e
