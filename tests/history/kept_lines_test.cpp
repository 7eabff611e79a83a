// Every line a room window or a conversation window shows is kept, with
// whose it is, what kind, when it was shown and the text exactly as shown:
// the whole client on the recording fakes, keeping into a real store on a
// file in a temporary folder.

#include "chat/notices.h"
#include "client_fixture.h"
#include "history_fixture.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <tuple>

namespace yarnek::test {
namespace {

using history::LineKind;

// What a test compares of a kept line; the id and the time are the store's and the clock's.
using Seen = std::tuple<LineKind, QString, bool, QString>;

QList<Seen> seen(const QList<history::KeptLine>& lines) {
  QList<Seen> out;
  for (const history::KeptLine& line : lines) out.append({line.kind, line.nickname, line.own, line.text});
  return out;
}

class KeptLines : public HistoryFixture, protected LoggedInClient {
 protected:
  KeptLines() { client.keepHistoryIn(&open()); }
  ~KeptLines() override { client.keepHistoryIn(nullptr); }

  // The server the Login went to is the login window's design text.
  const QString server = QStringLiteral("Enter Server IP here");
  const history::Conversation lobby = history::Conversation::room(server, QStringLiteral("Lobby"));
  const history::Conversation bob = history::Conversation::peer(server, QStringLiteral("Bob"));

  bool stored(std::int64_t count) {
    return waitUntil([&] { return storedLines() == count; });
  }
};

TEST_F(KeptLines, EveryLineTheWindowsShowIsKeptInItsConversation) {
  toolkit.wallClock = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798000000123));
  join("Lobby");  // the banner is the window's opening, not a line of the room
  socket.arrive(roomMessagePacket("Ann", "hello", "Lobby"));
  socket.arrive(userJoinedPacket("Cy", "Lobby"));
  typeAndPressEnter("hi all");
  socket.arrive(leaveRoomPacket("Cy", "Lobby"));
  socket.arrive(privateMessagePacket("Bob", "me", "psst"));
  fake::FakeMessageView& conversation = *toolkit.messageWindows().front();
  conversation.compose.type("yes?");
  conversation.events.sendClicked();
  socket.dropConnection();
  typeAndPressEnter("anyone?");  // not sent: the note is kept too

  ASSERT_TRUE(stored(10));
  EXPECT_EQ(seen(everyLine(lobby, 100)),
            QList<Seen>({{LineKind::Message, "Ann", false, "Ann: hello"},
                         {LineKind::Join, "Cy", false, "Cy has joined the room"},
                         {LineKind::Message, "me", true, "me: hi all"},
                         {LineKind::Leave, "Cy", false, "Cy has left the room"},
                         {LineKind::Notice, "", false, notices::ConnectionLostReconnecting},
                         {LineKind::Message, "me", true, "me: anyone?"},
                         {LineKind::Notice, "", false, notices::MessageNotSent}}));
  const QList<history::KeptLine> private_ = everyLine(bob, 100);
  EXPECT_EQ(seen(private_), QList<Seen>({{LineKind::Message, "Bob", false, "Bob: psst"},
                                         {LineKind::Message, "me", true, "me: yes?"},
                                         {LineKind::Notice, "", false, notices::ConnectionLostReconnecting}}));
  ASSERT_FALSE(private_.isEmpty());
  EXPECT_EQ(private_.front().shownAt, 1798000000123);
  EXPECT_EQ(private_.front().conversation, bob) << "kept under the peer, whatever the case of the nickname";
}

// A room is the server's: the same name on another server is another room.
// The room window hidden after leaving still takes the old room's packets,
// but nobody sees them there, so they are not kept.
TEST_F(KeptLines, OnlyWhatAShownWindowShowsIsKeptAndUnderTheServerOfItsLogin) {
  join("Lobby");
  socket.arrive(roomMessagePacket("Ann", "one", "Lobby"));
  toolkit.sinks().chat->logoutClicked();
  socket.arrive(roomMessagePacket("Ann", "after leaving", "Lobby"));

  toolkit.login().server.type(QStringLiteral("other.example"));
  toolkit.sinks().login->loginClicked();
  socket.acceptConnect();
  join("Lobby");
  socket.arrive(roomMessagePacket("Ann", "two", "Lobby"));

  ASSERT_TRUE(stored(2));
  EXPECT_EQ(seen(everyLine(lobby, 100)), QList<Seen>({{LineKind::Message, "Ann", false, "Ann: one"}}));
  EXPECT_EQ(seen(everyLine(history::Conversation::room("other.example", "Lobby"), 100)),
            QList<Seen>({{LineKind::Message, "Ann", false, "Ann: two"}}));
}

}  // namespace
}  // namespace yarnek::test
