#include "ui/qt/application_identity.h"

#include "ui/qt/window_icons.h"

#include <QApplication>

namespace yarnek::qtui {

void identifyApplication() {
  QApplication::setApplicationName(QStringLiteral("Yarnek Chat"));
  QApplication::setDesktopFileName(QString::fromUtf16(kDesktopEntryName));
  QApplication::setWindowIcon(applicationIcon());
}

}  // namespace yarnek::qtui
