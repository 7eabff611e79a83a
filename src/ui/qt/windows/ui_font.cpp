#include "ui/qt/windows/ui_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace yarnek::qtui {

QFont windowFont() {
  static const QFont chosen = [] {
    constexpr double kPointSize = 8.25;
    // Ordered by likeness to Tahoma: a narrow humanist sans with a large
    // x-height, then wider look-alikes, then common metric-compatible sans fonts.
    static const char* const kCandidates[] = {
        "Tahoma",      "Wine Tahoma",     "DejaVu Sans Condensed", "Verdana",   "DejaVu Sans",
        "Bitstream Vera Sans", "Noto Sans", "Liberation Sans",      "Arimo",     "Nimbus Sans",
        "FreeSans",
    };
    const QStringList installed = QFontDatabase::families();
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (const char* name : kCandidates) {
      const QString family = QString::fromLatin1(name);
      if (installed.contains(family, Qt::CaseInsensitive)) {
        font.setFamilies({family});
        break;
      }
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(kPointSize);
    return font;
  }();
  return chosen;
}

}  // namespace yarnek::qtui
