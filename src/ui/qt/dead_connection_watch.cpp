#include "ui/qt/dead_connection_watch.h"

#include <QStringList>
#include <QtGlobal>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace yarnek::qtui {
namespace {

bool setOption(int descriptor, int level, int name, int value) {
  return ::setsockopt(descriptor, level, name, &value, sizeof value) == 0;
}

}  // namespace

std::optional<DeadConnectionTimes> deadConnectionTimesFromEnvironment() {
  const QString given = qEnvironmentVariable("YARNEK_DEAD_CONNECTION").trimmed();
  DeadConnectionTimes times;
  if (given.isEmpty()) return times;
  if (given == QLatin1String("off")) return std::nullopt;
  const QStringList parts = given.split(u',');
  if (parts.size() != 4) return times;
  bool ok[4] = {};
  const int idle = parts[0].toInt(&ok[0]);
  const int interval = parts[1].toInt(&ok[1]);
  const int probes = parts[2].toInt(&ok[2]);
  const int unacknowledged = parts[3].toInt(&ok[3]);
  if (!(ok[0] && ok[1] && ok[2] && ok[3]) || idle < 1 || interval < 1 || probes < 1 || unacknowledged < 1) return times;
  return DeadConnectionTimes{std::chrono::seconds(idle), std::chrono::seconds(interval), probes,
                             std::chrono::milliseconds(unacknowledged)};
}

bool watchForDeadConnection(int descriptor, const DeadConnectionTimes& times) {
  return setOption(descriptor, SOL_SOCKET, SO_KEEPALIVE, 1) &&
         setOption(descriptor, IPPROTO_TCP, TCP_KEEPIDLE, int(times.idle.count())) &&
         setOption(descriptor, IPPROTO_TCP, TCP_KEEPINTVL, int(times.interval.count())) &&
         setOption(descriptor, IPPROTO_TCP, TCP_KEEPCNT, times.probes) &&
         setOption(descriptor, IPPROTO_TCP, TCP_USER_TIMEOUT, int(times.unacknowledged.count()));
}

std::optional<qint64> unacknowledgedInKernel(int descriptor) {
  int queued = 0;
  if (descriptor < 0 || ::ioctl(descriptor, SIOCOUTQ, &queued) != 0) return std::nullopt;
  return queued;
}

}  // namespace yarnek::qtui
