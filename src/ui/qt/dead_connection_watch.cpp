#include "ui/qt/dead_connection_watch.h"

#include "program/environment_numbers.h"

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
  if (qEnvironmentVariable("YARNEK_DEAD_CONNECTION").trimmed() == QLatin1String("off")) return std::nullopt;
  const std::optional<QList<int>> given = positiveNumbersFromEnvironment("YARNEK_DEAD_CONNECTION", 4);
  if (!given) return DeadConnectionTimes{};
  return DeadConnectionTimes{std::chrono::seconds((*given)[0]), std::chrono::seconds((*given)[1]), (*given)[2],
                             std::chrono::milliseconds((*given)[3])};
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
