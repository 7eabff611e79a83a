#include "recording_notification_service.h"

namespace yarnek::test {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kConnectionName = QStringLiteral("recording-notification-service");

}  // namespace

RecordingNotificationService::RecordingNotificationService(const QString& address)
    : connection_(QDBusConnection::connectToBus(address, kConnectionName)) {
  connection_.registerObject(kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
}

RecordingNotificationService::~RecordingNotificationService() {
  // Qt keeps the connection under its name beyond this object, so it is closed by name; otherwise
  // the next instance would be handed the old connection.
  connection_.unregisterObject(kPath);
  QDBusConnection::disconnectFromBus(kConnectionName);
}

bool RecordingNotificationService::start() {
  return connection_.isConnected() && connection_.registerService(kService);
}

void RecordingNotificationService::stop() { connection_.unregisterService(kService); }

void RecordingNotificationService::clickNotification(uint id, const QString& activationToken) {
  if (!activationToken.isEmpty()) emit ActivationToken(id, activationToken);
  emit ActionInvoked(id, QStringLiteral("default"));
  emit NotificationClosed(id, 2);  // dismissed by the user
}

QStringList RecordingNotificationService::GetCapabilities() {
  ++capabilityQueries_;
  QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
  if (readsMarkup_) capabilities << QStringLiteral("body-markup");
  return capabilities;
}

uint RecordingNotificationService::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                          const QString& summary, const QString& body, const QStringList& actions,
                                          const QVariantMap& hints, int expireTimeout) {
  const uint id = replacesId != 0 ? replacesId : ++lastId_;
  notifications_.push_back({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id});
  if (holdingNotifies_) {
    setDelayedReply(true);
    heldAnswers_.push_back(message().createReply(QVariant::fromValue(id)));
  }
  return id;
}

void RecordingNotificationService::answerHeldNotifies() {
  holdingNotifies_ = false;
  for (const QDBusMessage& answer : heldAnswers_) connection_.send(answer);
  heldAnswers_.clear();
}

void RecordingNotificationService::CloseNotification(uint id) {
  closedIds_.push_back(id);
  emit NotificationClosed(id, 3);
}

QString RecordingNotificationService::GetServerInformation(QString& vendor, QString& version,
                                                           QString& protocolVersion) {
  vendor = QStringLiteral("Yarnek Chat tests");
  version = QStringLiteral("1");
  protocolVersion = QStringLiteral("1.2");
  return QStringLiteral("recording-notification-service");
}

}  // namespace yarnek::test
