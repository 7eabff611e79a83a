// A session lost without the user asking comes back by itself: connects
// again on the retry schedule, logs in, rejoins the room, and tells each
// window of the loss and the return; what never reached the server is named.
// The clock is the fake's, moved by the tests.

#include "chat/notices.h"
#include "client/retry_schedule.h"
#include "client_fixture.h"

#include "login/known_servers.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

const QString kConnect = QStringLiteral("Ws.Connect=");

TEST(RetrySchedule, WaitsDoubleFromTheFirstUpToTheLongestEachBetweenHalfAndWhole) {
  const RetrySchedule schedule;  // 2 s at first, 30 s at most
  const struct {
    int attempt;
    double chance;
    std::chrono::milliseconds wait;
  } cases[] = {
      {0, 0.0, 1000ms},  {0, 0.5, 1500ms},  {0, 1.0, 2000ms},   {1, 0.0, 2000ms},   {1, 1.0, 4000ms},
      {3, 1.0, 16000ms}, {4, 0.0, 15000ms}, {4, 1.0, 30000ms},  {5, 0.0, 15000ms},  {5, 1.0, 30000ms},
      {1000, 1.0, 30000ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "attempt " << c.attempt << ", chance " << c.chance);
    EXPECT_EQ(schedule.delay(c.attempt, c.chance), c.wait);
  }
}

// In the room "Lobby" with Ann, Ann's line in the transcript, and a
// conversation with bob open.
struct ReconnectingClient : LoggedInClient {
  ReconnectingClient() {
    toolkit.login().server.type(QStringLiteral("192.0.2.1"));  // edited after the Login (its design text): not where it goes
    join("Lobby");
    socket.arrive(userListPacket("Ann/"));
    socket.arrive(roomMessagePacket("Ann", "hello", "Lobby"));
    socket.arrive(privateMessagePacket("bob", "me", "psst"));
    socket.clearSent();
  }

  // The connects the client makes while the clock moves on.
  int connectsDuring(std::chrono::milliseconds duration) {
    const qsizetype from = mark();
    toolkit.advanceClock(duration);
    return int(callsSince(from).filter(kConnect).size());
  }

  // Waits until the client connects again (within the longest wait); false if it never does.
  bool nextAttempt() { return connectsDuring(31s) == 1; }

  fake::FakeMessageView& conversation() { return *toolkit.messageWindows().front(); }
  QStringList lines(fake::FakeRichTextBox& transcript) {
    QStringList all = transcript.text().split(QStringLiteral("\r\n"));
    all.removeLast();  // after the last line break
    return all;
  }
};

class Reconnecting : public ::testing::Test, protected ReconnectingClient {};

TEST_F(Reconnecting, AttemptsComeOnScheduleUntilOneGetsThrough) {
  for (const double chance : {0.0, 1.0}) {
    SCOPED_TRACE(testing::Message() << "chance " << chance);
    ReconnectingClient client;
    client.chance = chance;
    client.socket.dropConnection();
    const RetrySchedule schedule;
    for (int attempt = 0; attempt < 7; ++attempt) {
      SCOPED_TRACE(testing::Message() << "attempt " << attempt);
      const std::chrono::milliseconds wait = schedule.delay(attempt, chance);
      EXPECT_EQ(client.connectsDuring(wait - 1ms), 0);
      EXPECT_EQ(client.connectsDuring(1ms), 1);
      EXPECT_EQ(client.toolkit.login().status.panelText(1), "Connecting");
      client.socket.failConnect();
      EXPECT_EQ(client.toolkit.login().status.panelText(1), "Connection Error");
    }
    EXPECT_EQ(client.callsSince(0).filter(QStringLiteral("Ws.Connect=")),
              QStringList(7, QStringLiteral("Ws.Connect=Enter Server IP here:5106")))
        << "always to the server of the Login";
  }
}

TEST_F(Reconnecting, TheLossIsToldOnceInEveryWindowAndTheUserListEmptied) {
  socket.dropConnection();
  EXPECT_EQ(lines(chat().transcript).back(), notices::ConnectionLostReconnecting);
  EXPECT_EQ(lines(conversation().transcript).back(), notices::ConnectionLostReconnecting);
  EXPECT_EQ(chat().users.count(), 0);
  EXPECT_TRUE(chat().isVisible());

  ASSERT_TRUE(nextAttempt());
  socket.failConnect();
  ASSERT_TRUE(nextAttempt());
  EXPECT_EQ(lines(chat().transcript).filter(notices::ConnectionLostReconnecting).size(), 1);
  EXPECT_EQ(lines(conversation().transcript).filter(notices::ConnectionLostReconnecting).size(), 1);
}

TEST_F(Reconnecting, BackInTheRoomWhenTheServerStillListsIt) {
  const struct {
    const char* name;
    QString rooms;
    bool rejoins;
  } cases[] = {
      {"listed", "Chess (2)/Lobby (4)/", true},
      {"gone", "Chess (2)/Lobby two (1)/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReconnectingClient client;
    client.socket.dropConnection();
    client.toolkit.advanceClock(65s);  // the first attempt hangs for a while and fails
    client.socket.failConnect();
    ASSERT_EQ(client.connectsDuring(3s), 1);  // the second wait, at chance 0.5
    client.socket.acceptConnect();
    EXPECT_EQ(client.socket.sent(), QStringList{MakeLoginPacket("me")});
    const qsizetype from = client.mark();
    client.socket.arrive(roomListPacket(c.rooms));
    if (c.rejoins) client.socket.arrive(userListPacket("Ann/Cy/"));

    EXPECT_EQ(client.socket.sent().contains(MakeJoinRoomPacket("Lobby", "me")), c.rejoins);
    EXPECT_EQ(client.toolkit.rooms() != nullptr && client.toolkit.rooms()->isVisible(), !c.rejoins);
    // Nothing the server does moves the keyboard: the user may be typing elsewhere.
    EXPECT_EQ(client.callsSince(from).filter(QRegularExpression("^frmRooms\\.Show")),
              c.rejoins ? QStringList() : QStringList{"frmRooms.ShowWithoutActivating"});
    EXPECT_EQ(client.callsSince(from).filter(QStringLiteral("frmChat.txtChat.Text=")), QStringList())
        << "the transcript is kept";
    const QString back = notices::connectionBack(68s);
    EXPECT_TRUE(back.contains("1 minute 8 seconds")) << back.toStdString();
    QStringList room = client.lines(client.chat().transcript);
    if (!c.rejoins) {
      ASSERT_EQ(room.takeLast(), notices::roomGone("Lobby")) << "the room window says its room is gone";
    }
    EXPECT_EQ(room.mid(room.size() - 3),
              QStringList({"Ann: hello", notices::ConnectionLostReconnecting, back}));
    EXPECT_EQ(client.lines(client.conversation().transcript),
              QStringList({"bob: psst", notices::ConnectionLostReconnecting, back}));
    EXPECT_EQ(client.chat().users.nodes(), c.rejoins ? QStringList({"Ann", "Cy"}) : QStringList())
        << "the room's user list fills it again";
  }
}

// A connection that falls silent is given up only once the kernel's probes
// go unanswered; the time away counts from the server's last word, so the
// silence before the loss was noticed is part of it.
TEST_F(Reconnecting, TheTimeAwayCountsFromTheLastArrivalNotFromTheNoticedLoss) {
  toolkit.advanceClock(5s);
  socket.arrive(roomMessagePacket("Ann", "still here", "Lobby"));  // the server's last word
  toolkit.advanceClock(25s);                                      // silence until the loss is noticed
  socket.dropConnection();
  ASSERT_EQ(connectsDuring(2s), 1);  // the first wait, at chance 0.5: 1.5 s
  socket.acceptConnect();
  socket.arrive(roomListPacket("Lobby (1)/"));
  const QString back = notices::connectionBack(27s);
  EXPECT_EQ(lines(chat().transcript).back(), back);
  EXPECT_EQ(lines(conversation().transcript).back(), back);
}

TEST_F(Reconnecting, ALoginRefusedWhileReconnectingIsTriedAgainOnTheSchedule) {
  chance = 1.0;
  socket.dropConnection();
  ASSERT_EQ(connectsDuring(2s), 1);
  socket.acceptConnect();
  socket.dropConnection();  // the server still holds the old session and refuses the nickname
  EXPECT_EQ(connectsDuring(4s - 1ms), 0);
  EXPECT_EQ(connectsDuring(1ms), 1);
  socket.acceptConnect();
  socket.arrive(roomListPacket("Lobby (1)/"));
  EXPECT_EQ(socket.sent().last(), MakeJoinRoomPacket("Lobby", "me"));
}

TEST_F(Reconnecting, WhatTheUserDoesEndsTheRetrying) {
  const struct {
    const char* name;
    std::function<void(ReconnectingClient&)> act;
  } cases[] = {
      {"Logout", [](ReconnectingClient& c) { c.toolkit.sinks().chat->logoutClicked(); }},
      {"Change Rooms", [](ReconnectingClient& c) { c.toolkit.sinks().chat->changeRoomsClicked(); }},
      {"the room window's close box",
       [](ReconnectingClient& c) {
         bool cancel = false;
         c.toolkit.sinks().chat->unloadRequested(cancel);
       }},
      {"a Login of the user's own that fails",
       [](ReconnectingClient& c) {
         c.toolkit.sinks().login->loginClicked();
         c.socket.failConnect();
       }},
      {"a Login of the user's own that is refused",
       [](ReconnectingClient& c) {
         c.toolkit.sinks().login->loginClicked();
         c.socket.acceptConnect();
         c.socket.dropConnection();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReconnectingClient client;
    client.socket.dropConnection();
    c.act(client);
    EXPECT_EQ(client.connectsDuring(10min), 0);
  }
}

TEST_F(Reconnecting, NoneWithoutALoggedInSessionLostByItself) {
  const struct {
    const char* name;
    std::function<void(LoggedInClient&)> before;
  } cases[] = {
      {"the first Login is refused", [](LoggedInClient&) {}},
      {"lost after Logout",
       [](LoggedInClient& c) {
         c.join("Lobby");
         c.toolkit.sinks().chat->logoutClicked();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoggedInClient client;
    c.before(client);
    client.socket.dropConnection();
    const qsizetype from = client.mark();
    client.toolkit.advanceClock(10min);
    EXPECT_EQ(client.callsSince(from).filter(kConnect), QStringList());
  }
}

TEST_F(Reconnecting, TheNetworkComingBackTriesAtOnceWhileWaiting) {
  chance = 1.0;
  socket.dropConnection();
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(nextAttempt());
    socket.failConnect();
  }
  const qsizetype from = mark();
  toolkit.networkMayBeBack();
  EXPECT_EQ(callsSince(from).filter(kConnect).size(), 1);
  toolkit.networkMayBeBack();  // an attempt under way is left to finish
  EXPECT_EQ(callsSince(from).filter(kConnect).size(), 1);
  socket.failConnect();
  EXPECT_EQ(connectsDuring(2s), 1) << "the schedule starts afresh";
}

// The server's machine acknowledged all but the last `unacknowledged` bytes:
// every message with a byte among them is named, in the window it was sent
// from. A typing notice goes out between "one" and "two".
TEST_F(Reconnecting, WhatTheServerNeverAcknowledgedIsNamedInItsWindow) {
  const QString secret = MakePrivateMessagePacket("me", "bob", "two");
  const QString room3 = MakeRoomMessagePacket("me", "three", "Lobby");
  const QString notOne = notices::messageNotDelivered("one");
  const QString notTwo = notices::messageNotDelivered("two");
  const QString notThree = notices::messageNotDelivered("three");
  const struct {
    const char* name;
    qint64 unacknowledged;
    QStringList roomNotes;
    QStringList conversationNotes;
  } cases[] = {
      {"all acknowledged", 0, {}, {}},
      {"the last byte", 1, {notThree}, {}},
      {"the last message", room3.size(), {notThree}, {}},
      {"one byte of the one before", room3.size() + 1, {notThree}, {notTwo}},
      {"the last two", room3.size() + secret.size(), {notThree}, {notTwo}},
      {"everything", -1, {notOne, notThree}, {notTwo}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReconnectingClient client;
    client.socket.acknowledgedUpTo = client.socket.bytesSent();  // the network stalls
    client.typeAndPressEnter("one");
    client.conversation().compose.type("two");
    client.conversation().events.sendClicked();
    client.typeAndPressEnter("three");
    ASSERT_EQ(client.socket.sent().filter("one").size() + client.socket.sent().filter("two").size() +
                  client.socket.sent().filter("three").size(),
              3);
    client.socket.acknowledgedUpTo =
        c.unacknowledged < 0 ? *client.socket.acknowledgedUpTo : client.socket.bytesSent() - c.unacknowledged;
    client.socket.dropConnection();

    const QStringList room = client.lines(client.chat().transcript);
    const qsizetype roomLoss = room.indexOf(notices::ConnectionLostReconnecting);
    ASSERT_GE(roomLoss, 1);
    EXPECT_EQ(room.mid(room.indexOf("me: three") + 1, roomLoss - room.indexOf("me: three") - 1), c.roomNotes);
    const QStringList private_ = client.lines(client.conversation().transcript);
    const qsizetype privateLoss = private_.indexOf(notices::ConnectionLostReconnecting);
    EXPECT_EQ(private_.mid(private_.indexOf("me: two") + 1, privateLoss - private_.indexOf("me: two") - 1),
              c.conversationNotes);
  }
}

// A server that never answered the Login dropped what followed it, however
// much its machine acknowledged.
TEST_F(Reconnecting, WhatWasSentBeforeTheLoginWasAnsweredNeverArrived) {
  socket.dropConnection();
  ASSERT_TRUE(nextAttempt());
  socket.acceptConnect();
  conversation().compose.type("early");
  conversation().events.sendClicked();
  socket.dropConnection();  // refused, every byte acknowledged
  EXPECT_EQ(lines(conversation().transcript).back(), notices::messageNotDelivered("early"));
}

// The loss arrives while the message's own send lets events run: the message
// is named right after its line.
TEST_F(Reconnecting, ALossInsideTheSendNamesTheMessageBeingSent) {
  toolkit.duringNextPump([&] {
    socket.acknowledgedUpTo = socket.bytesSent() - 5;
    socket.dropConnection();
  });
  typeAndPressEnter("hi");
  const QStringList room = lines(chat().transcript);
  EXPECT_EQ(room.mid(room.size() - 3),
            QStringList({notices::ConnectionLostReconnecting, "me: hi", notices::messageNotDelivered("hi")}));
}

// How far coming back has got, each step reached from the loss.
struct ComingBackStep {
  const char* name;
  std::function<void(ReconnectingClient&)> reach;
};

void answerTheLogin(ReconnectingClient& c, const QString& rooms) {
  ASSERT_TRUE(c.nextAttempt());
  c.socket.acceptConnect();
  c.socket.arrive(roomListPacket(rooms));
}

const ComingBackStep kWaiting{"waiting", [](ReconnectingClient&) {}};
const ComingBackStep kConnecting{"connecting", [](ReconnectingClient& c) { ASSERT_TRUE(c.nextAttempt()); }};
const ComingBackStep kAwaitingRoomList{"awaiting the room list", [](ReconnectingClient& c) {
                                         ASSERT_TRUE(c.nextAttempt());
                                         c.socket.acceptConnect();
                                       }};
const ComingBackStep kRejoining{"rejoining", [](ReconnectingClient& c) { answerTheLogin(c, "Lobby (1)/"); }};
const ComingBackStep kRoomGone{"the room is gone", [](ReconnectingClient& c) { answerTheLogin(c, "Chess (1)/"); }};

// Until the server has the user in the room again, a message typed there
// would go nowhere (or, on the new connection, to a server that has the
// user in no room): it is written as not sent, and nothing goes out.
TEST_F(Reconnecting, ARoomMessageBeforeTheRejoinIsConfirmedIsWrittenAsNotSent) {
  for (const ComingBackStep& step : {kWaiting, kConnecting, kAwaitingRoomList, kRejoining, kRoomGone}) {
    SCOPED_TRACE(step.name);
    ReconnectingClient client;
    client.socket.dropConnection();
    step.reach(client);
    client.socket.clearSent();
    client.typeAndPressEnter("anyone?");
    EXPECT_EQ(client.socket.sent().filter("anyone?"), QStringList());
    const QStringList room = client.lines(client.chat().transcript);
    EXPECT_EQ(room.mid(room.size() - 2), QStringList({"me: anyone?", notices::MessageNotSent}));
    EXPECT_EQ(client.chat().compose.text(), QString()) << "the box gives it back on Up, as any message";
  }
}

// The server answers a join with the room's user list; one that never does
// is taken to have the user in the room once the rejoin's bound has passed.
TEST_F(Reconnecting, TheRejoinIsConfirmedByTheUserListOrTakenAsDoneAfterItsBound) {
  const struct {
    const char* name;
    std::function<void(ReconnectingClient&)> confirm;
  } cases[] = {
      {"the user list arrives", [](ReconnectingClient& c) { c.socket.arrive(userListPacket("Ann/me/")); }},
      {"no user list, the bound passes", [](ReconnectingClient& c) { c.toolkit.advanceClock(20s); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReconnectingClient client;
    client.socket.dropConnection();
    kRejoining.reach(client);
    if (std::string_view(c.name).starts_with("no")) {
      client.toolkit.advanceClock(20s - 1ms);
      client.typeAndPressEnter("early");
      EXPECT_EQ(client.socket.sent().filter("early"), QStringList());
    }
    c.confirm(client);
    client.socket.clearSent();
    client.typeAndPressEnter("back");
    EXPECT_EQ(client.socket.sent(), QStringList{MakeRoomMessagePacket("me", "back", "Lobby")});
    EXPECT_EQ(client.lines(client.chat().transcript).back(), "me: back");
  }
}

// The user list can arrive while the JoinRoom's own send lets events run.
TEST_F(Reconnecting, AUserListArrivingInsideTheRejoinsSendConfirmsIt) {
  socket.dropConnection();
  kAwaitingRoomList.reach(*this);
  toolkit.duringNextPump([&] { socket.arrive(userListPacket("Ann/me/")); });
  socket.arrive(roomListPacket("Lobby (1)/"));
  ASSERT_EQ(socket.sent().last(), MakeJoinRoomPacket("Lobby", "me"));
  socket.clearSent();
  typeAndPressEnter("back");
  EXPECT_EQ(socket.sent(), QStringList{MakeRoomMessagePacket("me", "back", "Lobby")});
}

// The protocol has no refusal: a server that still holds the nickname, or
// one that hangs while its kernel accepts, never answers the Login.
TEST_F(Reconnecting, AnAttemptWhoseLoginIsNeverAnsweredFailsAfterItsBoundAndTheScheduleGoesOn) {
  chance = 1.0;
  socket.dropConnection();
  ASSERT_EQ(connectsDuring(2s), 1);
  socket.acceptConnect();
  ASSERT_EQ(socket.sent().last(), MakeLoginPacket("me"));
  conversation().compose.type("meanwhile");
  conversation().events.sendClicked();
  qsizetype from = mark();
  toolkit.advanceClock(20s - 1ms);
  EXPECT_EQ(callsSince(from).filter("Ws."), QStringList{});
  from = mark();
  toolkit.advanceClock(1ms);
  EXPECT_EQ(callsSince(from).filter("Ws."), QStringList{"Ws.Close"});
  EXPECT_EQ(toolkit.login().status.panelText(1), "Connection Error");
  EXPECT_EQ(lines(conversation().transcript).back(), notices::messageNotDelivered("meanwhile"))
      << "a server that never answered the Login dropped what came after it";
  EXPECT_EQ(connectsDuring(4s - 1ms), 0);
  EXPECT_EQ(connectsDuring(1ms), 1);
  socket.acceptConnect();
  socket.arrive(roomListPacket("Lobby (1)/"));
  EXPECT_EQ(socket.sent().last(), MakeJoinRoomPacket("Lobby", "me"));
}

// Leaving ends coming back before the LeaveRoom's send lets events run: a
// room list arriving then must not take the user back into the room.
TEST_F(Reconnecting, LeavingWhileComingBackNeverTakesTheUserBackIntoTheRoom) {
  for (const WayOutOfTheRoom& way : kWaysOutOfTheRoom) {
    for (const ComingBackStep& step : {kWaiting, kConnecting, kAwaitingRoomList, kRejoining}) {
      SCOPED_TRACE(testing::Message() << way.name << " while " << step.name);
      ReconnectingClient client;
      client.socket.dropConnection();
      step.reach(client);
      client.socket.clearSent();
      client.toolkit.duringNextPump([&client] {
        if (client.socket.state() == ui::Socket::StateConnected) client.socket.arrive(roomListPacket("Lobby (2)/"));
      });
      const qsizetype from = client.mark();
      way.leave(*client.toolkit.sinks().chat);
      client.toolkit.advanceClock(10min);
      EXPECT_EQ(client.socket.sent().filter(MakeJoinRoomPacket("Lobby", "me")), QStringList());
      EXPECT_EQ(client.callsSince(from).filter(kConnect), QStringList());
      EXPECT_FALSE(client.chat().isVisible());
      EXPECT_EQ(client.toolkit.login().status.panelText(1), "Offline");
      // An attempt not yet back in the room was the client's own: it ends with the retrying.
      const bool attemptUnderWay = step.name == kConnecting.name || step.name == kAwaitingRoomList.name;
      EXPECT_EQ(client.callsSince(from).contains("Ws.Close"), attemptUnderWay);
    }
  }
}

// The user's Login takes the nickname before its pause; an attempt still
// under way must not finish during the pause under that nickname.
TEST_F(Reconnecting, ALoginDuringAnAttemptEndsTheAttemptBeforeItsPause) {
  for (const ComingBackStep& step : {kConnecting, kAwaitingRoomList}) {
    SCOPED_TRACE(step.name);
    ReconnectingClient client;
    client.socket.dropConnection();
    step.reach(client);
    client.toolkit.login().nick.type("you");
    client.socket.clearSent();
    client.toolkit.duringNextPump([&client] {
      client.socket.acceptConnect();  // the attempt's connect gets through now, if it is still under way
      if (client.socket.state() == ui::Socket::StateConnected) client.socket.arrive(roomListPacket("Lobby (1)/"));
    });
    const qsizetype from = client.mark();
    client.toolkit.sinks().login->loginClicked();

    const QStringList calls = client.callsSince(from);
    const qsizetype pause = calls.indexOf("Pause=1000");
    ASSERT_GE(pause, 0);
    EXPECT_TRUE(calls.first(pause).contains("Ws.Close")) << "the attempt is dropped before the pause";
    EXPECT_EQ(client.socket.sent(), QStringList()) << "nothing went out during the pause";
    EXPECT_EQ(client.lines(client.chat().transcript).filter("Connected again"), QStringList());
    client.socket.acceptConnect();
    EXPECT_EQ(client.socket.sent(), QStringList{MakeLoginPacket("you")});
  }
}

// A Login of the user's own starts a new connection: the room window still
// shows the room, but the server has the user in it only until the pause
// ends and the old connection closes.
TEST_F(ClientTest, ARoomMessageAfterTheUsersOwnLoginConnectsAgainIsWrittenAsNotSent) {
  join("Lobby");
  toolkit.duringNextPump([&] { typeAndPressEnter("during the pause"); });
  toolkit.sinks().login->loginClicked();
  EXPECT_TRUE(socket.sent().contains(MakeRoomMessagePacket("me", "during the pause", "Lobby")));
  socket.acceptConnect();
  socket.arrive(roomListPacket("Lobby (1)/"));
  socket.clearSent();
  typeAndPressEnter("after");
  EXPECT_EQ(socket.sent(), QStringList());
  EXPECT_TRUE(transcript().endsWith("me: after\r\n" + notices::MessageNotSent + "\r\n"));
}

}  // namespace
}  // namespace yarnek::test

namespace yarnek::test {
namespace {

// Logged in over TLS to a server the authorities vouched for, then lost.
struct SecureClientLost {
  SecureClientLost() {
    toolkit.userDataDir = folder.path();
    client.start();
    toolkit.login().nick.type(QStringLiteral("me"));
    toolkit.login().server.type(QStringLiteral("tls://chat.example.org"));
    toolkit.sinks().login->loginClicked();
    socket.presentCertificate(certificate("A", true));
    socket.arrive(roomListPacket(QStringLiteral("Lobby (1)/")));
    toolkit.login().hide();  // the user went on to another window
    socket.dropConnection();
    socket.clearSent();
  }

  static ui::ServerCertificate certificate(const char* key, bool vouchedFor) {
    ui::ServerCertificate shown;
    shown.host = QStringLiteral("chat.example.org");
    shown.publicKeyDigest = QByteArray(32, key[0]);
    shown.fingerprint = QString::fromLatin1(key);
    shown.vouchedFor = vouchedFor;
    return shown;
  }

  QTemporaryDir folder;
  fake::FakeToolkit toolkit;
  fake::FakeSocket socket{toolkit.log};
  ChatClient client{toolkit, socket, ClientSettings{.defaultServer = QStringLiteral("127.0.0.1"), .chance = [] { return 0.5; }}};
};

// What the server shows on coming back, and what the user is then told:
// never over what they are typing, only once they come to the login window.
TEST(ReconnectingSecurely, ACertificateQuestionOrRefusalWaitsUntilTheUserComesToTheLoginWindow) {
  const struct {
    const char* name;
    bool pinnedBefore;
    bool vouchedFor;
    const char* told;  // the call the user's coming to the login window makes
  } cases[] = {
      {"a certificate no longer vouched for", false, false, "CertificateDialog="},
      {"a pinned server's changed key", true, true, "MsgBox="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SecureClientLost lost;
    if (c.pinnedBefore) {
      ASSERT_TRUE(KnownServers(KnownServers::filePath(lost.folder.path()))
                      .remember({QStringLiteral("chat.example.org"), QByteArray(32, 'Z')}));
    }
    lost.toolkit.advanceClock(31s);
    ASSERT_EQ(lost.toolkit.log.matching(QStringLiteral("Ws.Connect")).back(),
              QStringLiteral("Ws.ConnectSecurely=chat.example.org:5106"));
    lost.socket.presentCertificate(SecureClientLost::certificate("B", c.vouchedFor));
    EXPECT_EQ(lost.toolkit.log.matching(QString::fromLatin1(c.told)), QStringList()) << "nothing pops up by itself";
    EXPECT_TRUE(lost.toolkit.login().isVisible()) << "the login window is there to come to";
    EXPECT_FALSE(lost.toolkit.login().isActive());
    EXPECT_EQ(lost.socket.sent(), QStringList());

    lost.toolkit.certificateAnswers = {true};
    lost.toolkit.userActivates(lost.toolkit.login());
    EXPECT_EQ(lost.toolkit.log.matching(QString::fromLatin1(c.told)).size(), 1);
    EXPECT_EQ(lost.socket.sent().size(), c.pinnedBefore ? 0 : 1) << "the Login goes out only once trusted";
    lost.toolkit.userActivates(lost.toolkit.login());
    EXPECT_EQ(lost.toolkit.log.matching(QString::fromLatin1(c.told)).size(), 1) << "told once";
  }
}

TEST(ReconnectingSecurely, AChangedKeyRefusesEveryAttemptButIsToldOnceUntilTheUsersNextLogin) {
  SecureClientLost lost;
  ASSERT_TRUE(KnownServers(KnownServers::filePath(lost.folder.path()))
                  .remember({QStringLiteral("chat.example.org"), QByteArray(32, 'Z')}));
  lost.toolkit.userActivates(lost.toolkit.login());  // the user is there: told at once
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    lost.toolkit.advanceClock(31s);
    lost.socket.presentCertificate(SecureClientLost::certificate("B", true));
    EXPECT_EQ(lost.toolkit.login().status.panelText(1), QStringLiteral("Connection Error"));
  }
  EXPECT_EQ(lost.toolkit.log.matching(QStringLiteral("MsgBox=")).size(), 1);
  EXPECT_EQ(lost.socket.sent(), QStringList());

  lost.toolkit.sinks().login->loginClicked();
  lost.socket.presentCertificate(SecureClientLost::certificate("B", true));
  EXPECT_EQ(lost.toolkit.log.matching(QStringLiteral("MsgBox=")).size(), 2) << "the user's own Login is answered";
}

}  // namespace
}  // namespace yarnek::test
