#include "ui/qt/desktop/application_identity.h"

#include "ui/qt/windows/window_icons.h"

#include <QApplication>

namespace yarnek::qtui {

void identifyApplication() {
  QApplication::setApplicationName(QStringLiteral("Yarnek Chat"));
  QApplication::setDesktopFileName(QString::fromUtf16(kDesktopEntryName));
  QApplication::setWindowIcon(applicationIcon());
}

}  // namespace yarnek::qtui
