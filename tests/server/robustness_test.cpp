// The server survives whatever a client sends, bounds what one client can
// make it hold, and drops clients that stop answering probes.

#include "numbered_messages.h"
#include "server_fixture.h"

#include "protocol/packets.h"
#include "protocol/windows1252.h"
#include "server/protocol/client_packet_stream.h"

#include <QRandomGenerator>
#include <QTimer>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

QByteArray randomBytes(qsizetype size) {
  QRandomGenerator generator(5106);  // the same bytes every run
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& b : bytes) b = char(generator.bounded(256));
  return bytes;
}

QByteArray everyByte() {
  QByteArray bytes;
  for (int b = 0; b < 256; ++b) bytes.append(char(b));
  return bytes;
}

struct Garbage {
  const char* name;
  QByteArray bytes;
};

void PrintTo(const Garbage& garbage, std::ostream* out) { *out << garbage.name; }

class ServerGarbageTest : public ServerTest, public ::testing::WithParamInterface<Garbage> {};

// After the garbage and a pause, the same client still logs in and chats,
// and so does everyone else.
TEST_P(ServerGarbageTest, ServerKeepsServing) {
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
  ChatTestClient& mallory = connectClient();
  mallory.sendBytes(GetParam().bytes);
  // A pause as a client makes one, beyond the time the server waits for the
  // rest of a packet: whatever the garbage left unfinished is given up.
  pumpEvents(3 * server::ClientPacketStream::kDefaultQuietTime);

  ASSERT_TRUE(mallory.isConnected());
  ASSERT_TRUE(mallory.login(QStringLiteral("mallory")));
  ASSERT_TRUE(mallory.join(QStringLiteral("Lobby")));
  mallory.say(QStringLiteral("still here"), QStringLiteral("Lobby"));
  EXPECT_TRUE(alice.waitFor(QStringLiteral("RoomMessage mallory|still here|Lobby")));
  EXPECT_TRUE(loggedIn(QStringLiteral("bob")).waitForKind(QStringLiteral("RoomList")).startsWith(u"RoomList Lobby (2)/"));
}

const QString kSep = FieldSeparator.toString();

// The fields, each followed by the separator.
QByteArray fields(const QStringList& parts) { return encodeWindows1252(parts.join(kSep) + kSep); }

INSTANTIATE_TEST_SUITE_P(
    Garbage, ServerGarbageTest,
    ::testing::Values(
        Garbage{"EveryByteValue", everyByte()},
        Garbage{"RandomBytes", randomBytes(200'000)},
        Garbage{"NothingButSeparators", encodeWindows1252(kSep.repeated(5000))},
        Garbage{"NothingButHeaders", encodeWindows1252(PacketHeader.toString().repeated(5000))},
        Garbage{"HalfASeparator", QByteArray("\xA5")},
        // A known key with fewer fields than its kind carries.
        Garbage{"ShortRoomMessage", fields({"CHT", "30", "K9", "99", "23"})},
        // A separator inside the text shifts the room into the next field.
        Garbage{"SeparatorInsideAField",
                encodeWindows1252(MakeRoomMessagePacket(QStringLiteral("x"), QStringLiteral("a") + kSep + QStringLiteral("Lobby"),
                                                         QStringLiteral("Lobby")))},
        // The server's own kinds, sent to it.
        Garbage{"ServerPackets", fields({"CHT", "30", "8B", "01", "00", "x/"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerTest, ClientSendingMoreThanTheBoundIsDropped) {
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
  ChatTestClient& flood = inRoom(QStringLiteral("flood"), QStringLiteral("Lobby"));
  // A message far beyond the bound: no packet end within 1 MiB.
  flood.say(QString(3 << 20, u'x'), QStringLiteral("Lobby"));
  EXPECT_TRUE(flood.waitForDisconnect());
  EXPECT_TRUE(alice.waitFor(QStringLiteral("LeaveRoom flood|Lobby")));
  for (const QString& event : alice.events()) EXPECT_FALSE(event.startsWith(u"RoomMessage")) << event.size();
  EXPECT_TRUE(loggedIn(QStringLiteral("bob")).isConnected());
}

// A reader that takes nothing at all holds up whoever talks to it only until
// it is dropped; the talker then goes on where it was, nothing lost.
TEST_F(ServerTest, ClientThatDoesNotReadIsDroppedAndTheTalkerGoesOn) {
  server::ServerOptions options = defaultOptions();
  options.limits.stallTime = 2s;  // long enough that readers busy in this thread never meet it
  startServer(options);

  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
  ChatTestClient& talker = inRoom(QStringLiteral("talker"), QStringLiteral("Lobby"));
  ChatTestClient& sleeper = inRoom(QStringLiteral("sleeper"), QStringLiteral("Lobby"));
  ASSERT_TRUE(alice.waitFor(QStringLiteral("UserJoined sleeper|Lobby")));
  alice.take();
  sleeper.stopReading();
  const auto dropped = [this] { return !log_.filter(QStringLiteral("does not read what it is sent")).isEmpty(); };
  const server::OutgoingStats& stats = server_->outgoingStats();

  // Far more than the kernel's buffers and the talker's bound together.
  constexpr qsizetype kSize = 64 * 1024;
  int said = 0;
  for (; said < 400 && !dropped(); ++said) {
    talker.say(numberedMessage(said, kSize), QStringLiteral("Lobby"));
    pumpEvents(5ms);
  }
  EXPECT_TRUE(waitUntil(dropped));
  EXPECT_GE(stats.pauses, 1) << "the talker was never slowed down";
  EXPECT_TRUE(talker.waitFor(QStringLiteral("LeaveRoom sleeper|Lobby")));
  EXPECT_EQ(log_.filter(QStringLiteral("closed")), QStringList{QStringLiteral("#3 closed: does not read what it is sent")});

  NumberedMessageReader check(alice, QStringLiteral("talker"), QStringLiteral("Lobby"), kSize);
  EXPECT_TRUE(waitUntil([&] { return check.readUpTo(said); }, 60s));
  EXPECT_EQ(check.received(), said);
  EXPECT_EQ(check.firstWrong(), QString());
  EXPECT_TRUE(talker.isConnected());
  EXPECT_TRUE(alice.isConnected());
  EXPECT_EQ(stats.resumes, stats.pauses);
  EXPECT_EQ(stats.queuedBytes, 0);
}

TEST_F(ServerTest, ClientThatDoesNotAnswerProbesIsDropped) {
  server::ServerOptions options = defaultOptions();
  options.probeInterval = 50ms;
  options.probeTimeout = 200ms;
  startServer(options);

  ChatTestClient& alive = inRoom(QStringLiteral("alive"), QStringLiteral("Lobby"));
  ChatTestClient& silent = *clients_.emplace_back(std::make_unique<ChatTestClient>(/*answerProbes=*/false));
  ASSERT_TRUE(silent.connectTo(server_->address(), server_->port()));
  silent.send(MakeLoginPacket(QStringLiteral("silent")));
  silent.send(MakeJoinRoomPacket(QStringLiteral("Lobby"), QStringLiteral("silent")));

  EXPECT_TRUE(silent.waitForDisconnect(5s));
  EXPECT_GE(silent.count(QStringLiteral("Probe")), 1);
  EXPECT_TRUE(alive.waitFor(QStringLiteral("LeaveRoom silent|Lobby")));
  EXPECT_EQ(log_.filter(QStringLiteral("did not answer the probe")).size(), 1);

  // The client that answers stays, probe after probe.
  EXPECT_TRUE(waitUntil([&] { return alive.count(QStringLiteral("Probe")) >= 5; }));
  EXPECT_TRUE(alive.isConnected());
}

// A program that hangs in a room with traffic: its kernel goes on taking what
// the room sends until its buffer fills, minutes away at this pace, and that
// is no answer to a probe. With the probe times the server runs with, it is
// dropped about a probe interval and a timeout after it hung, and its user's
// restarted client gets the nickname back.
TEST_F(ServerTest, HungClientInARoomWithTrafficIsDroppedWithinTheProbeTimes) {
  server::ServerOptions options = defaultOptions();
  const server::ServerOptions defaults;
  options.probeInterval = defaults.probeInterval;
  options.probeTimeout = defaults.probeTimeout;
  startServer(options);

  ChatTestClient& talker = inRoom(QStringLiteral("talker"), QStringLiteral("Lobby"));
  ChatTestClient& hung = inRoom(QStringLiteral("hung"), QStringLiteral("Lobby"));
  ASSERT_TRUE(talker.waitFor(QStringLiteral("UserJoined hung|Lobby")));
  hung.stopReading();  // and it sends nothing from now on, probe answers included
  QTimer lines;
  QObject::connect(&lines, &QTimer::timeout, [&] { talker.say(QString(80, u'x'), QStringLiteral("Lobby")); });
  lines.start(500ms);

  // Two of the server's ticks (at most a second each) beyond the probe times:
  // one until it sees the probe has reached the client, one until it looks again.
  const auto bound = options.probeInterval + options.probeTimeout + 3s;
  EXPECT_TRUE(talker.waitFor(QStringLiteral("LeaveRoom hung|Lobby"), bound)) << log_.join(u'\n').toStdString();
  lines.stop();
  EXPECT_EQ(log_.filter(QStringLiteral("closed")), QStringList{QStringLiteral("#2 closed: did not answer the probe")});
  EXPECT_TRUE(loggedIn(QStringLiteral("hung")).isConnected());
  EXPECT_TRUE(talker.isConnected());
}

}  // namespace
}  // namespace yarnek::test
