// The network vanishing without a word, with the program's own times: the
// real windows, socket and logic in a network of the benchmark's own (a
// network namespace), a scripted server on its loopback, and the loopback
// link taken down and brought up. Prints:
//   - seconds from the network going to the room's loss notice, idle and
//     with a message just sent;
//   - seconds from the network's return to the room rejoined (JoinRoom at
//     the server), after each of those outages;
//   - CPU seconds per minute while the network is down (the client retrying);
//   - CPU seconds per minute and context switches per second of a client
//     idle in a room, with the dead-connection probes on and off.
//
//   bench_outage [--down-seconds 60] [--idle-seconds 30]
//
// Needs the right to make a network namespace (root).

#include "desktop_harness.h"
#include "private_network.h"
#include "process_stats.h"
#include "test_server.h"
#include "wait_until.h"

#include "chat/notices.h"
#include "protocol/packets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using namespace yarnek;
using namespace std::chrono_literals;

const QString kNick = QStringLiteral("abc");
const QString kRoom = QStringLiteral("Lobby");
constexpr auto kLongestWait = 180s;  // a bound only: far beyond every figure measured

long contextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

double secondsOf(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

// A client in the room on a server of its own that answers every Login
// with the room list and every JoinRoom with the user list, as a server does.
struct ClientInRoom {
  ClientInRoom(const QString& address, std::optional<qtui::DeadConnectionTimes> deadConnection)
      : server(address), client(std::nullopt, QStringLiteral("127.0.0.1"), qtui::QtSocket::kDefaultConnectTimeout,
                                deadConnection) {
    server.setPacketHandler([this](int, const QString& packet) {
      if (packet == MakeLoginPacket(kNick)) server.sendRoomList({kRoom + QStringLiteral(" (1)")});
      if (packet == MakeJoinRoomPacket(kRoom, kNick)) server.sendUserList({kNick});
    });
  }

  bool enter(const QString& address) {
    if (!server.listen()) return false;
    client.start();
    QWidget* login = client.loginWindow();
    for (const auto& [box, text] : {std::pair{QStringLiteral("txtNick"), kNick}, std::pair{QStringLiteral("txtServer"), address}}) {
      QLineEdit* field = test::selectAllIn(login, box);
      if (!field) return false;
      QTest::keyClick(field, Qt::Key_Delete);
      test::typeCharacters(field, text);
    }
    test::clickButton(login, QStringLiteral("cmdLogin"));
    if (!test::waitUntil([&] { return client.shownRoomsWindow() != nullptr; }, 10s)) return false;
    test::doubleClickEntry(client.shownRoomsWindow(), QStringLiteral("lstRooms"), kRoom + QStringLiteral(" (1)"));
    return test::waitUntil([&] { return server.receivedText().contains(MakeJoinRoomPacket(kRoom, kNick)); }, 10s);
  }

  bool lossNoticed() { return test::transcriptLines(client.chatWindow()).contains(notices::ConnectionLostReconnecting); }

  void say(const QString& text) {
    test::typeCharacters(test::childNamed(client.chatWindow(), QStringLiteral("txtSend")), text);
    test::clickButton(client.chatWindow(), QStringLiteral("cmdSend"));
  }

  test::TestServer server;
  test::DesktopHarness client;
};

// Takes the network away (typing a message first when asked), waits for the
// loss notice, keeps the network away for `down` more, brings it back and
// waits for the rejoin. Prints the figures; false when a step never came.
bool outage(const QString& address, bool withMessage, std::chrono::seconds down) {
  ClientInRoom room(address, qtui::DeadConnectionTimes{});
  if (!room.enter(address)) return false;
  test::pumpEvents(500ms);  // the join's answers are in

  QElapsedTimer sinceDown;
  if (!test::setLoopbackUp(false).isEmpty()) return false;
  sinceDown.start();
  if (withMessage) room.say(QStringLiteral("anyone there?"));
  if (!test::waitUntil([&] { return room.lossNoticed(); }, kLongestWait)) return false;
  const double noticed = secondsOf(sinceDown);

  const double cpuBefore = bench::cpuSeconds();
  QElapsedTimer downFor;
  downFor.start();
  test::pumpEvents(down);
  const double cpuPerMinute = (bench::cpuSeconds() - cpuBefore) * 60.0 / secondsOf(downFor);

  const int connections = room.server.connectionCount();
  QElapsedTimer sinceUp;
  if (!test::setLoopbackUp(true).isEmpty()) return false;
  sinceUp.start();
  const QString rejoin = MakeJoinRoomPacket(kRoom, kNick);
  if (!test::waitUntil([&] { return room.server.connectionCount() > connections && room.server.receivedText().contains(rejoin); },
                       kLongestWait))
    return false;
  const double back = secondsOf(sinceUp);

  std::printf("%-22s %-12.1f %-16.4f %-10.0f %.1f\n", withMessage ? "message waiting" : "idle", noticed, cpuPerMinute,
              noticed + secondsOf(downFor), back);
  std::fflush(stdout);
  return true;
}

// A client idle in its room for `seconds`: CPU per minute and context switches per second.
bool idleCost(const QString& address, bool probes, std::chrono::seconds seconds) {
  ClientInRoom room(address, probes ? std::optional(qtui::DeadConnectionTimes{}) : std::nullopt);
  if (!room.enter(address)) return false;
  test::pumpEvents(1500ms);  // first paints, the join's answers
  const double cpuBefore = bench::cpuSeconds();
  const long switchesBefore = contextSwitches();
  QElapsedTimer idle;
  idle.start();
  test::pumpEvents(seconds);
  const double elapsed = secondsOf(idle);
  std::printf("%-22s %-16.4f %.1f\n", probes ? "probes on" : "probes off",
              (bench::cpuSeconds() - cpuBefore) * 60.0 / elapsed, double(contextSwitches() - switchesBefore) / elapsed);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int downSeconds = 60;
  int idleSeconds = 30;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--down-seconds") == 0) downSeconds = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--idle-seconds") == 0) idleSeconds = std::max(1, std::atoi(argv[i + 1]));
  }
  // First, while the process has one thread: a namespace is a thread's own.
  const QString refused = test::enterPrivateNetwork();
  if (!refused.isEmpty()) {
    std::fprintf(stderr, "bench_outage: %s\n", qPrintable(refused));
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);

  std::printf("the program's own dead-connection times and retry schedule; network down %d s after the notice\n",
              downSeconds);
  std::printf("%-22s %-12s %-16s %-10s %s\n", "outage", "noticed_s", "down_cpu_s_per_min", "down_s", "rejoined_s");
  if (!outage(QStringLiteral("127.0.0.2"), false, std::chrono::seconds(downSeconds))) return 1;
  if (!outage(QStringLiteral("127.0.0.3"), true, std::chrono::seconds(downSeconds))) return 1;

  std::printf("\nidle in a room for %d s\n%-22s %-16s %s\n", idleSeconds, "client", "cpu_s_per_min", "context_switches_per_s");
  if (!idleCost(QStringLiteral("127.0.0.4"), true, std::chrono::seconds(idleSeconds))) return 1;
  if (!idleCost(QStringLiteral("127.0.0.5"), false, std::chrono::seconds(idleSeconds))) return 1;
  return 0;
}
