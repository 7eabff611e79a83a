// Which rooms exist: the server's own rooms stay, users' rooms go when the
// last person leaves them, a created room nobody joined goes with its
// creator or its creator's next room, names that look the same name one
// room of one spelling, and a room the server cannot make or a spelling it
// does not have is answered with the room list.

#include "server_fixture.h"

#include "protocol/packets.h"

namespace yarnek::test {
namespace {

// The room list a newcomer gets.
QString roomsSeenBy(ChatTestClient& newcomer) {
  return newcomer.waitForKind(QStringLiteral("RoomList"));
}

class RoomsTest : public ServerTest {
 protected:
  // What a fresh client sees, under a fresh nickname.
  QString roomList() {
    ChatTestClient& newcomer = loggedIn(QStringLiteral("look%1").arg(++lookers_));
    const QString rooms = roomsSeenBy(newcomer);
    newcomer.disconnect();
    return rooms;
  }
  int lookers_ = 0;
};

TEST_F(RoomsTest, UserRoomGoesWhenTheLastPersonLeavesAndServerRoomsStay) {
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Den"));  // made by the join
  ChatTestClient& bob = inRoom(QStringLiteral("bob"), QStringLiteral("Den"));
  ChatTestClient& carol = inRoom(QStringLiteral("carol"), QStringLiteral("Attic"));
  ChatTestClient& dave = inRoom(QStringLiteral("dave"), QStringLiteral("Lobby"));
  EXPECT_EQ(roomList(), QStringLiteral("RoomList Lobby (1)/Games (0)/Den (2)/Attic (1)/"));

  alice.leave(QStringLiteral("Den"));
  ASSERT_TRUE(bob.waitFor(QStringLiteral("LeaveRoom alice|Den")));
  EXPECT_EQ(roomList(), QStringLiteral("RoomList Lobby (1)/Games (0)/Den (1)/Attic (1)/"));

  // Left by a LeaveRoom, by joining another room, or by going away: the room goes.
  bob.leave(QStringLiteral("Den"));
  ASSERT_TRUE(bob.login(QStringLiteral("bob")));  // its answer: the leave is done
  ASSERT_TRUE(carol.join(QStringLiteral("Games")));
  dave.disconnect();
  ASSERT_TRUE(waitUntil([this] { return server_->sessionCount() == 3; }));
  EXPECT_EQ(roomList(), QStringLiteral("RoomList Lobby (0)/Games (1)/"));

  // A gone room can be made again, and takes its place at the end.
  ASSERT_TRUE(alice.join(QStringLiteral("Den")));
  EXPECT_EQ(alice.events(), QStringList{QStringLiteral("UserList alice/")});
  EXPECT_EQ(roomList(), QStringLiteral("RoomList Lobby (0)/Games (1)/Den (1)/"));
}

TEST_F(RoomsTest, RejoiningAUserRoomAloneKeepsItInItsPlace) {
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Den"));
  ChatTestClient& bob = inRoom(QStringLiteral("bob"), QStringLiteral("Attic"));
  ASSERT_TRUE(alice.join(QStringLiteral("Den")));
  EXPECT_EQ(alice.events(), QStringList{QStringLiteral("UserList alice/")});
  EXPECT_EQ(roomList(), QStringLiteral("RoomList Lobby (0)/Games (0)/Den (1)/Attic (1)/"));
  ASSERT_TRUE(bob.join(QStringLiteral("Den")));
  ASSERT_TRUE(bob.join(QStringLiteral("Den")));  // the others see a leave and a join
  EXPECT_EQ(bob.events(), QStringList{QStringLiteral("UserList alice/bob/")});
  ASSERT_TRUE(alice.waitFor(QStringLiteral("LeaveRoom bob|Den")));
  EXPECT_EQ(alice.count(QStringLiteral("UserJoined bob|Den")), 2);
  EXPECT_EQ(roomList(), QStringLiteral("RoomList Lobby (0)/Games (0)/Den (2)/"));
}

TEST_F(RoomsTest, CreatedRoomNobodyJoinedIsHeldByItsCreatorAlone) {
  ChatTestClient& alice = loggedIn(QStringLiteral("alice"));
  ChatTestClient& bob = loggedIn(QStringLiteral("bob"));
  alice.take();
  alice.createRoom(QStringLiteral("Den"));
  ASSERT_TRUE(alice.waitFor(QStringLiteral("RoomList Lobby (0)/Games (0)/Den (0)/")));

  // Her next room takes its place.
  alice.take();
  alice.createRoom(QStringLiteral("Attic"));
  ASSERT_TRUE(alice.waitFor(QStringLiteral("RoomList Lobby (0)/Games (0)/Attic (0)/")));

  // A room someone joined is an ordinary room: her next one leaves it be,
  // until its last member leaves.
  ASSERT_TRUE(bob.join(QStringLiteral("Attic")));
  alice.take();
  alice.createRoom(QStringLiteral("Nook"));
  ASSERT_TRUE(alice.waitFor(QStringLiteral("RoomList Lobby (0)/Games (0)/Attic (1)/Nook (0)/")));
  bob.leave(QStringLiteral("Attic"));
  ASSERT_TRUE(bob.login(QStringLiteral("bob")));
  EXPECT_EQ(bob.events(), QStringList{QStringLiteral("RoomList Lobby (0)/Games (0)/Nook (0)/")});

  // A room that exists already is not hers to hold: "Nook" stays held.
  bob.take();
  bob.createRoom(QStringLiteral("Nook"));
  EXPECT_EQ(bob.waitForKind(QStringLiteral("RoomList")), QStringLiteral("RoomList Lobby (0)/Games (0)/Nook (0)/"));

  // Her held room goes with her.
  alice.disconnect();
  ASSERT_TRUE(waitUntil([this] { return server_->sessionCount() == 1; }));
  EXPECT_EQ(roomList(), QStringLiteral("RoomList Lobby (0)/Games (0)/"));
}

// A room has one spelling, so every member knows it by one name and each
// packet to it is made once: another spelling of it makes nothing, joins
// nothing and says nothing there, and is answered with the room list, where
// the client finds the name to join by. A member asking for its own room so
// has left it, as after any join the server cannot grant.
TEST_F(RoomsTest, AnotherSpellingOfARoomIsAnsweredWithTheRoomList) {
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
  ChatTestClient& bob = loggedIn(QStringLiteral("bob"));
  alice.take();
  const QString rooms = QStringLiteral("RoomList Lobby (1)/Games (0)/");
  for (const QString& spelling : {QStringLiteral("lobby"), QStringLiteral("LOBBY"), QStringLiteral("Lobby "),
                                  QStringLiteral("\u00A0lobby"), QStringLiteral("Lob\u00ADby")}) {
    SCOPED_TRACE(spelling.toStdString());
    bob.take();
    bob.createRoom(spelling);
    EXPECT_EQ(bob.waitForKind(QStringLiteral("RoomList")), rooms);
    bob.take();
    bob.send(MakeJoinRoomPacket(spelling, QStringLiteral("bob")));
    EXPECT_EQ(bob.waitForKind(QStringLiteral("RoomList")), rooms);
    bob.say(QStringLiteral("anyone?"), spelling);
    EXPECT_EQ(takeUpToOwnMarker(bob), QStringList{rooms});
    EXPECT_EQ(takeUpToMarkerFrom(bob, alice), QStringList{});

    ASSERT_TRUE(bob.join(QStringLiteral("Lobby")));
    EXPECT_EQ(bob.events(), QStringList{QStringLiteral("UserList alice/bob/")});
    EXPECT_TRUE(alice.waitFor(QStringLiteral("UserJoined bob|Lobby")));
    bob.say(QStringLiteral("here"), spelling);
    bob.take();
    bob.send(MakeJoinRoomPacket(spelling, QStringLiteral("bob")));
    EXPECT_EQ(bob.waitForKind(QStringLiteral("RoomList")), rooms);
    EXPECT_EQ(takeUpToMarkerFrom(bob, alice),
              (QStringList{QStringLiteral("UserJoined bob|Lobby"), QStringLiteral("LeaveRoom bob|Lobby")}));
  }
  EXPECT_EQ(log_.filter(QStringLiteral("#2 could not join the room")).size(), 10) << log_.join(u'\n').toStdString();
  EXPECT_EQ(log_.filter(QStringLiteral("#2 could not join the room \"lobby\": the room is spelt \"Lobby\"")).size(), 2);
  EXPECT_EQ(roomList(), QStringLiteral("RoomList Lobby (1)/Games (0)/"));
}

// A thousand CreateRooms from one client once filled the server for good.
TEST_F(RoomsTest, ManyCreatedRoomsHoldOnePlace) {
  ChatTestClient& alice = loggedIn(QStringLiteral("alice"));
  for (int i = 0; i < 1500; ++i) alice.createRoom(QStringLiteral("r%1").arg(i));
  ASSERT_TRUE(alice.waitFor(QStringLiteral("RoomList Lobby (0)/Games (0)/r1499 (0)/")));
  ChatTestClient& bob = loggedIn(QStringLiteral("bob"));
  bob.take();
  bob.createRoom(QStringLiteral("Den"));
  EXPECT_TRUE(bob.waitFor(QStringLiteral("RoomList Lobby (0)/Games (0)/r1499 (0)/Den (0)/")));
}

TEST_F(RoomsTest, JoinOfANameNoRoomCanHaveIsAnsweredWithTheRoomList) {
  ChatTestClient& alice = loggedIn(QStringLiteral("alice"));
  for (const QString& name :
       {QStringLiteral("a/b"), QStringLiteral("x (y"), QStringLiteral("x\" (y"), QString(300, u'r')}) {
    alice.take();
    alice.send(MakeJoinRoomPacket(name, QStringLiteral("alice")));
    EXPECT_EQ(alice.waitForKind(QStringLiteral("RoomList")), QStringLiteral("RoomList Lobby (0)/Games (0)/"));
  }
  EXPECT_EQ(takeUpToOwnMarker(alice), QStringList{QStringLiteral("RoomList Lobby (0)/Games (0)/")});
  const QString invalid = QStringLiteral("#1 could not make the room \"a/b\": not a room name a client can join");
  EXPECT_EQ(log_.filter(invalid).size(), 1) << log_.join(u'\n').toStdString();
  const QString quoted = QStringLiteral("#1 could not make the room \"x\\\" (y\": not a room name a client can join");
  EXPECT_EQ(log_.filter(quoted).size(), 1) << log_.join(u'\n').toStdString();
  EXPECT_EQ(log_.filter(QStringLiteral("#1 could not make a room of 300 characters")).size(), 1);
}

class RoomLimitTest : public RoomsTest {
 protected:
  void SetUp() override {
    server::ServerOptions options = defaultOptions();
    options.maxRooms = 3;  // Lobby, Games and one more
    startServer(options);
  }
};

TEST_F(RoomLimitTest, RoomTheServerCannotMakeIsAnsweredWithTheRoomList) {
  ChatTestClient& alice = loggedIn(QStringLiteral("alice"));
  ChatTestClient& bob = loggedIn(QStringLiteral("bob"));
  alice.createRoom(QStringLiteral("Den"));
  ASSERT_TRUE(alice.waitFor(QStringLiteral("RoomList Lobby (0)/Games (0)/Den (0)/")));

  // CreateRoom: the list comes back without the room the client added for itself.
  bob.take();
  bob.createRoom(QStringLiteral("Attic"));
  EXPECT_EQ(bob.waitForKind(QStringLiteral("RoomList")), QStringLiteral("RoomList Lobby (0)/Games (0)/Den (0)/"));
  const QString full = QStringLiteral("#2 could not make the room \"Attic\": the server holds its limit of 3 rooms");
  EXPECT_EQ(log_.filter(full).size(), 1) << log_.join(u'\n').toStdString();

  // JoinRoom: no user list, but the room list again, to pick another room.
  bob.take();
  bob.send(MakeJoinRoomPacket(QStringLiteral("Attic"), QStringLiteral("bob")));
  EXPECT_EQ(bob.waitForKind(QStringLiteral("RoomList")), QStringLiteral("RoomList Lobby (0)/Games (0)/Den (0)/"));
  EXPECT_EQ(takeUpToOwnMarker(bob), QStringList{QStringLiteral("RoomList Lobby (0)/Games (0)/Den (0)/")});
  EXPECT_EQ(log_.filter(QStringLiteral("could not make the room \"Attic\"")).size(), 2);

  // Joins of rooms that exist go on; the held room's creator may replace it
  // at the limit; and once a room goes, a new one fits.
  ASSERT_TRUE(bob.join(QStringLiteral("Den")));
  alice.take();
  alice.createRoom(QStringLiteral("Nook"));
  EXPECT_EQ(alice.waitForKind(QStringLiteral("RoomList")), QStringLiteral("RoomList Lobby (0)/Games (0)/Den (1)/"));
  bob.leave(QStringLiteral("Den"));
  ASSERT_TRUE(bob.login(QStringLiteral("bob")));
  EXPECT_EQ(bob.events(), QStringList{QStringLiteral("RoomList Lobby (0)/Games (0)/")});
  alice.take();
  alice.createRoom(QStringLiteral("Nook"));
  EXPECT_EQ(alice.waitForKind(QStringLiteral("RoomList")), QStringLiteral("RoomList Lobby (0)/Games (0)/Nook (0)/"));
  alice.take();
  alice.createRoom(QStringLiteral("Attic"));
  EXPECT_EQ(alice.waitForKind(QStringLiteral("RoomList")), QStringLiteral("RoomList Lobby (0)/Games (0)/Attic (0)/"));
}

// A client in a room that asks for a room the server cannot make has left
// its room all the same: its window shows the new room already.
TEST_F(RoomLimitTest, JoinThatCannotBeMadeStillLeavesTheOldRoom) {
  ChatTestClient& alice = inRoom(QStringLiteral("alice"), QStringLiteral("Lobby"));
  ChatTestClient& bob = inRoom(QStringLiteral("bob"), QStringLiteral("Lobby"));
  ChatTestClient& carol = inRoom(QStringLiteral("carol"), QStringLiteral("Den"));
  bob.take();
  bob.send(MakeJoinRoomPacket(QStringLiteral("Attic"), QStringLiteral("bob")));
  EXPECT_EQ(bob.waitForKind(QStringLiteral("RoomList")), QStringLiteral("RoomList Lobby (1)/Games (0)/Den (1)/"));
  EXPECT_TRUE(alice.waitFor(QStringLiteral("LeaveRoom bob|Lobby")));

  // Leaving the last user room frees the place for the one asked for.
  carol.take();
  carol.send(MakeJoinRoomPacket(QStringLiteral("Attic"), QStringLiteral("carol")));
  EXPECT_EQ(carol.waitForKind(QStringLiteral("UserList")), QStringLiteral("UserList carol/"));
  EXPECT_EQ(roomList(), QStringLiteral("RoomList Lobby (1)/Games (0)/Attic (1)/"));
}

}  // namespace
}  // namespace yarnek::test
