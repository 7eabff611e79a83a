// What the server sends whom: room lists, user lists, room traffic and
// private traffic, read back through the client's own dispatcher.

#include "server_fixture.h"

#include "protocol/packets.h"

namespace yarnek::test {
namespace {

TEST_F(ServerTest, LoginGetsTheRoomsWithTheirUserCounts) {
  ChatTestClient& alice = loggedIn(QStringLiteral("alice"));
  EXPECT_EQ(alice.events(), QStringList{QStringLiteral("RoomList Lobby (0)/Games (0)/")});

  // Alice's join has to succeed before bob logs in, since his list is expected to count her
  // already: Lobby goes from (0) to (1).
  ASSERT_TRUE(alice.join(QStringLiteral("Lobby")));
  ChatTestClient& bob = loggedIn(QStringLiteral("bob"));
  EXPECT_EQ(bob.events(), QStringList{QStringLiteral("RoomList Lobby (1)/Games (0)/")});
}

TEST_F(ServerTest, CreatedRoomIsListedAndJoinable) {
  ChatTestClient& alice = loggedIn(QStringLiteral("alice"));
  alice.take();
  alice.createRoom(QStringLiteral("Den"));
  EXPECT_TRUE(alice.waitFor(QStringLiteral("RoomList Lobby (0)/Games (0)/Den (0)/")));

  // Names a client could not join back, and a name already taken, leave the
  // list as it was.
  for (const QString& refused : {QString(), QStringLiteral("a/b"), QStringLiteral("x (y"), QString(257, u'r'),
                                  QStringLiteral("Den")}) {
    // The list expected below equals the one already received, so without emptying the events
    // first the wait could be met by the old list and prove nothing.
    alice.take();
    alice.createRoom(refused);
    EXPECT_EQ(alice.waitForKind(QStringLiteral("RoomList")), QStringLiteral("RoomList Lobby (0)/Games (0)/Den (0)/"))
        << refused.toStdString();
  }

  // Joining the room she created moves its count from 0 to 1, which bob's list then shows.
  ASSERT_TRUE(alice.join(QStringLiteral("Den")));
  EXPECT_EQ(alice.events(), QStringList{QStringLiteral("UserList alice/")});
  ChatTestClient& bob = loggedIn(QStringLiteral("bob"));
  EXPECT_EQ(bob.events(), QStringList{QStringLiteral("RoomList Lobby (0)/Games (0)/Den (1)/")});
}

TEST_F(ServerTest, RoomTrafficReachesTheOthersInTheRoomOnly) {
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
  ChatTestClient& carol = inRoom(QStringLiteral("carol"), QStringLiteral("Games"));
  ChatTestClient& bob = inRoom(QStringLiteral("bob"), QStringLiteral("Lobby"));
  EXPECT_EQ(bob.events(), QStringList{QStringLiteral("UserList alice/bob/")});
  EXPECT_TRUE(alice.waitFor(QStringLiteral("UserJoined bob|Lobby")));
  alice.take();
  bob.take();
  carol.take();

  bob.say(QStringLiteral("hi all"), QStringLiteral("Lobby"));
  // A message naming a room its sender is not in goes nowhere.
  bob.say(QStringLiteral("psst"), QStringLiteral("Games"));
  // Nor can a sender speak under another name.
  bob.send(MakeRoomMessagePacket(QStringLiteral("carol"), QStringLiteral("it's me"), QStringLiteral("Lobby")));
  EXPECT_EQ(takeUpToMarkerFrom(bob, alice), (QStringList{QStringLiteral("RoomMessage bob|hi all|Lobby"),
                                                         QStringLiteral("RoomMessage bob|it's me|Lobby")}));
  EXPECT_EQ(takeUpToOwnMarker(bob), QStringList{});
  EXPECT_EQ(takeUpToMarkerFrom(bob, carol), QStringList{});

  alice.leave(QStringLiteral("Lobby"));
  EXPECT_TRUE(bob.waitFor(QStringLiteral("LeaveRoom alice|Lobby")));
  bob.say(QStringLiteral("anyone?"), QStringLiteral("Lobby"));
  EXPECT_EQ(takeUpToMarkerFrom(bob, alice), QStringList{});
}

TEST_F(ServerTest, JoiningAnotherRoomLeavesTheFirst) {
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
  ChatTestClient& bob = inRoom(QStringLiteral("bob"), QStringLiteral("Lobby"));
  ChatTestClient& carol = inRoom(QStringLiteral("carol"), QStringLiteral("Games"));
  alice.take();
  carol.take();

  // Bob sends no leave for Lobby; the join alone has to produce the LeaveRoom there and the
  // UserJoined in Games.
  ASSERT_TRUE(bob.join(QStringLiteral("Games")));
  EXPECT_EQ(bob.events(), QStringList{QStringLiteral("UserList carol/bob/")});
  EXPECT_TRUE(alice.waitFor(QStringLiteral("LeaveRoom bob|Lobby")));
  EXPECT_TRUE(carol.waitFor(QStringLiteral("UserJoined bob|Games")));

  // Changing rooms the client's way: leave, then log in again for the list.
  bob.leave(QStringLiteral("Games"));
  // The login follows the leave on the same connection, so its list already leaves bob out: Games
  // (1) is carol alone.
  ASSERT_TRUE(bob.login(QStringLiteral("bob")));
  EXPECT_EQ(bob.events(), QStringList{QStringLiteral("RoomList Lobby (1)/Games (1)/")});
  EXPECT_TRUE(carol.waitFor(QStringLiteral("LeaveRoom bob|Games")));
}

TEST_F(ServerTest, PrivateTrafficGoesToTheRecipientMatchedByLowerCasedNickname) {
  ChatTestClient& alice = loggedIn(QStringLiteral("Alice"));
  ChatTestClient& bob = loggedIn(QStringLiteral("BoB"));
  ChatTestClient& carol = loggedIn(QStringLiteral("carol"));
  alice.take();
  bob.take();
  carol.take();

  alice.typing(QStringLiteral("bob"));
  alice.privateMessage(QStringLiteral("bob"), QStringLiteral("psst, BoB"));
  alice.send(MakePrivateMessagePacket(QStringLiteral("Alice"), QStringLiteral("BOB"), QStringLiteral("again")));
  ASSERT_TRUE(bob.waitFor(QStringLiteral("PrivateMessage Alice|again")));
  EXPECT_EQ(bob.take(), (QStringList{QStringLiteral("TypingNotice Alice"), QStringLiteral("PrivateMessage Alice|psst, BoB"),
                                     QStringLiteral("PrivateMessage Alice|again")}));

  // To nobody of that name, or under another name: the sender's own name goes out.
  alice.privateMessage(QStringLiteral("dave"), QStringLiteral("hello?"));
  carol.send(MakePrivateMessagePacket(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("forged")));
  ASSERT_TRUE(bob.waitFor(QStringLiteral("PrivateMessage carol|forged")));
  EXPECT_EQ(takeUpToMarkerFrom(carol, alice), QStringList{});
  EXPECT_EQ(takeUpToOwnMarker(alice), QStringList{});
  EXPECT_EQ(takeUpToOwnMarker(carol), QStringList{});
}

TEST_F(ServerTest, NothingIsRoutedBeforeLogin) {
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
  alice.take();
  ChatTestClient& stranger = connectClient();
  stranger.send(MakeJoinRoomPacket(QStringLiteral("Lobby"), QStringLiteral("x")));
  stranger.send(MakeRoomMessagePacket(QStringLiteral("x"), QStringLiteral("boo"), QStringLiteral("Lobby")));
  stranger.send(MakePrivateMessagePacket(QStringLiteral("x"), QStringLiteral("alice"), QStringLiteral("boo")));
  // A nickname too long to pass on is no login either.
  stranger.send(MakeLoginPacket(QString(257, u'n')));
  stranger.send(MakeJoinRoomPacket(QStringLiteral("Lobby"), QStringLiteral("x")));
  // The refused login closes the connection after all before it was handled:
  // what the stranger was sent is in before the close, and alice's own marker
  // comes after whatever it sent her.
  EXPECT_TRUE(stranger.waitForDisconnect());
  EXPECT_EQ(stranger.take(), QStringList{});
  EXPECT_EQ(takeUpToOwnMarker(alice), QStringList{});
}

TEST_F(ServerTest, ClientThatGoesAwayLeavesItsRoom) {
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
  ChatTestClient& bob = inRoom(QStringLiteral("bob"), QStringLiteral("Lobby"));
  alice.disconnect();
  EXPECT_TRUE(bob.waitFor(QStringLiteral("LeaveRoom alice|Lobby")));
  // Carol logs in after the session count has dropped to bob alone, so her Lobby (1) is counted
  // with alice gone.
  ASSERT_TRUE(waitUntil([this] { return server_->sessionCount() == 1; }));

  ChatTestClient& carol = loggedIn(QStringLiteral("carol"));
  EXPECT_EQ(carol.events(), QStringList{QStringLiteral("RoomList Lobby (1)/Games (0)/")});
  // Bob and carol are still connected, so exactly one such line is expected, for alice.
  EXPECT_TRUE(log_.filter(QStringLiteral("closed: disconnected")).size() == 1) << log_.join(u'\n').toStdString();
}

}  // namespace
}  // namespace yarnek::test
