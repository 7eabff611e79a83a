#pragma once
// How the server knows each connection: by a number that is never reused
// while it runs, so a stale reference finds nobody rather than a newcomer.

#include <QtGlobal>

namespace yarnek::server {

using SessionId = quint64;

// Nobody caused it: the server's own probes, and notices about a client that has gone.
inline constexpr SessionId kNoCause = 0;

}  // namespace yarnek::server
