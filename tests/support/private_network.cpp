#include "private_network.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace yarnek::test {
namespace {

QString failure(const char* what) { return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

QString enterPrivateNetwork() {
  if (::unshare(CLONE_NEWNET) != 0) return failure("cannot make a network namespace of its own");
  return setLoopbackUp(true);
}

QString setLoopbackUp(bool up) {
  const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (control < 0) return failure("no socket to set the loopback link with");
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  QString why;
  if (::ioctl(control, SIOCGIFFLAGS, &request) != 0) {
    why = failure("cannot read the loopback link's flags");
  } else {
    if (up) request.ifr_flags |= IFF_UP;
    else request.ifr_flags &= ~IFF_UP;
    if (::ioctl(control, SIOCSIFFLAGS, &request) != 0) why = failure("cannot set the loopback link");
  }
  ::close(control);
  return why;
}

}  // namespace yarnek::test
