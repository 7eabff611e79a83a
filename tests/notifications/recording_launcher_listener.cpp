#include "recording_launcher_listener.h"

namespace yarnek::test {
namespace {

const QString kConnectionName = QStringLiteral("recording-launcher-listener");

}  // namespace

RecordingLauncherListener::RecordingLauncherListener(const QString& address)
    : connection_(QDBusConnection::connectToBus(address, kConnectionName)) {
  // From any sender on any path, as docks listen.
  listening_ = connection_.isConnected() &&
               connection_.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                   QStringLiteral("Update"), this, SLOT(update(QString, QVariantMap)));
}

RecordingLauncherListener::~RecordingLauncherListener() { QDBusConnection::disconnectFromBus(kConnectionName); }

void RecordingLauncherListener::update(const QString& appUri, const QVariantMap& properties) {
  updates_.push_back({appUri, properties.value(QStringLiteral("count"), -1).toLongLong(),
                      properties.value(QStringLiteral("count-visible")).toBool()});
}

}  // namespace yarnek::test
