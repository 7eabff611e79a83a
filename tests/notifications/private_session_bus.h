#pragma once
// A D-Bus session bus of the test's own: a dbus-daemon on a socket in a
// temporary folder, with no services to start on demand, so nothing on the
// machine (a desktop's notification daemon among them) answers on it but
// what the test itself puts there. Stopped, by its own process id, when the
// object goes.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace yarnek::test {

class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // Empty when the daemon did not start; errorText() then says why.
  QString address() const { return address_; }
  QString errorText() const { return error_; }

 private:
  QTemporaryDir folder_;
  QProcess daemon_;
  QString address_;
  QString error_;
};

}  // namespace yarnek::test
