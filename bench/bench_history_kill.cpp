// What a client killed with SIGKILL in the middle of a flood kept: the real
// program (bench_flood_client, which logs in and joins through its windows)
// takes a steady stream of numbered room lines from this benchmark's own
// server; at a random moment the benchmark kills it, then opens the history
// it left and checks that every line sent more than a second before the
// kill is there, once and in order. A line is shown after it is sent, so a
// line shown more than a second before the kill was sent before that too:
// the check is, if anything, stricter than the promise.
//
//   bench_history_kill [--kills 20] [--rate 2000] [--address 127.0.0.21] [--client PATH]
//
// Prints one row a kill and a summary: lines sent, lines that had to be
// kept, of those missing (the promise: 0), lines kept of the last second,
// and whether the file opened cleanly afterwards.

#include "history/history_store.h"
#include "protocol/packets.h"
#include "protocol/windows1252.h"
#include "server/protocol/client_packet_stream.h"
#include "server/protocol/client_packets.h"
#include "server/protocol/server_packets.h"
#include "ui/qt/storage/sqlite_history_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace yarnek::bench {
namespace {

const QString kRoom = QStringLiteral("Lobby");
const QString kSender = QStringLiteral("flooder");
constexpr quint16 kPort = 5106;
constexpr int kTickMs = 10;
// The kill falls at a random moment this long after the stream began.
constexpr int kEarliestKillMs = 1500;
constexpr int kLatestKillMs = 6000;
constexpr qint64 kPromiseMs = 1000;

QString lineText(int number) { return QStringLiteral("line %1 of the stream before the kill").arg(number); }

// Answers the Login with one room and the JoinRoom with numbered lines at a
// steady rate, noting when each was written to the socket.
class StreamServer : public QObject {
 public:
  StreamServer(const QHostAddress& address, int ratePerSecond) : address_(address), rate_(ratePerSecond) {
    connect(&listener_, &QTcpServer::newConnection, this, [this] { accept(); });
    connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });
  }
  bool listen() { return listener_.listen(address_, kPort); }
  QString errorString() const { return listener_.errorString(); }
  bool streaming() const { return ticker_.isActive(); }
  // When line `number` went out, in ms on the benchmark's clock.
  const std::vector<qint64>& sentAt() const { return sentAt_; }
  const QElapsedTimer& clock() const { return clock_; }
  void stop() { ticker_.stop(); }

 private:
  void accept() {
    while (QTcpSocket* socket = listener_.nextPendingConnection()) {
      if (client_) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      client_ = socket;
      stream_ = std::make_unique<server::ClientPacketStream>([this](QStringView packet) { onPacket(packet); });
      connect(socket, &QIODevice::readyRead, this, [this] {
        if (client_) stream_->feed(client_->readAll());
      });
    }
  }

  void onPacket(QStringView packet) {
    const std::optional<server::ClientPacket> parsed = server::parseClientPacket(packet);
    if (!parsed || !client_) return;
    if (parsed->kind == PacketKind::Login) {
      client_->write(encodeWindows1252(
          server::MakeRoomListPacket(server::SlashTerminatedList({server::RoomListEntry(kRoom, 1)}))));
    } else if (parsed->kind == PacketKind::JoinRoom && !ticker_.isActive()) {
      clock_.start();
      ticker_.start(kTickMs);
    }
  }

  // Catches up with the rate on every tick, so a late tick sends more.
  void tick() {
    if (!client_) return;
    const qint64 now = clock_.elapsed();
    const qint64 due = now * rate_ / 1000;
    QString text;
    while (qint64(sentAt_.size()) < due) {
      text += MakeRoomMessagePacket(kSender, lineText(int(sentAt_.size())), kRoom);
      sentAt_.push_back(now);
    }
    if (!text.isEmpty()) client_->write(encodeWindows1252(text));
  }

  QHostAddress address_;
  int rate_;
  QTcpServer listener_;
  QPointer<QTcpSocket> client_;
  std::unique_ptr<server::ClientPacketStream> stream_;
  QTimer ticker_;
  QElapsedTimer clock_;
  std::vector<qint64> sentAt_;
};

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > timeoutMs) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Every line of the room, read back through the store as the program would.
std::optional<QList<history::KeptLine>> keptLines(const QString& folder, const QString& server,
                                                  bool& openedCleanly) {
  storage::SqliteHistoryStore store(folder);
  std::vector<history::HistoryCondition> conditions;
  store.setConditionListener([&](history::HistoryCondition c) { conditions.push_back(c); });
  const history::Conversation room = history::Conversation::room(server, kRoom);
  QList<history::KeptLine> lines;
  std::int64_t before = history::kNewest;
  for (;;) {
    std::optional<history::HistoryPage> page;
    store.pageBefore(room, before, 5000, [&](history::HistoryPage p) { page = std::move(p); });
    if (!waitFor([&] { return page.has_value(); }, 30000)) return std::nullopt;
    if (page->lines.isEmpty()) break;
    before = page->lines.first().id;
    lines = page->lines + lines;
    if (!page->hasEarlier) break;
  }
  openedCleanly = true;
  for (history::HistoryCondition c : conditions) openedCleanly = openedCleanly && c == history::HistoryCondition::Writing;
  return lines;
}

struct KillResult {
  int sent = 0;
  int due = 0;      // sent more than a second before the kill
  int missing = 0;  // of those, not kept (or kept out of order)
  int keptOfLastSecond = 0;
  int lastSecond = 0;
  bool clean = false;
};

std::optional<KillResult> killOnce(const QString& client, const QString& address, int rate) {
  QTemporaryDir data;
  StreamServer server(QHostAddress(address), rate);
  if (!server.listen()) {
    std::fprintf(stderr, "cannot listen on %s:%d: %s\n", qPrintable(address), kPort, qPrintable(server.errorString()));
    return std::nullopt;
  }
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("YARNEK_FLOOD_SERVER"), address);
  env.insert(QStringLiteral("YARNEK_FLOOD_SENDER"), kSender);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
  env.insert(QStringLiteral("YARNEK_HISTORY"), QStringLiteral("on"));
  process.setProcessEnvironment(env);
  // YARNEK_BENCH_VERBOSE=1 shows what the client says on its error output.
  process.setProcessChannelMode(qEnvironmentVariableIsSet("YARNEK_BENCH_VERBOSE") ? QProcess::ForwardedErrorChannel
                                                                                   : QProcess::SeparateChannels);
  process.start(client, {});
  if (!waitFor([&] { return server.streaming(); }, 30000)) {
    std::fprintf(stderr, "the client never joined the room\n");
    process.kill();
    process.waitForFinished();
    return std::nullopt;
  }
  const int killAt = int(QRandomGenerator::global()->bounded(kEarliestKillMs, kLatestKillMs));
  waitFor([&] { return server.clock().elapsed() >= killAt; }, kLatestKillMs + 5000);
  const qint64 killedAt = server.clock().elapsed();
  process.kill();  // SIGKILL
  process.waitForFinished();
  server.stop();

  KillResult result;
  result.sent = int(server.sentAt().size());
  for (qint64 at : server.sentAt()) {
    if (killedAt - at > kPromiseMs) ++result.due;
  }
  result.lastSecond = result.sent - result.due;
  const QString folder = data.path() + QStringLiteral("/Yarnek Chat");
  std::optional<QList<history::KeptLine>> kept = keptLines(folder, address, result.clean);
  if (!kept) {
    std::fprintf(stderr, "the history could not be read back\n");
    return std::nullopt;
  }
  // The flood's lines in the order kept: line i must be the i-th.
  int next = 0;
  for (const history::KeptLine& line : *kept) {
    if (line.nickname != kSender) continue;
    if (line.text != kSender + QStringLiteral(": ") + lineText(next)) break;
    ++next;
  }
  result.missing = std::max(0, result.due - next);
  result.keptOfLastSecond = std::max(0, next - result.due);
  return result;
}

}  // namespace
}  // namespace yarnek::bench

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  using namespace yarnek::bench;
  int kills = 20;
  int rate = 2000;
  QString address = QStringLiteral("127.0.0.21");
  QString client = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_flood_client");
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == u"--kills") kills = std::max(1, args[i + 1].toInt());
    else if (args[i] == u"--rate") rate = std::max(1, args[i + 1].toInt());
    else if (args[i] == u"--address") address = args[i + 1];
    else if (args[i] == u"--client") client = args[i + 1];
  }

  std::printf("%5s %8s %10s %8s %16s %6s\n", "kill", "sent", "due (>1 s)", "missing", "kept of last 1 s", "clean");
  int totalDue = 0;
  int totalMissing = 0;
  int unclean = 0;
  int done = 0;
  for (int k = 1; k <= kills; ++k) {
    const std::optional<KillResult> r = killOnce(client, address, rate);
    if (!r) return 1;
    ++done;
    totalDue += r->due;
    totalMissing += r->missing;
    if (!r->clean) ++unclean;
    std::printf("%5d %8d %10d %8d %10d of %3d %6s\n", k, r->sent, r->due, r->missing, r->keptOfLastSecond,
                r->lastSecond, r->clean ? "yes" : "NO");
    std::fflush(stdout);
  }
  std::printf("\n%d kills at %d lines/s: %d lines due, %d missing; %d files did not open cleanly\n", done, rate,
              totalDue, totalMissing, unclean);
  return totalMissing == 0 && unclean == 0 ? 0 : 2;
}
