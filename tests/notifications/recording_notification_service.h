#pragma once
// A freedesktop notification service of the tests' own, on a bus connection
// of its own: it answers as a desktop's notification daemon does and records
// every call, and a test makes it report the user's click on a notification,
// or hold its answers back as a busy service would.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace yarnek::test {

class RecordingNotificationService final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Notification {
    QString appName;
    uint replacesId;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout;
    uint id;  // what the service answered
  };

  // Connects to the bus at `address`; call start() to take the service's name.
  explicit RecordingNotificationService(const QString& address);
  ~RecordingNotificationService() override;

  // Owns the service's name on the bus; false when it could not.
  bool start();
  // Gives the name up: the bus then has no notification service.
  void stop();
  // Whether the service announces that it reads markup in bodies.
  void setReadsMarkup(bool readsMarkup) { readsMarkup_ = readsMarkup; }

  const std::vector<Notification>& notifications() const { return notifications_; }
  int capabilityQueries() const { return capabilityQueries_; }
  // The ids the program asked to close, in order.
  const std::vector<uint>& closedIds() const { return closedIds_; }

  // From now on each Notify is recorded at once but answered only by
  // answerHeldNotifies(): the notification's id is on its way meanwhile.
  void holdNotifyAnswers() { holdingNotifies_ = true; }
  void answerHeldNotifies();

  // The user clicks the notification: the service invokes its default action,
  // after handing on the compositor's activation token for the click, if any.
  void clickNotification(uint id, const QString& activationToken = QString());

 public slots:
  QStringList GetCapabilities();
  uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
  void CloseNotification(uint id);
  QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion);

 signals:
  void ActivationToken(uint id, const QString& activationToken);
  void ActionInvoked(uint id, const QString& actionKey);
  void NotificationClosed(uint id, uint reason);

 private:
  QDBusConnection connection_;
  bool readsMarkup_ = true;
  bool holdingNotifies_ = false;
  uint lastId_ = 0;
  int capabilityQueries_ = 0;
  std::vector<Notification> notifications_;
  std::vector<uint> closedIds_;
  std::vector<QDBusMessage> heldAnswers_;
};

}  // namespace yarnek::test
