#include "server/net/tcp_send_state.h"

// The kernel's own tcp_info: the C library's copy lacks the newer fields.
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>

namespace yarnek::server {

qint64 unacknowledgedBytes(int fd) {
  int unacknowledged = 0;
  return ::ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 ? unacknowledged : 0;
}

TcpSendState tcpSendState(int fd) {
  TcpSendState state;
  state.unacknowledged = unacknowledgedBytes(fd);
  tcp_info info{};
  socklen_t length = sizeof(info);
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return state;
  // An older kernel fills in less of the structure, and says how much.
  const auto has = [length](std::size_t offset, std::size_t size) { return length >= offset + size; };
  if (has(offsetof(tcp_info, tcpi_notsent_bytes), sizeof(info.tcpi_notsent_bytes))) {
    state.unsent = info.tcpi_notsent_bytes;
  }
  if (has(offsetof(tcp_info, tcpi_snd_wnd), sizeof(info.tcpi_snd_wnd))) state.window = info.tcpi_snd_wnd;
  return state;
}

}  // namespace yarnek::server
