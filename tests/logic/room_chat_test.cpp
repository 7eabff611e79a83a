// The room chat window: the room packets with their room and self tests, the
// user list, sending, the About box, and the way to private conversations.

#include "client_fixture.h"

namespace yarnek::test {
namespace {

using RoomChat = ClientTest;

// The room test is exact: with "Fun -- Games" joined, "fun -- games" and "Fun" are both ignored.
// The self test ignores case, so "ME" and "Me" count as the user. Leave packets have the room test
// but no self test, which is why "mE" leaving is written.
TEST(RoomPackets, CountOnlyForTheJoinedRoomAndOthersThanTheUser) {
  const struct {
    const char* name;
    bool joined;
    QString packet;
    QString written;  // appended to the transcript
    QStringList users;
  } cases[] = {
      {"message", true, roomMessagePacket("Ann", "hi", "Fun -- Games"), "Ann: hi\r\n", {}},
      {"message, room differs in case", true, roomMessagePacket("Ann", "hi", "fun -- games"), "", {}},
      {"message, room is a prefix", true, roomMessagePacket("Ann", "hi", "Fun"), "", {}},
      {"message from me in capitals", true, roomMessagePacket("ME", "hi", "Fun -- Games"), "", {}},
      {"message before any join", false, roomMessagePacket("Ann", "hi", "Fun -- Games"), "", {}},
      {"join", true, userJoinedPacket("Ann", "Fun -- Games"), "Ann has joined the room\r\n", {"Ann"}},
      {"join, other room", true, userJoinedPacket("Ann", "Other"), "", {}},
      {"join of me", true, userJoinedPacket("Me", "Fun -- Games"), "", {}},
      {"leave of me: no self test", true, leaveRoomPacket("mE", "Fun -- Games"), "mE has left the room\r\n", {}},
      {"leave, other room", true, leaveRoomPacket("Ann", "Other"), "", {}},
      {"leave before any join", false, leaveRoomPacket("Ann", "Fun -- Games"), "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoggedInClient fresh;
    if (c.joined) fresh.join("Fun -- Games");
    // Read through chatWindow() because toolkit.chat() can be null before a join, and the helpers
    // used below dereference it.
    const QString before = fresh.toolkit.chatWindow().txtChat().text();
    fresh.socket.arrive(c.packet);
    EXPECT_EQ(fresh.transcript().sliced(before.size()), c.written);
    EXPECT_EQ(fresh.chat().users.nodes(), c.users);
  }
}

TEST_F(RoomChat, AnotherUsersLineKeepsTheSenderAsReceivedInBlue) {
  join("Lobby");
  socket.arrive(roomMessagePacket("AnN", "<i>x</i>", "Lobby"));
  // The banner written by the join comes earlier in the transcript, so just the last two runs
  // belong to this message: the bold blue name and the plain black text, its tags shown as
  // received.
  const std::vector<fake::Run> tail(chat().transcript.runs().end() - 2, chat().transcript.runs().end());
  EXPECT_EQ(tail, (std::vector<fake::Run>{{"AnN: ", true, ui::Blue}, {"<i>x</i>\r\n", false, ui::Black}}));
}

TEST_F(RoomChat, UserListsAddWithoutTestsOrClearing) {
  socket.arrive(userListPacket("early/"));
  join("Lobby");
  EXPECT_TRUE(chat().users.nodes().isEmpty()) << "the join empties the list";
  // No slash follows "Bob", so it is dropped, while "me" is listed like anyone else. The next
  // packet adds a second "Ann" and the empty one adds nothing, which gives Ann, me, Ann.
  socket.arrive(userListPacket("Ann/me/Bob"));
  socket.arrive(userListPacket("Ann/"));
  socket.arrive(userListPacket(""));
  EXPECT_EQ(chat().users.nodes(), (QStringList{"Ann", "me", "Ann"}));
}

TEST_F(RoomChat, LeavingRemovesOnlyTheFirstMatchAfterLowerCasing) {
  const struct {
    QStringList listed;
    QString leaving;
    QStringList left;
  } cases[] = {
      {{"ann", "Bob", "ann"}, "ann", {"Bob", "ann"}},
      {{"ann", "Bob"}, "BOB", {"ann"}},
      {{"ann"}, "zed", {"ann"}},
      {{"ann "}, "ann", {"ann "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaving.toStdString());
    // Joining again empties the user list, so names left by the case before do not mix with this
    // one's.
    join("Lobby");
    socket.arrive(userListPacket(c.listed.join(u'/') + u'/'));
    socket.arrive(leaveRoomPacket(c.leaving, "Lobby"));
    // Both names are lower-cased and then compared whole: "BOB" removes "Bob", but "ann " with its
    // blank is not "ann". With two "ann" entries the first goes and the second stays.
    EXPECT_EQ(chat().users.nodes(), c.left);
    EXPECT_TRUE(transcript().endsWith(c.leaving + " has left the room\r\n"));
  }
}

TEST_F(RoomChat, EnterSendsWithAnyModifierAndNeverBreaksTheLine) {
  join("Fun -- Games");
  for (int shift : {0, 1, 2, 3}) {
    SCOPED_TRACE(shift);
    socket.clearSent();
    const QString before = transcript();
    // The outer blanks and the line break inside the text are kept, so the transcript shows two
    // blanks after "me:", one from the prefix and one typed.
    typeAndPressEnter(" two\r\nlines ", shift);
    EXPECT_EQ(socket.sent(), QStringList{MakeRoomMessagePacket("me", " two\r\nlines ", "Fun -- Games")});
    EXPECT_EQ(transcript().sliced(before.size()), "me:  two\r\nlines \r\n");
    EXPECT_EQ(chat().compose.text(), "");
    EXPECT_FALSE(chat().send.isEnabled());
  }
}

TEST_F(RoomChat, SendIsEnabledExactlyWhileTheBoxHoldsText) {
  join("Lobby");
  chat().compose.type("a");
  EXPECT_TRUE(chat().send.isEnabled());
  chat().compose.type("");
  EXPECT_FALSE(chat().send.isEnabled());

  // With an empty box Enter is swallowed and does nothing else, nor does the
  // button; other keys reach the box.
  const qsizetype from = mark();
  int enter = ui::KeyEnter;
  // The key is passed by reference and set to 0 to swallow it; the 'A' further down comes back
  // unchanged and so reaches the box.
  toolkit.sinks().chat->sendBoxKeyDown(enter, 0);
  EXPECT_EQ(enter, 0);
  toolkit.sinks().chat->sendClicked();
  int otherKey = 'A';
  toolkit.sinks().chat->sendBoxKeyDown(otherKey, 0);
  EXPECT_EQ(otherKey, 'A');
  // The socket logs its sends here too, so an empty slice rules out a packet as well as a logged
  // window call.
  EXPECT_EQ(callsSince(from), QStringList{});
}

TEST_F(RoomChat, TheSendButtonSendsToo) {
  join("Lobby");
  chat().compose.type("hi");
  toolkit.sinks().chat->sendClicked();
  EXPECT_EQ(socket.sent().last(), MakeRoomMessagePacket("me", "hi", "Lobby"));
  EXPECT_TRUE(transcript().endsWith("me: hi\r\n"));
  // A chat line ends in two runs, name then text, so the second from the end is the name, red for
  // the user's own lines.
  EXPECT_EQ(chat().transcript.runs().at(chat().transcript.runs().size() - 2).colour, ui::Red);
}

// The compose box keeps what the user typed, for Up to bring back, whenever
// the text left it: sent, or written as not sent.
TEST(RoomSending, TheComposeBoxIsToldExactlyTheTextThatLeftIt) {
  const struct {
    const char* name;
    QString typed;
    bool connected;
    QStringList remembered;
    QString typedDuringSend = QString();  // the whole box, while the send lets events run
  } cases[] = {
      {"sent", "hi", true, {"hi"}},
      {"as typed, not as it went out", QString::fromUtf8("Łódź €5"), true, {QString::fromUtf8("Łódź €5")}},
      {"not sent: no connection", "hi", false, {"hi"}},
      {"refused: the separator stays in the box", "a" + FieldSeparator.toString() + "b", true, {}},
      {"an empty box sends nothing", "", true, {}},
      {"keys typed while it goes out begin the next message", "hi", true, {"hi"}, "hi there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoggedInClient fresh;
    fresh.join("Lobby");
    if (!c.connected) fresh.socket.failConnect();
    if (!c.typedDuringSend.isNull())
      fresh.toolkit.duringNextPump([&] { fresh.chat().compose.type(c.typedDuringSend); });
    fresh.typeAndPressEnter(c.typed);

    QStringList expected;
    // The text is remembered as typed, "Łódź €5" and not "?ód? €5", and without the keys added
    // during the send: "hi", not "hi there".
    for (const QString& text : c.remembered) expected << "frmChat.txtSend.RememberSent=" + text;
    EXPECT_EQ(fresh.toolkit.log.calls().filter("RememberSent"), expected);
  }
}

TEST_F(RoomChat, AboutBox) {
  toolkit.sinks().chat->aboutClicked();
  const QStringList shown = toolkit.log.matching("MsgBox=");
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith("MsgBox=About Yarnek Chat\r\n\r\nName: ")) << shown[0].toStdString();
  EXPECT_GT(shown[0].size(), QString("MsgBox=About Yarnek Chat\r\n\r\nName: ").size());
}

TEST_F(RoomChat, DoubleClickOnAUserOpensOnePrivateConversation) {
  join("Lobby");
  socket.arrive(userListPacket("Ann/"));
  toolkit.sinks().chat->usersDoubleClicked();
  EXPECT_TRUE(toolkit.messageWindows().empty()) << "nothing selected";

  chat().users.select(1);
  toolkit.sinks().chat->usersDoubleClicked();
  // The second double-click finds the conversation opened by the first, so the count stays at one;
  // its caption is the lower-cased name.
  toolkit.sinks().chat->usersDoubleClicked();
  ASSERT_EQ(toolkit.messageWindows().size(), 1u);
  EXPECT_EQ(toolkit.messageWindows()[0]->caption(), "ann");
}

TEST_F(RoomChat, PrivatePacketsReachTheConversations) {
  // No join or double-click came before: the first message from Bob opens his window by itself.
  socket.arrive(serverPacket({u"*\u00AE", u"832", u"91", u"81", u"Bob", u"18", u"me", u"psst"}));
  ASSERT_EQ(toolkit.messageWindows().size(), 1u);
  fake::FakeMessageView& window = *toolkit.messageWindows()[0];
  EXPECT_EQ(window.transcript.text(), "Bob: psst\r\n");
  // "BOB" has to find the window opened for "Bob"; a second window would leave this one's status
  // unchanged.
  socket.arrive(serverPacket({u"m/\u00B0", u"983", u"48", u"63", u"BOB", u"me"}));
  EXPECT_EQ(window.status.panelText(1), "bob is typing a message...");
}

}  // namespace
}  // namespace yarnek::test
