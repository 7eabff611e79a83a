#pragma once
// How soon the kernel gives up a connection that has gone silent: a network
// that vanishes without a word (sleep, Wi-Fi, a router restarting) otherwise
// leaves an idle connection looking alive for ever, and sent data waiting for
// an acknowledgement for about a quarter of an hour.
//
// An idle connection is probed after `idle` without a byte from the server,
// then every `interval`; data (or a probe) left unacknowledged for
// `unacknowledged` ends the connection. A probe is a few bytes, costs the
// server nothing, and none is sent while bytes flow.

#include <QString>

#include <chrono>
#include <optional>

namespace yarnek::qtui {

struct DeadConnectionTimes {
  std::chrono::seconds idle{20};
  std::chrono::seconds interval{5};
  int probes = 4;  // unanswered probes that end it where the kernel has no unacknowledged-time limit
  std::chrono::milliseconds unacknowledged{25000};
};

// The times for the program's connections: the defaults, or what
// YARNEK_DEAD_CONNECTION says ("idle,interval,probes,unacknowledged" in
// seconds, seconds, a count and milliseconds; "off" for none), which lets
// tests and benchmarks wait seconds instead of minutes. Nothing for "off".
std::optional<DeadConnectionTimes> deadConnectionTimesFromEnvironment();

// Sets the times on a connected TCP socket; false (with errno) when the kernel refused one.
bool watchForDeadConnection(int descriptor, const DeadConnectionTimes& times);

// Bytes in the socket's send queue that the peer's machine has not
// acknowledged (the kernel's SIOCOUTQ); nothing when it cannot tell.
std::optional<qint64> unacknowledgedInKernel(int descriptor);

}  // namespace yarnek::qtui
