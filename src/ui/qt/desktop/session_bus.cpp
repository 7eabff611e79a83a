#include "ui/qt/desktop/session_bus.h"

#include <QFileInfo>
#include <QString>
#include <QtGlobal>

namespace yarnek::qtui {

bool sessionBusAdvertised() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtimeFolder.isEmpty() && QFileInfo::exists(runtimeFolder + QStringLiteral("/bus"));
}

}  // namespace yarnek::qtui
