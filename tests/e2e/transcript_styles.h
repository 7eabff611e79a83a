#pragma once
// How a transcript line looks: its runs of text with their weight and colour,
// as the window's transcript reports them.

#include <QColor>
#include <QString>

#include <ostream>
#include <vector>

class QWidget;

namespace yarnek::e2e {

struct StyledRun {
  QString text;
  bool bold = false;
  QColor colour;
  bool operator==(const StyledRun&) const = default;
};
using StyledLine = std::vector<StyledRun>;

void PrintTo(const StyledRun& run, std::ostream* os);

inline const QColor kRed{255, 0, 0};
inline const QColor kBlue{0, 0, 255};
inline const QColor kBlack{0, 0, 0};

// The runs of the first line of `window`'s txtChat that reads exactly `line`;
// empty when no line does.
StyledLine styledLine(QWidget& window, const QString& line);

}  // namespace yarnek::e2e
