#pragma once
// How far a client's side has taken what the server wrote to it, as the
// kernel knows it. A client's kernel takes bytes into the room it has whether
// its program runs or has hung; only its program reading makes room again.
// So what the kernel says tells a client that is behind on what it is sent
// from one that has stopped, where the bytes alone cannot.

#include <QtGlobal>

#include <optional>

namespace yarnek::server {

struct TcpSendState {
  // Written bytes the client's side has not acknowledged yet, sent or not.
  qint64 unacknowledged = 0;
  // Of those, the ones the kernel has not even sent: the client's window,
  // or the network, is the limit.
  qint64 unsent = 0;
  // The receive window the client's side last advertised: the room it has
  // beyond what it acknowledged. None where the kernel does not tell.
  std::optional<qint64> window;
};

// Written bytes not acknowledged yet alone: what a probe needs to know
// often of every client, at one system call. 0 where the socket cannot say.
qint64 unacknowledgedBytes(int fd);

// All zero, and no window, where the socket cannot say.
TcpSendState tcpSendState(int fd);

}  // namespace yarnek::server
