// What a join, a leave and a "which room is this user in" cost the server's
// room registry as the number of users and rooms grows: the work behind each
// JoinRoom, LeaveRoom, RoomMessage and login. Prints nanoseconds per
// operation at 100 to 100,000 users; the figures should stay flat.
//
//   bench_server_rooms

#include "server/room_registry.h"

#include <chrono>
#include <cstdio>

namespace {

using yarnek::server::RoomRegistry;
using yarnek::server::SessionId;
using Clock = std::chrono::steady_clock;

volatile qsizetype sink = 0;

double nanosPer(Clock::time_point start, int operations) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / operations;
}

}  // namespace

int main() {
  constexpr int kOperations = 200'000;
  std::printf("%8s %7s %12s %12s %12s %12s\n", "users", "rooms", "join ns", "rejoin ns", "roomOf ns", "leave ns");
  for (const int users : {100, 1'000, 10'000, 100'000}) {
    // A room per ten users, the first two the server's own; a tenth of
    // everyone in the first room, as in a busy lobby.
    const int rooms = users / 10;
    RoomRegistry registry(rooms + 10);
    registry.addPermanentRoom(QStringLiteral("room0"));
    registry.addPermanentRoom(QStringLiteral("room1"));
    QStringList names;
    for (int r = 0; r < rooms; ++r) names.append(QStringLiteral("room%1").arg(r));
    for (int u = 0; u < users; ++u) registry.join(SessionId(u), names[u % 10 == 0 ? 0 : u % rooms]);

    // Users move between rooms; a room that empties goes and comes back with its next user.
    auto start = Clock::now();
    for (int i = 0; i < kOperations; ++i) {
      const SessionId user = SessionId(i % users);
      registry.join(user, names[(i * 7 + 1) % rooms == 0 ? 1 : (i * 7 + 1) % rooms]);
    }
    const double join = nanosPer(start, kOperations);

    start = Clock::now();
    for (int i = 0; i < kOperations; ++i) {
      const SessionId user = SessionId(i % users);
      registry.join(user, *registry.roomOf(user));
    }
    const double rejoin = nanosPer(start, kOperations);

    start = Clock::now();
    qsizetype found = 0;
    for (int i = 0; i < kOperations; ++i) found += registry.roomOf(SessionId(i % users))->size();
    const double roomOf = nanosPer(start, kOperations);

    start = Clock::now();
    const int leaves = qMin(users, kOperations);
    for (int i = 0; i < leaves; ++i) registry.leave(SessionId(i));
    const double leave = nanosPer(start, leaves);

    sink = found;  // keeps the lookups from being optimised away
    std::printf("%8d %7d %12.0f %12.0f %12.0f %12.0f\n", users, rooms, join, rejoin, roomOf, leave);
  }
  return 0;
}
