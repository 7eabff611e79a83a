#include "login/session.h"

#include "protocol/packet_framer.h"
#include "protocol/protocol_test_support.h"
#include "fake/fake_socket.h"
#include "fake/fake_toolkit.h"
#include "login/known_servers.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace yarnek {
namespace {

using test::packetOf;
using test::RecordingReceiver;
using namespace std::chrono_literals;

// The timing tests take their waits from these default settings, so they hold only while the
// session's framer runs on the same defaults.
const FramerSettings kFramer;

const QString kStatus = QStringLiteral("frmClient.Stat.Panels(1).Text=");
const QString kLoginBob = QStringLiteral("CHT\u00A5\u20AC30\u00A5\u20ACA8\u00A5\u20AC94\u00A5\u20AC03\u00A5\u20AC10&\u00A5\u20ACBob\u00A5\u20AC");
const QString kProbeReply = QStringLiteral("CHT\u00A5\u20AC30\u00A5\u20ACL5\u00A5\u20AC01\u00A5\u20AC95\u00A5\u20AC17\u00A5\u20AC");

QString probe() { return packetOf({u"CHT", u"30", u"\u00E18", u"x", u"4"}); }
QString roomList(QStringView rooms) { return packetOf({u"CHT", u"30", u"8B", u"x", u"00", rooms}); }
// Only the sender and the text vary; the room is always Lobby. The "x" fields are filler that the
// receiver's recorded calls do not show.
QString roomMessage(QStringView sender, QStringView text) {
  return packetOf({u"CHT", u"30", u"K9", u"x", u"23", u"x", sender, u"x", text, u"Lobby"});
}

class CountingListener : public ConnectionListener {
 public:
  void connectionLost(bool wasLoggedIn) override {
    ++lost;
    lostLoggedIn = wasLoggedIn;
  }
  void connectFailed() override { ++failed; }
  void loginClicked() override { ++logins; }
  void connected() override {}
  int lost = 0;
  int failed = 0;
  int logins = 0;
  bool lostLoggedIn = false;
};

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    session->setConnectionListener(&listener);
    login().nick.type(QStringLiteral("Bob"));
    login().server.type(QStringLiteral("10.1.2.3"));
  }

  fake::FakeLoginView& login() { return toolkit.login(); }
  ui::LoginWindowEvents& events() { return session->loginWindowEvents(); }
  QStringList callsSince(qsizetype mark) const { return toolkit.log.since(mark); }
  qsizetype mark() const { return toolkit.log.calls().size(); }
  // Reads what the panel shows now; the log, in contrast, keeps each status that was set along the
  // way.
  QString status() { return toolkit.login().status.panelText(1); }

  // Login clicked, the pause over, the server accepts; the log starts afresh.
  void loginAndConnect() {
    // The click returns only after the pause has run and the connect has been requested, so the
    // accept can follow directly. A hook placed before this call would be used up by that pause.
    events().loginClicked();
    socket.acceptConnect();
    // Drops the login packet and its log entries so that later expectations start from nothing.
    // The receiver's calls are not cleared; tests that loop do that themselves.
    socket.clearSent();
    toolkit.log.clear();
  }

  // Declaration order matters: the socket is built on the toolkit's log, and the session on the
  // toolkit, the socket and the receiver. Destruction runs in reverse, so the session goes before
  // everything it was given.
  fake::FakeToolkit toolkit;
  fake::FakeSocket socket{toolkit.log};
  RecordingReceiver receiver;
  CountingListener listener;
  // Optional so that a test can destroy the session while one of its handlers is still running.
  std::optional<Session> session{std::in_place, toolkit, socket, QStringLiteral("10.0.0.1"), receiver};
};

TEST_F(SessionTest, LoginTakesTheNicknameBeforeThePauseAndTheServerAfterIt) {
  // Runs inside the one-second pause and changes both fields. The nickname was already taken, so
  // Bob stays; the server is read afterwards, so the connect goes to 10.9.9.9.
  toolkit.duringNextPump([&] {
    login().nick.type(QStringLiteral("Eve"));
    login().server.type(QStringLiteral("10.9.9.9"));
  });
  const qsizetype start = mark();
  events().loginClicked();

  EXPECT_EQ(session->MyNick(), QStringLiteral("Bob"));
  EXPECT_EQ(callsSince(start), QStringList({kStatus + "Connecting", "Pause=1000", "Ws.Close", "Ws.Connect=10.9.9.9:5106"}));

  socket.acceptConnect();
  // The packet is built from the nickname taken at the click, although the field reads Eve by now.
  EXPECT_EQ(socket.sent(), QStringList{kLoginBob});
}

TEST_F(SessionTest, ConnectSendsTheLoginPacketThenShowsConnected) {
  events().loginClicked();
  const qsizetype start = mark();
  socket.acceptConnect();
  EXPECT_EQ(callsSince(start), QStringList({"Ws.SendData=" + kLoginBob, "DoEvents", kStatus + "Connected"}));
}

TEST_F(SessionTest, SendIsDroppedUnlessConnected) {
  const auto sendFails = [&](const char* when) {
    SCOPED_TRACE(when);
    const qsizetype start = mark();
    // The result must be false and the log must stay empty: a dropped send may not run events
    // either, since a caller would then face reentry for nothing.
    EXPECT_FALSE(session->SendToServer(kProbeReply));
    EXPECT_EQ(callsSince(start), QStringList());  // neither sent nor events run
  };
  sendFails("before any login");
  events().loginClicked();
  sendFails("while connecting");
  socket.acceptConnect();
  socket.dropConnection();
  sendFails("after the server closed the connection");
  EXPECT_EQ(socket.sent(), QStringList{kLoginBob});
}

TEST_F(SessionTest, ConnectionErrorsShowInTheStatusAndALostConnectionIsReported) {
  events().loginClicked();
  socket.failConnect();
  EXPECT_EQ(status(), QStringLiteral("Connection Error"));
  EXPECT_EQ(listener.lost, 0) << "no connection was lost: none was made";
  EXPECT_EQ(listener.failed, 1);

  events().loginClicked();  // the user retries
  socket.acceptConnect();
  socket.dropConnection();
  EXPECT_EQ(toolkit.log.matching(kStatus),
            QStringList({kStatus + "Connecting", kStatus + "Connection Error", kStatus + "Connecting",
                         kStatus + "Connected", kStatus + "Connection Error"}));
  EXPECT_EQ(listener.lost, 1);
  EXPECT_FALSE(listener.lostLoggedIn) << "no room list answered the Login";
  EXPECT_EQ(listener.logins, 2);

  events().loginClicked();
  socket.acceptConnect();
  session->loginAnswered();
  socket.dropConnection();
  EXPECT_TRUE(listener.lostLoggedIn);
}

// Connecting again goes to the server of the last Login, whatever the field
// says now, without the login pause, and logs in with the same nickname.
TEST_F(SessionTest, ReconnectGoesToTheLastServerAndLogsInAgain) {
  loginAndConnect();
  socket.dropConnection();
  login().server.type(QStringLiteral("192.0.2.9"));
  const qsizetype start = mark();
  session->reconnect();
  EXPECT_EQ(callsSince(start),
            QStringList({kStatus + "Connecting", "Ws.Close", "Ws.Connect=10.1.2.3:5106"}));
  socket.acceptConnect();
  EXPECT_EQ(socket.sent(), QStringList{kLoginBob});
  EXPECT_EQ(status(), QStringLiteral("Connected"));
}

TEST_F(SessionTest, ProbeIsAnsweredWithExactlyOneReply) {
  loginAndConnect();
  socket.arrive(probe());
  EXPECT_EQ(socket.sent(), QStringList{kProbeReply});
  // The session answers the probe itself and passes nothing on to the receiver.
  EXPECT_EQ(receiver.calls, QStringList());
}

TEST_F(SessionTest, PacketArrivingInsideASendIsDispatchedBeforeTheSendReturns) {
  loginAndConnect();
  // Acts in the event run that follows the send, so the arrival is handled in a nested call while
  // SendToServer is still on the stack. The outer send must still return true.
  toolkit.duringNextPump([&] { socket.arrive(roomMessage(u"Ann", u"hi")); });
  EXPECT_TRUE(session->SendToServer(QStringLiteral("mine")));
  EXPECT_EQ(receiver.calls, QStringList{"roomMessage(Ann|hi|Lobby)"});
}

TEST_F(SessionTest, ProbeArrivingInsideTheLoginSendIsAnsweredBeforeConnectedShows) {
  events().loginClicked();
  // Placed after the click, because the click's pause would otherwise use up the hook before there
  // is a connection.
  toolkit.duringNextPump([&] { socket.arrive(probe()); });
  const qsizetype start = mark();
  socket.acceptConnect();
  EXPECT_EQ(callsSince(start), QStringList({"Ws.SendData=" + kLoginBob, "DoEvents", "Ws.SendData=" + kProbeReply,
                                            "DoEvents", kStatus + "Connected"}));
}

// "Connected" only shows when it is still true once the Login packet's send
// has let events run.
TEST_F(SessionTest, StatusAfterTheLoginSendTellsWhatHappenedMeanwhile) {
  struct Case {
    const char* meanwhile;
    std::function<void()> event;
    QString status;
  };
  // In the last case the nested click closes the connection and starts a new connect inside the
  // login packet's send. Writing "Connected" when that send returns would hide the "Connecting" of
  // the newer attempt.
  const Case cases[] = {
      {"nothing", [] {}, "Connected"},
      {"the server closes", [this] { socket.dropConnection(); }, "Connection Error"},
      {"Login clicked again", [this] { events().loginClicked(); }, "Connecting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meanwhile);
    events().loginClicked();
    toolkit.duringNextPump(c.event);
    socket.acceptConnect();
    EXPECT_EQ(status(), c.status);
  }
}

TEST_F(SessionTest, PacketsCutOrJoinedAcrossArrivalsReachTheReceiverOnceEachInOrder) {
  // The last packet lacks its final separator: it may be a packet cut in its
  // last field, so it waits for its rest, and only the rest time ends it.
  const QString stream = roomList(u"Lobby (2)/") + roomMessage(u"Ann", u"a\u00A5b") + probe() +
                         packetOf({u"CHT", u"30", u"m/", u"x", u"\u00B048", u"x", u"Ann"}, false);
  const QStringList expected = {"roomList(Lobby (2)/)", "roomMessage(Ann|a\u00A5b|Lobby)", "typingNotice(Ann)"};

  // Pieces of one character split each separator between two arrivals; the last size delivers the
  // whole stream at once.
  for (const qsizetype pieceSize : {qsizetype(1), qsizetype(2), qsizetype(5), qsizetype(13), stream.size()}) {
    SCOPED_TRACE(pieceSize);
    receiver.calls.clear();
    loginAndConnect();
    for (qsizetype at = 0; at < stream.size(); at += pieceSize) socket.arrive(stream.mid(at, pieceSize));

    EXPECT_EQ(receiver.calls, expected.mid(0, 2));
    EXPECT_EQ(socket.sent(), QStringList{kProbeReply});
    // One millisecond short of the rest time the third packet is still held back, and the next
    // millisecond releases it. The further full rest time after that shows that it is not
    // delivered a second time.
    toolkit.advanceClock(kFramer.restTime - 1ms);
    EXPECT_EQ(receiver.calls, expected.mid(0, 2));
    toolkit.advanceClock(1ms);
    EXPECT_EQ(receiver.calls, expected);
    toolkit.advanceClock(kFramer.restTime);
    EXPECT_EQ(receiver.calls, expected);
  }
}

// What real network timing does to a stream: segments held back for a
// retransmission, and a server that leaves off its final separators, each
// packet an arrival of its own.
TEST_F(SessionTest, EveryPacketOnceAndWholeUnderNetworkTiming) {
  struct Arrival {
    std::chrono::milliseconds after;  // since the arrival before
    QString text;
  };
  struct Case {
    const char* what;
    std::vector<Arrival> arrivals;
    QStringList expected;
  };
  const QString message = roomMessage(u"Ann", u"hello there");
  // The first segment ends after "hello ", in the middle of the text field and before the room.
  // Delivering it early would give a shortened message, so the 1.5 s case needs an unfinished
  // packet to wait longer than that.
  const qsizetype insideText = message.indexOf(u"there");
  const auto leftOff = [](QString packet) { return packet.chopped(FieldSeparator.size()); };
  const QString joined = packetOf({u"CHT", u"30", u"9D", u"x", u"15", u"x", u"Ann", u"Lobby"});
  // Without final separators, one packet's "Lobby" is followed directly by the next one's "CHT".
  // The start of the new packet has to end the old one, or the room would read "LobbyCHT".
  const Case cases[] = {
      {"a message cut inside its text, the rest 400 ms later",
       {{0ms, message.first(insideText)}, {400ms, message.sliced(insideText)}},
       {"roomMessage(Ann|hello there|Lobby)"}},
      {"the same, the rest 1.5 s later",
       {{0ms, message.first(insideText)}, {1500ms, message.sliced(insideText)}},
       {"roomMessage(Ann|hello there|Lobby)"}},
      {"three packets without final separators, 20 ms apart",
       {{0ms, leftOff(joined)},
        {20ms, leftOff(roomMessage(u"Ann", u"one"))},
        {20ms, leftOff(roomMessage(u"Cid", u"two"))}},
       {"userJoined(Ann|Lobby)", "roomMessage(Ann|one|Lobby)", "roomMessage(Cid|two|Lobby)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    receiver.calls.clear();
    loginAndConnect();
    for (const Arrival& arrival : c.arrivals) {
      toolkit.advanceClock(arrival.after);
      socket.arrive(arrival.text);
    }
    // The quiet time is enough for the last packet, which lacks nothing but its final separator.
    // The rest time after it must add no repeats.
    toolkit.advanceClock(kFramer.quietTime);
    EXPECT_EQ(receiver.calls, c.expected);
    toolkit.advanceClock(kFramer.restTime);
    EXPECT_EQ(receiver.calls, c.expected);
  }
}

TEST_F(SessionTest, ProbeWithExtraFieldsIsAnsweredAtOnce) {
  loginAndConnect();
  // No clock advance follows, so the reply may not wait to see whether more fields belong to the
  // probe.
  socket.arrive(probe() + packetOf({u"extra", u"more"}));
  EXPECT_EQ(socket.sent(), QStringList{kProbeReply});
}

// The timer armed by one arrival fires inside the probe reply's send while
// the next arrival is being drained; the tail of that arrival came after it
// was armed and waits for its rest.
TEST_F(SessionTest, TimerFiringInsideASendCutsNothingThatCameAfterIt) {
  const QString typing = packetOf({u"CHT", u"30", u"m/", u"x", u"\u00B048", u"x", u"Ann", u"Bob"});
  const QString message = packetOf({u"CHT", u"30", u"*\u00AE", u"x", u"91", u"x", u"Ann", u"x", u"Bob", u"hello"});
  const qsizetype insideText = message.indexOf(u"llo");
  loginAndConnect();
  socket.arrive(typing.chopped(3));  // waits the quiet time: only its unread last field is unfinished
  toolkit.advanceClock(kFramer.quietTime - 1ms);
  // The timer has 1 ms left, so advancing by 10 ms makes it fire while the reply is being sent,
  // with the start of the private message already arrived but not yet finished.
  toolkit.duringNextPump([&] { toolkit.advanceClock(10ms); });  // inside the reply's send
  // One arrival brings the missing end of the typing packet, the probe and the message up to "he".
  // If the old timer cut the stream at its current end, the receiver would get "he" and lose
  // "llo".
  socket.arrive(typing.last(3) + probe() + message.first(insideText));
  ASSERT_EQ(socket.sent(), QStringList{kProbeReply});
  EXPECT_EQ(receiver.calls, QStringList{"typingNotice(Ann)"});
  toolkit.advanceClock(300ms);
  socket.arrive(message.sliced(insideText));
  EXPECT_EQ(receiver.calls, (QStringList{"typingNotice(Ann)", "privateMessage(Ann|hello)"}));
}

TEST_F(SessionTest, NewLoginStartsANewStream) {
  loginAndConnect();
  // An unfinished room list with no separator after "Old". The second login must discard it, or it
  // would run into the new stream or come out once the rest time has passed.
  socket.arrive(QStringLiteral("CHT\u00A5\u20AC30\u00A5\u20AC8B\u00A5\u20ACx\u00A5\u20AC00\u00A5\u20ACOld"));
  loginAndConnect();
  socket.arrive(roomList(u"New/"));
  toolkit.advanceClock(kFramer.restTime);
  EXPECT_EQ(receiver.calls, QStringList{"roomList(New/)"});
}

TEST_F(SessionTest, NicknameHoldingTheSeparatorIsRefused) {
  struct Case {
    QString nick;
    bool refused;
  };
  // The refusal looks for the two characters side by side and in this order, since a nickname
  // holding them would split into extra fields of the login packet.
  const Case cases[] = {
      {QStringLiteral("Bo\u00A5\u20ACb"), true},
      {QStringLiteral("\u00A5\u20AC"), true},
      {QStringLiteral("\u20AC\u00A5"), false},  // only the pair separates
      {QStringLiteral("Bo\u00A5 \u20AC"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nick.toStdString());
    login().nick.type(c.nick);
    const QString nickBefore = session->MyNick();
    const qsizetype start = mark();
    events().loginClicked();
    if (c.refused) {
      // The refusal is the only entry, so it comes before the pause and leaves any connection
      // untouched.
      EXPECT_EQ(callsSince(start), QStringList{kStatus + "Nickname may not contain \u00A5\u20AC"});
      EXPECT_EQ(session->MyNick(), nickBefore);
      EXPECT_EQ(login().nick.text(), c.nick) << "left for editing";
    } else {
      EXPECT_EQ(session->MyNick(), c.nick);
      EXPECT_TRUE(callsSince(start).contains("Ws.Connect=10.1.2.3:5106"));
    }
  }
}

TEST_F(SessionTest, NicknameWithoutWindows1252BytesIsKeptAsTheServerWillKnowIt) {
  login().nick.type(QStringLiteral("Bo\u03A9"));
  events().loginClicked();
  // Omega has no Windows-1252 byte and becomes "?". The nickname is already converted at the
  // click, before any connection is accepted.
  EXPECT_EQ(session->MyNick(), QStringLiteral("Bo?"));
}

TEST_F(SessionTest, LoginClickedInsideThePauseStartsANestedSequenceAndTheLastConnectWins) {
  // The inner click runs its whole sequence inside the outer pause; the hook acts once, so the
  // inner pause finds none. The outer click then goes on with a close and connect of its own,
  // reading the server field only now, so both connects go to 10.2.2.2.
  toolkit.duringNextPump([&] {
    login().nick.type(QStringLiteral("Eve"));
    login().server.type(QStringLiteral("10.2.2.2"));
    events().loginClicked();
  });
  const qsizetype start = mark();
  events().loginClicked();
  EXPECT_EQ(callsSince(start), QStringList({kStatus + "Connecting", "Pause=1000", kStatus + "Connecting", "Pause=1000",
                                            "Ws.Close", "Ws.Connect=10.2.2.2:5106", "Ws.Close",
                                            "Ws.Connect=10.2.2.2:5106"}));
  EXPECT_EQ(session->MyNick(), QStringLiteral("Eve"));
  socket.acceptConnect();
  // Two connects were requested, but only one is accepted, and it sends one login packet with the
  // nickname of the later click.
  EXPECT_EQ(socket.sent().size(), 1);
  EXPECT_TRUE(socket.sent().constFirst().contains(u"\u00A5\u20ACEve\u00A5\u20AC"));
}

TEST_F(SessionTest, LoginWhileConnectedReconnectsWithoutReportingALoss) {
  loginAndConnect();
  events().loginClicked();
  EXPECT_EQ(toolkit.log.matching("Ws."), QStringList({"Ws.Close", "Ws.Connect=10.1.2.3:5106"}));
  // The close made by the login itself is not a loss; only a connection ended from the other side
  // is reported.
  EXPECT_EQ(listener.lost, 0);
}

TEST_F(SessionTest, ConnectToYarnekOnlyFillsTheServerField) {
  const qsizetype start = mark();
  events().cykClicked();
  // The address is the one given to the session's constructor. The click fills the field and
  // neither sets a status nor connects.
  EXPECT_EQ(callsSince(start), QStringList{"frmClient.txtServer.Text=10.0.0.1"});
}

TEST_F(SessionTest, ProgramEndedDuringThePauseConnectsNowhere) {
  toolkit.duringNextPump([&] { events().unloadRequested(); });
  events().loginClicked();
  EXPECT_TRUE(toolkit.ended());
  // Not even the close may appear: after the pause the handler has to notice that the program has
  // ended before it touches the socket.
  EXPECT_EQ(toolkit.log.matching("Ws."), QStringList());
}

// The session's owner may go away while a handler of the session waits in a
// send (the sanitizer build shows any use of freed state).
TEST_F(SessionTest, SessionDestroyedWhileAHandlerWaitsInASend) {
  loginAndConnect();
  toolkit.duringNextPump([&] { session.reset(); });
  // Both packets come in one arrival, and the session is destroyed during the reply to the first.
  // The loop that hands out packets must then stop without reading its own state, so the room list
  // goes nowhere.
  socket.arrive(probe() + roomList(u"Lobby (1)/"));
  EXPECT_EQ(socket.sent(), QStringList{kProbeReply});
  EXPECT_EQ(receiver.calls, QStringList());

  // The socket outlives the session, so a late arrival must not reach the destroyed object.
  socket.arrive(roomList(u"Late/"));  // nobody listens any more
  EXPECT_EQ(receiver.calls, QStringList());
}

// A server that speaks TLS, as the socket reports its certificate; the
// user's data folder is the test's own, where the known servers are kept.
class SecureSessionTest : public SessionTest {
 protected:
  SecureSessionTest() {
    toolkit.userDataDir = folder.path();
    login().server.type(QStringLiteral("tls://Chat.Example.org"));
  }

  static ui::ServerCertificate certificate(const char* key, bool vouchedFor) {
    ui::ServerCertificate shown;
    shown.host = QStringLiteral("Chat.Example.org");
    shown.publicKeyDigest = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    shown.fingerprint = QStringLiteral("AB:CD:") + QString::fromLatin1(key);
    shown.validFrom = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    shown.validUntil = QDateTime(QDate(2027, 12, 31), QTime(0, 0), Qt::UTC);
    shown.vouchedFor = vouchedFor;
    shown.problems = vouchedFor ? QString() : QStringLiteral("The certificate is self-signed, and untrusted");
    return shown;
  }

  // The user's Login, the handshake done, the certificate shown; the dialog
  // (if any) answered with `answers`.
  void loginShowing(const ui::ServerCertificate& shown, std::deque<bool> answers = {}) {
    toolkit.certificateAnswers = std::move(answers);
    events().loginClicked();
    socket.presentCertificate(shown);
  }

  // Runs `action` while the certificate dialog of the next Login is open:
  // the Login's pause comes first.
  void duringTheDialog(std::function<void()> action) {
    toolkit.duringNextPump([this, action = std::move(action)] { toolkit.duringNextPump(action); });
  }

  KnownServers known() const { return KnownServers(KnownServers::filePath(folder.path())); }
  QStringList dialogs() const { return toolkit.log.matching(QStringLiteral("CertificateDialog=")); }
  QStringList messages() const { return toolkit.log.matching(QStringLiteral("MsgBox=")); }

  QTemporaryDir folder;
};

TEST_F(SecureSessionTest, TlsSchemeConnectsSecurelyToTheHostOnTheServicePort) {
  events().loginClicked();
  EXPECT_EQ(toolkit.log.matching(QStringLiteral("Ws.Connect")), QStringList{"Ws.ConnectSecurely=Chat.Example.org:5106"});
  EXPECT_EQ(session->server(), QStringLiteral("tls://Chat.Example.org")) << "kept as typed";
}

// What becomes of a certificate, by what the client knew of the server before.
TEST_F(SecureSessionTest, ACertificateIsTrustedAskedAboutOrRefusedByWhatIsKnownOfTheServer) {
  enum class Outcome { Silent, Asked, Refused };
  const struct {
    const char* name;
    std::optional<const char*> pinned;  // nullptr: known, the authorities vouched; nothing: unknown
    bool vouchedFor;
    const char* key;
    Outcome outcome;
  } cases[] = {
      {"unknown, vouched for", std::nullopt, true, "A", Outcome::Silent},
      {"unknown, self-signed", std::nullopt, false, "A", Outcome::Asked},
      {"vouched for before, now not", nullptr, false, "A", Outcome::Asked},
      {"pinned, same key", "A", false, "A", Outcome::Silent},
      {"pinned, another key", "A", false, "B", Outcome::Refused},
      {"pinned, another key the authorities vouch for", "A", true, "B", Outcome::Refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir fresh;
    toolkit.userDataDir = fresh.path();
    toolkit.log.clear();
    socket.clearSent();
    KnownServers before(KnownServers::filePath(fresh.path()));
    if (c.pinned) {
      const QByteArray pin = *c.pinned ? QCryptographicHash::hash(*c.pinned, QCryptographicHash::Sha256) : QByteArray();
      ASSERT_TRUE(before.remember({QStringLiteral("chat.example.org"), pin}));
    }
    loginShowing(certificate(c.key, c.vouchedFor), {true});
    EXPECT_EQ(dialogs().size(), c.outcome == Outcome::Asked ? 1 : 0);
    if (c.outcome == Outcome::Refused) {
      EXPECT_EQ(socket.sent(), QStringList()) << "nothing reaches a server whose key changed";
      EXPECT_EQ(status(), QStringLiteral("Connection Error"));
      ASSERT_EQ(messages().size(), 1);
      EXPECT_TRUE(messages()[0].contains(u"different key")) << messages()[0].toStdString();
      EXPECT_TRUE(messages()[0].contains(u"--forget-server chat.example.org"));
      EXPECT_EQ(before.find(QStringLiteral("chat.example.org"))->pinned,
                QCryptographicHash::hash("A", QCryptographicHash::Sha256))
          << "the pin stays";
    } else {
      EXPECT_EQ(socket.sent(), QStringList{kLoginBob});
      EXPECT_EQ(status(), QStringLiteral("Connected"));
      EXPECT_EQ(messages(), QStringList());
      ASSERT_TRUE(before.find(QStringLiteral("chat.example.org")));
    }
  }
}

TEST_F(SecureSessionTest, NothingIsSentWhileTheDialogAsksAndTheAnswerIsPinnedForLaterConnects) {
  bool sendableDuringTheDialog = true;
  duringTheDialog([&] {
    sendableDuringTheDialog = session->SendToServer(kProbeReply) || socket.state() == ui::Socket::StateConnected;
  });
  loginShowing(certificate("A", false), {true});
  EXPECT_FALSE(sendableDuringTheDialog);
  ASSERT_EQ(dialogs().size(), 1);
  const QString question = dialogs()[0];
  for (const char* words : {"Chat.Example.org", "AB:CD:A", "self-signed", "1 January 2026", "31 December 2027"})
    EXPECT_TRUE(question.contains(QLatin1String(words))) << words << " in " << question.toStdString();
  EXPECT_EQ(socket.sent(), QStringList{kLoginBob});
  EXPECT_EQ(toolkit.secureSession, QStringLiteral("Encrypted connection to Chat.Example.org\nCertificate SHA-256: AB:CD:A"));

  socket.clearSent();
  loginShowing(certificate("A", false));  // no answer left: a dialog now would decline
  EXPECT_EQ(dialogs().size(), 1) << "asked once";
  EXPECT_EQ(socket.sent(), QStringList{kLoginBob});
}

TEST_F(SecureSessionTest, DecliningEndsTheAttemptAndPinsNothing) {
  loginShowing(certificate("A", false), {false});
  EXPECT_EQ(dialogs().size(), 1);
  EXPECT_EQ(socket.sent(), QStringList());
  EXPECT_EQ(socket.state(), 0);
  EXPECT_EQ(status(), QStringLiteral("Connection Error"));
  EXPECT_EQ(listener.failed, 1);
  EXPECT_FALSE(known().find(QStringLiteral("chat.example.org")));
  EXPECT_EQ(toolkit.secureSession, std::nullopt);
}

// The server may drop a held connection (its login timeout) while the user
// compares the fingerprint: a trusting answer makes the attempt again, which
// the pinned key now lets through; a declining one ends it.
TEST_F(SecureSessionTest, AConnectionThatEndsWhileTheDialogAsksIsMadeAgainOnlyIfTrusted) {
  for (const bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "trusted" : "declined");
    QTemporaryDir fresh;
    toolkit.userDataDir = fresh.path();
    toolkit.log.clear();
    listener.failed = 0;
    duringTheDialog([&] { socket.dropConnection(); });
    loginShowing(certificate("A", false), {trusted});
    EXPECT_EQ(toolkit.log.matching(QStringLiteral("Ws.TrustCertificate")), QStringList());
    EXPECT_EQ(toolkit.log.matching(QStringLiteral("Ws.ConnectSecurely")).size(), trusted ? 2 : 1);
    EXPECT_EQ(listener.failed, trusted ? 0 : 1);
    EXPECT_EQ(status(), trusted ? QStringLiteral("Connecting") : QStringLiteral("Connection Error"));
    EXPECT_EQ(KnownServers(KnownServers::filePath(fresh.path())).find(QStringLiteral("chat.example.org")).has_value(),
              trusted);
    if (!trusted) continue;
    socket.presentCertificate(certificate("A", false));
    EXPECT_EQ(dialogs().size(), 1) << "not asked again";
    EXPECT_EQ(socket.sent(), QStringList{kLoginBob});
  }
}

TEST_F(SecureSessionTest, AServerThatSpokeTlsIsNotTalkedToInPlainTextUntilForgotten) {
  loginShowing(certificate("A", true));
  socket.clearSent();
  for (const char* plain : {"chat.example.org", " CHAT.example.org "}) {
    SCOPED_TRACE(plain);
    toolkit.log.clear();
    login().server.type(QString::fromLatin1(plain));
    events().loginClicked();
    EXPECT_EQ(toolkit.log.matching(QStringLiteral("Ws.Connect")), QStringList()) << "no plain connect at all";
    EXPECT_EQ(status(), QStringLiteral("Connection Error"));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(u"tls://chat.example.org")) << messages()[0].toStdString();
    EXPECT_EQ(toolkit.secureSession, std::nullopt) << "the lock left with the secure session";
  }
  EXPECT_EQ(listener.failed, 2);

  ASSERT_TRUE(known().forget(QStringLiteral("chat.example.org")));
  toolkit.log.clear();
  events().loginClicked();
  EXPECT_EQ(toolkit.log.matching(QStringLiteral("Ws.Connect")), QStringList{"Ws.Connect= CHAT.example.org :5106"});
}

TEST_F(SecureSessionTest, ReconnectingGoesOverTlsAndTakesThePinnedKeySilently) {
  loginShowing(certificate("A", false), {true});
  session->loginAnswered();
  socket.dropConnection();
  toolkit.log.clear();
  session->reconnect();
  EXPECT_EQ(toolkit.log.matching(QStringLiteral("Ws.Connect")), QStringList{"Ws.ConnectSecurely=Chat.Example.org:5106"});
  socket.presentCertificate(certificate("A", false));
  EXPECT_EQ(dialogs(), QStringList());
  EXPECT_EQ(socket.sent().size(), 2);
  EXPECT_EQ(socket.sent().back(), kLoginBob);
}

}  // namespace
}  // namespace yarnek
