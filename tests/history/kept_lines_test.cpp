// Every line a room window or a conversation window shows is kept, with
// whose it is, what kind, when it was shown and the text exactly as shown:
// the whole client on the recording fakes, keeping into a real store on a
// file in a temporary folder.

#include "chat/notices.h"
#include "client_fixture.h"
#include "history_fixture.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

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

// Cy's line comes last, so once it is in the file, whatever came before it is too.
TEST_F(KeptLines, NothingAnIgnoredNicknameWritesIsKept) {
  join("Lobby");
  toolkit.sinks().ignoring->ignoreChosen(QStringLiteral("Ann"), true);
  socket.arrive(roomMessagePacket("Ann", "hello", "Lobby"));
  socket.arrive(privateMessagePacket("ann", "me", "psst"));
  socket.arrive(roomMessagePacket("Cy", "after", "Lobby"));

  ASSERT_TRUE(stored(2));
  EXPECT_EQ(seen(everyLine(lobby, 100)), QList<Seen>({{LineKind::Notice, "", false, notices::ignoring("Ann")},
                                                      {LineKind::Message, "Cy", false, "Cy: after"}}));
  EXPECT_EQ(seen(everyLine(history::Conversation::peer(server, QStringLiteral("ann")), 100)), QList<Seen>());
}

QStringList texts(const std::vector<ui::EarlierLine>& page) {
  QStringList out;
  for (const ui::EarlierLine& line : page) out.append(line.text);
  return out;
}

// The window opens empty, as ever; what was said before it opened is offered
// above, a page at a time, and what it showed since is not offered again.
TEST_F(KeptLines, ARoomOpenedAgainOffersWhatWasSaidBeforeAPageAtATime) {
  join("Lobby");
  for (int i = 0; i < 450; ++i) socket.arrive(roomMessagePacket("Ann", QStringLiteral("before %1").arg(i), "Lobby"));
  ASSERT_TRUE(stored(450));
  toolkit.sinks().chat->logoutClicked();
  toolkit.wallClock += std::chrono::seconds(1);

  toolkit.sinks().login->loginClicked();
  socket.acceptConnect();
  join("Lobby");
  fake::FakeEarlierTranscript& earlier = chat().earlier;
  ASSERT_TRUE(waitUntil([&] { return earlier.available; }));
  EXPECT_FALSE(transcript().contains("before")) << "the window opens as it always did";
  socket.arrive(roomMessagePacket("Ann", "after", "Lobby"));
  ASSERT_TRUE(stored(451));

  QStringList shown;
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    earlier.userAsks();
    ASSERT_TRUE(waitUntil([&] { return earlier.pages.size() == size_t(page + 1); }));
    shown = texts(earlier.pages.back()) + shown;
    EXPECT_EQ(earlier.available, page < 2);
  }
  QStringList expected;
  for (int i = 0; i < 450; ++i) expected.append(QStringLiteral("Ann: before %1").arg(i));
  EXPECT_EQ(shown, expected);
  const ui::EarlierLine& first = earlier.pages.back().front();
  ASSERT_EQ(first.looks.size(), 2u);
  EXPECT_TRUE(first.looks[0].bold);
  EXPECT_EQ(first.looks[0].colour, ui::Blue);
  EXPECT_EQ(first.looks[1].from, 5);  // after "Ann: "
  EXPECT_EQ(first.looks[1].colour, ui::Black);
}

TEST_F(KeptLines, AConversationOpenedAgainOffersWhatWasSaidWithThePeerAndNothingElse) {
  join("Lobby");
  socket.arrive(privateMessagePacket("Bob", "me", "first time"));
  socket.arrive(roomMessagePacket("Ann", "in the room", "Lobby"));
  ASSERT_TRUE(stored(2));
  toolkit.userClosesMessageWindow(*toolkit.messageWindows().front());
  toolkit.wallClock += std::chrono::seconds(1);

  socket.arrive(privateMessagePacket("bob", "me", "again"));
  fake::FakeMessageView& conversation = *toolkit.messageWindows().front();
  ASSERT_TRUE(waitUntil([&] { return conversation.earlier.available; }));
  conversation.earlier.userAsks();
  ASSERT_TRUE(waitUntil([&] { return !conversation.earlier.pages.empty(); }));
  EXPECT_EQ(texts(conversation.earlier.pages.front()), QStringList{"Bob: first time"});
  EXPECT_FALSE(conversation.earlier.available);
}

// Nothing kept before: nothing is offered, and the transcript is as ever.
TEST_F(KeptLines, AConversationWithNothingKeptOffersNothing) {
  join("Lobby");
  socket.arrive(roomMessagePacket("Ann", "marker", "Lobby"));
  ASSERT_TRUE(waitUntil([&] { return chat().earlier.told > 0; })) << "the store answers";
  EXPECT_FALSE(chat().earlier.available);
  socket.arrive(privateMessagePacket("Cy", "me", "hello"));
  fake::FakeEarlierTranscript& earlier = toolkit.messageWindows().front()->earlier;
  ASSERT_TRUE(waitUntil([&] { return earlier.told > 0; }));
  EXPECT_FALSE(earlier.available);
}

// A file a newer version wrote is read, never written: the user is told so,
// once, in the window they are in, or with none open, in a message box.
class HistoryTold : public HistoryFixture, protected LoggedInClient {
 protected:
  void openANewerVersionsFile() {
    open();
    close();
    ASSERT_EQ(connect().exec("PRAGMA user_version = 99"), SQLITE_OK);
    client.keepHistoryIn(&open());
  }
  ~HistoryTold() override { client.keepHistoryIn(nullptr); }
  QStringList messageBoxes() const { return toolkit.log.matching("MsgBox="); }
};

TEST_F(HistoryTold, AFaultIsToldOnceInTheWindowTheUserIsIn) {
  join("Lobby");
  openANewerVersionsFile();
  const QString told = notices::historyCondition(history::HistoryCondition::NewerVersion);
  ASSERT_TRUE(waitUntil([&] { return transcript().contains(told); }));
  socket.arrive(roomMessagePacket("Ann", "later", "Lobby"));  // a marker: nothing more was told before it
  EXPECT_TRUE(transcript().endsWith(told + "\r\n" + "Ann: later\r\n"));
  EXPECT_EQ(transcript().count(told), 1);
  EXPECT_EQ(messageBoxes(), QStringList());
}

TEST_F(HistoryTold, AFaultWithNoWindowOpenIsToldInAMessageBox) {
  openANewerVersionsFile();
  ASSERT_TRUE(waitUntil([&] { return !messageBoxes().isEmpty(); }));
  EXPECT_EQ(messageBoxes().size(), 1);
  EXPECT_TRUE(messageBoxes().front().contains("newer version of Yarnek Chat")) << messageBoxes().front().toStdString();
}

}  // namespace
}  // namespace yarnek::test
