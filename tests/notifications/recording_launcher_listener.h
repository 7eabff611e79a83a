#pragma once
// A dock of the tests' own: it listens on the bus, on a connection of its own,
// for the launcher entry updates that programs send, and records each.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace yarnek::test {

class RecordingLauncherListener final : public QObject {
  Q_OBJECT

 public:
  struct Update {
    QString appUri;
    qint64 count;
    bool countVisible;
  };

  // Listens on the bus at `address`; false from listening() when it could not.
  explicit RecordingLauncherListener(const QString& address);
  ~RecordingLauncherListener() override;

  bool listening() const { return listening_; }
  const std::vector<Update>& updates() const { return updates_; }

 private slots:
  void update(const QString& appUri, const QVariantMap& properties);

 private:
  QDBusConnection connection_;
  bool listening_ = false;
  std::vector<Update> updates_;
};

}  // namespace yarnek::test
