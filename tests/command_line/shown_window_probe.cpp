// Linked into yarnek-chat's own main to make yarnek-chat-probed: when the
// program shows its first window, prints
//   SHOWN <object name> "<title>" platform=<name> style=<name> rtl=<0|1> app_id=<desktop file name>
// and ends the process at once, before anything is saved. The program itself
// is not changed: the probe starts with the application object.

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QWidget>

#include <unistd.h>

#include <cstdio>

namespace {

class ShownWindowProbe : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget && widget->isWindow()) {
      std::printf("SHOWN %s \"%s\" platform=%s style=%s rtl=%d app_id=%s\n", qPrintable(widget->objectName()),
                  qPrintable(widget->windowTitle()), qPrintable(QGuiApplication::platformName()),
                  qPrintable(QApplication::style()->name()), QGuiApplication::isRightToLeft() ? 1 : 0,
                  qPrintable(QGuiApplication::desktopFileName()));
      std::fflush(stdout);
      _exit(0);
    }
    return false;
  }
};

void installProbe() {
  auto* probe = new ShownWindowProbe;
  probe->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
