#include "ui/qt/desktop/launcher_badge.h"

#include "ui/qt/desktop/application_identity.h"
#include "ui/qt/desktop/session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace yarnek::qtui {
namespace {

// Listeners match the signal by its interface and the entry it names, not by its path.
const QString kPath = QStringLiteral("/com/canonical/unity/launcherentry/yarnek_chat");
const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");

}  // namespace

void LauncherBadge::show(int count) {
  if (!busChecked_) {
    busChecked_ = true;
    busAvailable_ = sessionBusAdvertised() && QDBusConnection::sessionBus().isConnected();
  }
  if (!busAvailable_) return;
  QDBusMessage update = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Update"));
  update << QStringLiteral("application://%1.desktop").arg(QString::fromUtf16(kDesktopEntryName))
         << QVariantMap{{QStringLiteral("count"), qint64(count)}, {QStringLiteral("count-visible"), count > 0}};
  QDBusConnection::sessionBus().send(update);
}

}  // namespace yarnek::qtui
