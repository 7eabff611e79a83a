#pragma once
// The accessibility bus service of a desktop, as far as Qt asks it: where
// screen readers listen. Here that is the session bus of the test's own
// (a test run under dbus-run-session, on the xcb platform). While one is
// registered, Qt's accessibility comes on and every change a widget
// announces reaches QAccessible's update handler.

#include "wait_until.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace yarnek::qtui {

class AccessibilityBus final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")

 public:
  AccessibilityBus() : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "accessibility-bus")) {
    connection_.registerObject(QStringLiteral("/org/a11y/bus"), this, QDBusConnection::ExportAllSlots);
    connection_.registerService(QStringLiteral("org.a11y.Bus"));
  }
  ~AccessibilityBus() override {
    connection_.unregisterService(QStringLiteral("org.a11y.Bus"));
    QDBusConnection::disconnectFromBus(connection_.name());
  }

  // Whether Qt's accessibility came on.
  static bool listening() { return test::waitUntil([] { return QAccessible::isActive(); }); }

 public slots:
  QString GetAddress() { return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"); }

 private:
  QDBusConnection connection_;
};

}  // namespace yarnek::qtui
