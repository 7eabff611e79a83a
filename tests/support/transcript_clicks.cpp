#include "transcript_clicks.h"

#include "wait_until.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>

namespace yarnek::test {
namespace {

const QStringList& watchedSchemes() {
  static const QStringList schemes = {QStringLiteral("http"),   QStringLiteral("https"),
                                      QStringLiteral("file"),   QStringLiteral("ftp"),
                                      QStringLiteral("mailto"), QStringLiteral("javascript")};
  return schemes;
}

// The view's row height and margin, as it lays its text out.
constexpr int kMargin = 4;

int rowHeight(const QFont& font) {
  QFont bold = font;
  bold.setWeight(QFont::Bold);
  return std::max({1, QFontMetrics(font).lineSpacing(), QFontMetrics(bold).lineSpacing()});
}

}  // namespace

OpenedUrls::OpenedUrls() {
  // Qt calls the handler by name, so renaming open would still compile but stop the recording.
  for (const QString& scheme : watchedSchemes()) QDesktopServices::setUrlHandler(scheme, this, "open");
}

OpenedUrls::~OpenedUrls() {
  for (const QString& scheme : watchedSchemes()) QDesktopServices::unsetUrlHandler(scheme);
}

namespace {

// The point at `share` of the way across the character, in the middle of its row.
QPoint pointIn(qtui::TranscriptView& view, qtui::TextPoint at, qreal share) {
  qint64 row = 0;
  // A line without laid-out rows still counts as one.
  for (qsizetype line = 0; line < at.line; ++line) row += std::max(1, view.lineLayout(line).lineCount());
  const QTextLayout& layout = view.lineLayout(at.line);
  const QTextLine textRow = layout.lineForTextPosition(int(at.column));
  row += textRow.lineNumber() - view.verticalScrollBar()->value();
  const qreal left = textRow.cursorToX(int(at.column)), right = textRow.cursorToX(int(at.column + 1));
  const int height = rowHeight(view.font());
  // With height 20, row 2, edges 10 and 18 and share 0.5, this gives x = 4 + 14 and y = 4 + 40 +
  // 10.
  return QPoint(kMargin + qRound(left + share * (right - left)), kMargin + int(row) * height + height / 2);
}

}  // namespace

QPoint characterCentre(qtui::TranscriptView& view, qtui::TextPoint at) { return pointIn(view, at, 0.5); }

QPoint beforeCharacter(qtui::TranscriptView& view, qtui::TextPoint at) { return pointIn(view, at, 0.1); }

bool waitUntilSettled(qtui::TranscriptView& view) {
  return waitUntil([&] {
    if (view.refreshPending()) return false;
    view.viewport()->repaint();
    return !view.refreshPending();
  });
}

}  // namespace yarnek::test
