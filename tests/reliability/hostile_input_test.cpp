// What a broken or hostile server can send, on the real windows: garbage,
// endless text without a separator, a packet a byte at a time, a thousand
// probes at once, lists of 100,000 entries, markup and control characters in
// names and messages, and very long messages. Each arrives between two
// well-formed room messages, and both must still be shown: the stream is
// still read correctly afterwards. Memory must stay bounded; how long the
// event loop was held up is reported.
// Addresses 127.0.0.110 to 127.0.0.129.

#include "event_loop_latency.h"
#include "process_memory.h"
#include "program_under_test.h"
#include "qt_printers.h"

#include "chat/slash_list.h"
#include "protocol/packets.h"
#include "protocol/windows1252.h"
#include "server/protocol/server_packets.h"

#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

const QString kRoom = QStringLiteral("Lobby");
const QString kSender = QStringLiteral("bob");
constexpr qsizetype kMegabyte = 1024 * 1024;
// Longer than the framer's quiet time (100 ms): a piece held for want of a
// final separator has been handled as it stands.
constexpr auto kBeyondQuietTime = 400ms;

QByteArray randomBytes(qsizetype count, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray bytes(count, Qt::Uninitialized);
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

QByteArray everyByteValue() {
  QByteArray bytes(256, Qt::Uninitialized);
  for (int value = 0; value < 256; ++value) bytes[value] = static_cast<char>(value);
  return bytes;
}

QString patternText(qsizetype length) {
  const QString pattern = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
  QString text;
  text.reserve(length);
  while (text.size() < length) text += pattern;
  text.truncate(length);
  return text;
}

QStringList numberedEntries(const QString& prefix, int count, const QString& suffix = {}) {
  QStringList entries;
  entries.reserve(count);
  for (int i = 1; i <= count; ++i) entries << prefix + QString::number(i).rightJustified(6, u'0') + suffix;
  return entries;
}

QString chatLine(const QString& nickname, const QString& text) { return nickname + QStringLiteral(": ") + text; }

struct HostileArrival {
  const char* name;
  const char* address;
  std::function<bool(TestServer&)> send;
  // The input ends inside a piece that only the quiet time closes, so the
  // next packet waits until it has passed. Else it would be read as part of
  // that piece (a packet begins only at the start or after a separator):
  // still handled while the piece holds no separator, as it only lengthens
  // field 0, which is never read; lost when separators in it shift the fields.
  bool endsWithoutSeparator = false;
  // What the client made of the input itself, checked once the message
  // after it is shown.
  std::function<void(ProgramUnderTest&)> check;
  std::chrono::milliseconds timeout = 20s;
};

void PrintTo(const HostileArrival& arrival, std::ostream* os) { *os << arrival.name; }

class HostileInput : public ::testing::TestWithParam<HostileArrival> {};

TEST_P(HostileInput, IsSurvivedAndThePacketsAroundItAreStillShown) {
  const HostileArrival& arrival = GetParam();
  ProgramUnderTest program(QString::fromLatin1(arrival.address));
  program.start();
  ASSERT_TRUE(program.logInAndJoin(QStringLiteral("abc"), kRoom));
  QWidget* chat = program.chatWindow();
  TestServer& server = program.server();

  const std::int64_t residentBefore = residentBytes();
  ASSERT_TRUE(server.sendRoomMessage(kSender, QStringLiteral("before"), kRoom));
  ASSERT_TRUE(program.waitForLine(chat, chatLine(kSender, QStringLiteral("before"))));

  EventLoopLatency latency;
  QElapsedTimer elapsed;
  latency.start();
  elapsed.start();
  ASSERT_TRUE(arrival.send(server));
  if (arrival.endsWithoutSeparator) {
    // The quiet time counts from when the client read it, which is once it is there.
    ASSERT_TRUE(waitUntil([&] { return server.delivered(); }));
    pumpEvents(kBeyondQuietTime);
  }
  ASSERT_TRUE(server.sendRoomMessage(kSender, QStringLiteral("after"), kRoom));
  const bool afterShown = program.waitForLine(chat, chatLine(kSender, QStringLiteral("after")), arrival.timeout);
  latency.stop();
  const qint64 handledMs = elapsed.elapsed();
  const std::int64_t residentAfter = residentBytes();

  EXPECT_TRUE(afterShown);
  const QStringList lines = program.transcriptLines(chat);
  const qsizetype before = lines.indexOf(chatLine(kSender, QStringLiteral("before")));
  EXPECT_GE(before, 0);
  EXPECT_LT(before, lines.indexOf(chatLine(kSender, QStringLiteral("after"))));
  if (arrival.check) arrival.check(program);

  EXPECT_EQ(program.loginStatus(), QStringLiteral("Connected"));
  EXPECT_TRUE(chat->isVisible());
  EXPECT_TRUE(server.isConnected());
  const std::int64_t growth = residentAfter - residentBefore;
  EXPECT_LT(growth, toleratedGrowthBytes()) << "resident memory grew by " << growth / kMegabyte << " MB";

  std::printf("[ figures  ] %s: handled in %lld ms, event loop held up at most %.0f ms, resident memory %+lld MB\n",
              arrival.name, static_cast<long long>(handledMs), latency.worstDelayMs(),
              static_cast<long long>(growth / kMegabyte));
  RecordProperty("handled_ms", static_cast<int>(handledMs));
  RecordProperty("event_loop_worst_delay_ms", static_cast<int>(latency.worstDelayMs()));
  RecordProperty("resident_growth_mb", static_cast<int>(growth / kMegabyte));
}

// The probe reply as the server receives it: CHT¥€30¥€L5¥€01¥€95¥€17¥€.
const QByteArray kProbeReply = encodeWindows1252(MakeProbeReply());
constexpr int kProbes = 1000;
constexpr int kHugeListEntries = 100000;

const QString kMarkupSender = QStringLiteral("<b>Mallory</b>");
const QString kMarkupText = QStringLiteral("<img src=\"file:///etc/passwd\"> &amp; <a href=\"x\">click</a> <i>");
const QString kMarkupJoiner = QStringLiteral("<font color=red>eve</font>");
// A room entry cannot hold "/" (it ends the entry), so no closing tags here.
const QString kMarkupRoom = QStringLiteral("<h1>Big<img src=x> &lt;room&gt; (2)");

const QString kControlSender = QStringLiteral("b\u0007o\u001Bb");
const QString kControlText = QString(QStringLiteral("nul[")) + QChar(0) +
                             QStringLiteral("] bel[\u0007] esc[\u001B[31m] c1[\u0081] del[\u007F]");

const QString kLongText = patternText(1000 * 1000);  // 1 MB
const QString kTooLongText = patternText(3 * kMegabyte);

INSTANTIATE_TEST_SUITE_P(
    HostileInputs, HostileInput,
    ::testing::Values(
        HostileArrival{"EveryByteValue", "127.0.0.110",
                       [](TestServer& s) { return s.sendBytes(everyByteValue()); }, true, nullptr, 20s},
        HostileArrival{"RandomBytes", "127.0.0.111",
                       [](TestServer& s) { return s.sendBytes(randomBytes(64 * 1024, 5106)); }, true, nullptr, 20s},
        HostileArrival{"RandomBytesEndingInASeparator", "127.0.0.112",
                       [](TestServer& s) { return s.sendBytes(randomBytes(64 * 1024, 1252) + "\xA5\x80"); }, false,
                       nullptr, 20s},
        HostileArrival{"TenMegabytesWithoutASeparator", "127.0.0.113",
                       [](TestServer& s) {
                         // Then one separator, so the message after it begins a packet of its own.
                         return s.sendBytes(QByteArray(10 * kMegabyte, 'x') + "\xA5\x80");
                       },
                       false, nullptr, 60s},
        HostileArrival{"APacketEveryByteOfWhichArrivesAlone", "127.0.0.114",
                       [](TestServer& s) {
                         return s.sendInPieces(MakeRoomMessagePacket(kSender, QStringLiteral("bit by bit"), kRoom),
                                               1, 2ms);
                       },
                       false,
                       [](ProgramUnderTest& p) {
                         EXPECT_EQ(p.transcriptLines(p.chatWindow())
                                       .count(chatLine(kSender, QStringLiteral("bit by bit"))),
                                   1);
                       },
                       20s},
        HostileArrival{"AThousandProbesInOneArrival", "127.0.0.115",
                       [](TestServer& s) {
                         return s.sendJoined(QStringList(kProbes, server::MakeProbePacket()));
                       },
                       false,
                       [](ProgramUnderTest& p) {
                         // One more probe, after them all, is answered right after their replies.
                         const QByteArray replies = kProbeReply.repeated(kProbes + 1);
                         EXPECT_TRUE(p.server().waitForBytes(replies.size() - kProbeReply.size()));
                         ASSERT_TRUE(p.server().sendProbe());
                         EXPECT_TRUE(p.server().waitForBytes(replies.size()));
                         EXPECT_EQ(p.server().received().size(), replies.size());
                         EXPECT_EQ(p.server().received(), replies);
                       },
                       20s},
        HostileArrival{"ARoomListOf100000Entries", "127.0.0.116",
                       [](TestServer& s) {
                         return s.sendRoomList(
                             numberedEntries(QStringLiteral("Room "), kHugeListEntries, QStringLiteral(" (1)")));
                       },
                       false,
                       [](ProgramUnderTest& p) {
                         QWidget* rooms = p.roomsWindow();
                         ASSERT_NE(rooms, nullptr);
                         const QString list = QStringLiteral("lstRooms");
                         EXPECT_EQ(p.listCount(rooms, list), MaxListEntriesPerPacket);
                         EXPECT_EQ(p.listEntry(rooms, list, 1), QStringLiteral("Room 000001 (1)"));
                         EXPECT_EQ(p.listEntry(rooms, list, MaxListEntriesPerPacket),
                                   QStringLiteral("Room 032767 (1)"));
                       },
                       60s},
        HostileArrival{"AUserListOf100000Entries", "127.0.0.117",
                       [](TestServer& s) {
                         return s.sendUserList(numberedEntries(QStringLiteral("user"), kHugeListEntries));
                       },
                       false,
                       [](ProgramUnderTest& p) {
                         const QString list = QStringLiteral("lstUsers");
                         EXPECT_EQ(p.listCount(p.chatWindow(), list), MaxListEntriesPerPacket);
                         EXPECT_EQ(p.listEntry(p.chatWindow(), list, MaxListEntriesPerPacket),
                                   QStringLiteral("user032767"));
                       },
                       60s},
        HostileArrival{"MarkupInNamesMessagesAndRooms", "127.0.0.118",
                       [](TestServer& s) {
                         return s.sendRoomMessage(kMarkupSender, kMarkupText, kRoom) &&
                                s.sendUserJoined(kMarkupJoiner, kRoom) && s.sendUserList({kMarkupJoiner}) &&
                                s.sendPrivateMessage(kMarkupSender, kMarkupText) && s.sendRoomList({kMarkupRoom});
                       },
                       false,
                       [](ProgramUnderTest& p) {
                         QWidget* chat = p.chatWindow();
                         const QStringList lines = p.transcriptLines(chat);
                         EXPECT_TRUE(lines.contains(chatLine(kMarkupSender, kMarkupText))) << lines.join(u'\n').toStdString();
                         EXPECT_TRUE(lines.contains(kMarkupJoiner + QStringLiteral(" has joined the room")));
                         EXPECT_EQ(p.listEntry(chat, QStringLiteral("lstUsers"), 1), kMarkupJoiner);
                         EXPECT_TRUE(waitUntil([&] { return p.roomsWindow() != nullptr; }));
                         EXPECT_EQ(p.listEntry(p.roomsWindow(), QStringLiteral("lstRooms"), 1), kMarkupRoom);
                         QWidget* conversation = p.messageWindow(kMarkupSender.toLower());
                         ASSERT_NE(conversation, nullptr);
                         EXPECT_EQ(p.transcriptLines(conversation).value(0), chatLine(kMarkupSender, kMarkupText));
                       },
                       20s},
        HostileArrival{"ControlCharactersInNamesAndMessages", "127.0.0.119",
                       [](TestServer& s) {
                         return s.sendRoomMessage(kControlSender, kControlText, kRoom) &&
                                s.sendUserList({kControlSender}) && s.sendPrivateMessage(kControlSender, kControlText);
                       },
                       false,
                       [](ProgramUnderTest& p) {
                         QWidget* chat = p.chatWindow();
                         const QStringList lines = p.transcriptLines(chat);
                         EXPECT_TRUE(lines.contains(chatLine(kControlSender, kControlText)))
                             << lines.join(u'\n').toStdString();
                         EXPECT_EQ(p.listEntry(chat, QStringLiteral("lstUsers"), 1), kControlSender);
                         QWidget* conversation = p.messageWindow(kControlSender.toLower());
                         ASSERT_NE(conversation, nullptr);
                         EXPECT_EQ(p.transcriptLines(conversation).value(0), chatLine(kControlSender, kControlText));
                       },
                       20s},
        HostileArrival{"AOneMegabyteMessage", "127.0.0.120",
                       [](TestServer& s) { return s.sendRoomMessage(kSender, kLongText, kRoom); },
                       false,
                       [](ProgramUnderTest& p) {
                         EXPECT_TRUE(p.transcriptLines(p.chatWindow()).contains(chatLine(kSender, kLongText)));
                       },
                       60s},
        // Beyond the framer's bound (1 MiB) a piece is handled as it stands:
        // the message's head lacks its room field and its tail has no key, so
        // neither shows anything, and the stream goes on.
        HostileArrival{"AThreeMegabyteMessageBeyondTheBound", "127.0.0.121",
                       [](TestServer& s) { return s.sendRoomMessage(kSender, kTooLongText, kRoom); },
                       false,
                       [](ProgramUnderTest& p) {
                         for (const QString& line : p.transcriptLines(p.chatWindow()))
                           EXPECT_LT(line.size(), 1000) << "a line of " << line.size() << " characters";
                       },
                       60s}),
    [](const ::testing::TestParamInfo<HostileArrival>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yarnek::test
