/*
 * Writes a bus configuration into a temporary folder, runs dbus-daemon on it as a child process
 * and reads the socket address the daemon prints. All of this happens in the constructor, which
 * stops at the first failure, leaving a reason in error_ and address_ empty. The destructor ends
 * the child process.
 */
#include "private_session_bus.h"

#include <QFile>

namespace yarnek::test {
namespace {

constexpr int kStartMilliseconds = 10000;

// No <servicedir>: a call to a name nobody owns fails at once instead of
// starting whatever service the machine has installed for it.
QByteArray busConfiguration(const QString& socketFolder) {
  return QByteArrayLiteral(
             "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
             "<busconfig>\n"
             "  <type>session</type>\n"
             "  <listen>unix:dir=") +
         socketFolder.toUtf8() +
         QByteArrayLiteral(
             "</listen>\n"
             "  <auth>EXTERNAL</auth>\n"
             "  <policy context=\"default\">\n"
             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
             "    <allow eavesdrop=\"true\"/>\n"
             "    <allow own=\"*\"/>\n"
             "  </policy>\n"
             "</busconfig>\n");
}

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
  if (!folder_.isValid()) {
    error_ = QStringLiteral("no temporary folder");
    return;
  }
  const QString configPath = folder_.filePath(QStringLiteral("bus.conf"));
  QFile config(configPath);
  if (!config.open(QIODevice::WriteOnly) || config.write(busConfiguration(folder_.path())) < 0) {
    error_ = QStringLiteral("cannot write ") + configPath;
    return;
  }
  // Closing flushes the buffered text, so the daemon finds the whole file when it starts.
  config.close();

  daemon_.setProgram(QStringLiteral("dbus-daemon"));
  daemon_.setArguments({QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
  // Standard output stays piped because the address is read from it, while the daemon's complaints
  // go straight to the test's own error output.
  daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  daemon_.start();
  if (!daemon_.waitForStarted(kStartMilliseconds)) {
    error_ = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
    return;
  }
  // The address may arrive in pieces, so the loop waits for a complete line. The time limit holds
  // for each wait, not for their sum.
  while (!daemon_.canReadLine()) {
    if (!daemon_.waitForReadyRead(kStartMilliseconds)) {
      error_ = QStringLiteral("dbus-daemon printed no address");
      return;
    }
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus() {
  // Also the way out when the constructor gave up before the daemon ran.
  if (daemon_.state() == QProcess::NotRunning) return;
  daemon_.terminate();
  if (!daemon_.waitForFinished(kStartMilliseconds)) {
    daemon_.kill();
    daemon_.waitForFinished(kStartMilliseconds);
  }
}

}  // namespace yarnek::test
