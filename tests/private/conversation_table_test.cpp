// Which window a conversation lives in: one per peer, found by the lower-cased
// nickname, opened by a double-click or by a message from a new peer, and
// forgotten when the user closes it.

#include "private_fixture.h"

#include <functional>
#include <vector>

namespace yarnek::test {
namespace {

using StyledRun = fake::Run;

// What the status panel reads after a message while a test leaves the toolkit's time and date as
// the fixture has them. A test that sets timeOfDay and shortDate expects its own text.
const QString kStatusOfMessage = QStringLiteral("Last message: 12:34:56 / 15/12/2026");

using ConversationTableTest = PrivateTest;

TEST_F(ConversationTableTest, ANicknameInAnyCaseFindsTheOpenWindow) {
  table.OpenPrivateChat(QStringLiteral("Bob"));
  ASSERT_EQ(toolkit.messageWindows().size(), 1u);
  fake::FakeMessageView& bob = *toolkit.messageWindows().front();
  EXPECT_EQ(bob.caption(), "bob");
  EXPECT_TRUE(bob.isVisible());

  // Remembers how long the call log is, so that later checks see just the calls made after this
  // point. The same mark serves the Show check further down, which therefore covers the second
  // opening and the message together.
  const qsizetype mark = toolkit.log.calls().size();
  table.OpenPrivateChat(QStringLiteral("BOB"));
  EXPECT_EQ(toolkit.log.since(mark), QStringList()) << "an open conversation is neither reopened nor raised";

  table.privateMessageArrived(u"bOb", u"hi there");
  EXPECT_EQ(toolkit.messageWindows().size(), 1u);
  // A line is two runs, a bold sender and a plain text that carries the line end. The lookup
  // ignores case, but the run keeps "bOb" as it came.
  EXPECT_EQ(bob.transcript.runs(), (std::vector<StyledRun>{{"bOb: ", true, ui::Blue}, {"hi there\r\n", false, ui::Black}}))
      << "the line shows the sender as received";
  EXPECT_EQ(bob.status.panelText(1), kStatusOfMessage);
  EXPECT_FALSE(toolkit.log.since(mark).contains("frmMessage#1.Show"));

  // The notice takes the place of the last message's time in the same panel, and names the peer in
  // lower case even though "BoB" arrived.
  table.typingNoticeArrived(u"BoB");
  EXPECT_EQ(bob.status.panelText(1), "bob is typing a message...");
}

TEST_F(ConversationTableTest, AMessageFromANewPeerIsInItsWindowBeforeTheWindowShows) {
  toolkit.timeOfDay = QStringLiteral("09:05:01");
  toolkit.shortDate = QStringLiteral("2026-12-16");
  table.privateMessageArrived(u"Alice", u"hello");

  ASSERT_EQ(toolkit.messageWindows().size(), 1u);
  fake::FakeMessageView& alice = *toolkit.messageWindows().front();
  EXPECT_EQ(alice.caption(), "alice");
  EXPECT_EQ(alice.transcript.text(), "Alice: hello\r\n");
  EXPECT_EQ(alice.status.panelText(1), "Last message: 09:05:01 / 2026-12-16");
  const QStringList calls = toolkit.log.matching(QStringLiteral("frmMessage#1"));
  EXPECT_EQ(calls.filter(QStringLiteral(".Show")), QStringList{"frmMessage#1.ShowWithoutActivating"});
  EXPECT_EQ(calls.back(), "frmMessage#1.ShowWithoutActivating") << calls.join(u'\n').toStdString();
}

// What the user types must go where they meant it: a window they open by a
// double-click takes the focus, one that a stranger's message opens does not.
TEST_F(ConversationTableTest, OnlyAWindowTheUserOpensTakesTheFocus) {
  const struct {
    const char* how;
    std::function<void(ConversationTable&)> open;
    QString shown;
  } cases[] = {
      {"by a double-click", [](ConversationTable& t) { t.OpenPrivateChat(QStringLiteral("Bob")); }, QStringLiteral("Show")},
      {"by a message", [](ConversationTable& t) { t.privateMessageArrived(u"Carol", u"hi"); },
       QStringLiteral("ShowWithoutActivating")},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const qsizetype mark = toolkit.log.calls().size();
    c.open(table);
    const QString window = QStringLiteral("frmMessage#%1.").arg(++number);
    EXPECT_EQ(toolkit.log.since(mark).filter(QStringLiteral(".Show")), QStringList{window + c.shown});
  }
}

TEST_F(ConversationTableTest, ATypingNoticeNeverOpensAWindow) {
  table.OpenPrivateChat(QStringLiteral("bob"));
  const qsizetype mark = toolkit.log.calls().size();
  table.typingNoticeArrived(u"Carol");
  EXPECT_EQ(toolkit.messageWindows().size(), 1u);
  // An empty log says more than the window count: bob's open window is not touched by Carol's
  // notice either.
  EXPECT_EQ(toolkit.log.since(mark), QStringList());
}

TEST_F(ConversationTableTest, AClosedConversationReopensInAFreshWindow) {
  const struct {
    const char* how;
    QString peer;
    std::function<void(ConversationTable&, const QString&)> reopen;
    QString transcript;
  } cases[] = {
      {"by a double-click", QStringLiteral("Dave"), [](ConversationTable& t, const QString& peer) { t.OpenPrivateChat(peer); },
       QString()},
      {"by a message", QStringLiteral("Erin"),
       [](ConversationTable& t, const QString& peer) { t.privateMessageArrived(peer, u"back again"); },
       QStringLiteral("Erin: back again\r\n")},
  };
  // Each case has a peer of its own, so the lookups by title cannot find a window left open by the
  // case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    table.privateMessageArrived(c.peer, u"first");
    fake::FakeMessageView* first = windowTitled(c.peer.toLower());
    ASSERT_NE(first, nullptr);
    // Gives the closed window a draft to lose. The fresh window must start with an empty box and a
    // disabled Send button.
    first->compose.type(QStringLiteral("unsent draft"));
    toolkit.userClosesMessageWindow(*first);

    // Asks the table for the peer without opening anything, as a typing notice never does. Were
    // the closed window still listed, the notice would go to it.
    table.typingNoticeArrived(c.peer);
    EXPECT_EQ(windowTitled(c.peer.toLower()), nullptr) << "the closed window no longer matches its peer";

    c.reopen(table, c.peer);
    fake::FakeMessageView* second = windowTitled(c.peer.toLower());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isVisible());
    // "first" must not come back: Dave's window starts empty, and Erin's holds just the message
    // that opened it.
    EXPECT_EQ(second->transcript.text(), c.transcript);
    EXPECT_EQ(second->compose.text(), QString());
    EXPECT_FALSE(second->send.isEnabled());
  }
}

TEST_F(ConversationTableTest, ConversationsAreNotLimitedInNumber) {
  constexpr int kPeers = 40;
  const auto peer = [](int i) { return QStringLiteral("Peer%1").arg(i); };
  for (int i = 0; i < kPeers; ++i) table.privateMessageArrived(peer(i), QStringLiteral("m%1").arg(i));
  ASSERT_EQ(toolkit.messageWindows().size(), std::size_t(kPeers));
  // Each window must hold its own peer's text, "Peer7: m7" in the one titled "peer7", so a mix-up
  // between windows shows as well as a missing one.
  for (int i = 0; i < kPeers; ++i) {
    fake::FakeMessageView* view = windowTitled(peer(i).toLower());
    ASSERT_NE(view, nullptr) << i;
    EXPECT_EQ(view->transcript.text(), peer(i) + QStringLiteral(": m%1\r\n").arg(i));
  }

  // One message more than there are peers still opens no window, and Peer39's line lands below the
  // "m39" already there.
  table.privateMessageArrived(peer(kPeers - 1), u"again");
  EXPECT_EQ(toolkit.messageWindows().size(), std::size_t(kPeers));
  EXPECT_TRUE(windowTitled(peer(kPeers - 1).toLower())->transcript.text().endsWith("again\r\n"));

  // Closing every window and opening as many again: reopenings count against no limit.
  for (fake::FakeMessageView* view : toolkit.messageWindows()) toolkit.userClosesMessageWindow(*view);
  // Closed windows leave this list, so the count after the loop below is of reopened windows
  // alone.
  EXPECT_TRUE(toolkit.messageWindows().empty());
  for (int i = 0; i < kPeers; ++i) table.OpenPrivateChat(peer(i));
  EXPECT_EQ(toolkit.messageWindows().size(), std::size_t(kPeers));
}

// The user is told of a private message unless they are looking at its
// window: the taskbar entry flashes and the desktop shows a notification.
// The window is neither raised nor shown again for it.
TEST_F(ConversationTableTest, AMessageTheUserIsNotLookingAtAsksForAttentionAndIsNotified) {
  table.privateMessageArrived(u"BoB", u"<b>hi</b>");
  ASSERT_EQ(toolkit.messageWindows().size(), 1u);
  fake::FakeMessageView& bob = *toolkit.messageWindows().front();
  EXPECT_EQ(bob.window.attentionRequests, 1) << "a window just opened by the message is not looked at yet";
  ASSERT_EQ(toolkit.notifications.size(), 1u);
  EXPECT_EQ(toolkit.notifications[0].conversation, &bob);
  EXPECT_EQ(toolkit.notifications[0].sender, "BoB");
  EXPECT_EQ(toolkit.notifications[0].message, "<b>hi</b>") << "plain text: the toolkit escapes it for the desktop";

  // An active window stands for the user looking at it: the message arrives, yet both counts stay
  // at 1.
  bob.window.active = true;
  table.privateMessageArrived(u"bob", u"seen");
  EXPECT_EQ(bob.window.attentionRequests, 1);
  EXPECT_EQ(toolkit.notifications.size(), 1u);

  bob.window.active = false;
  const qsizetype mark = toolkit.log.calls().size();
  table.privateMessageArrived(u"bob", u"away");
  // The typing notice comes along to show that it asks for no attention: of these two calls just
  // the message raises the counts, from 1 to 2.
  table.typingNoticeArrived(u"bob");
  EXPECT_EQ(bob.window.attentionRequests, 2);
  ASSERT_EQ(toolkit.notifications.size(), 2u);
  EXPECT_EQ(toolkit.notifications[1].message, "away");
  EXPECT_TRUE(toolkit.log.since(mark).filter(QStringLiteral(".Show")).isEmpty());
}

// The peer's client says when typing began and nothing after, so the notice
// goes by itself, and the bar shows what it did before it. Each case talks
// with a peer of its own.
TEST_F(ConversationTableTest, ATypingNoticeGoesAfterAWhileWithoutAMessageOrWithTheConnection) {
  using namespace std::chrono_literals;
  const QString stillTyping = QStringLiteral("is typing");
  const struct {
    const char* peer;
    bool messageBefore;  // the bar showed the last message's time before the notice
    std::function<void(ConversationTable&, fake::FakeToolkit&)> end;
    QString expected;  // the bar afterwards
  } cases[] = {
      {"ann", false, [](ConversationTable&, fake::FakeToolkit& tk) { tk.advanceClock(30s); }, QString()},
      {"bob", true, [](ConversationTable&, fake::FakeToolkit& tk) { tk.advanceClock(30s); }, kStatusOfMessage},
      {"cy", true, [](ConversationTable&, fake::FakeToolkit& tk) { tk.advanceClock(30s - 1ms); }, stillTyping},
      {"dee", true,  // a second notice starts the time again
       [](ConversationTable& table, fake::FakeToolkit& tk) {
         tk.advanceClock(20s);
         table.typingNoticeArrived(u"dee");
         tk.advanceClock(20s);
       },
       stillTyping},
      {"eve", true, [](ConversationTable& table, fake::FakeToolkit&) { table.connectionLost(true); },
       kStatusOfMessage},
      {"flo", false,  // the message comes, and its time stays past the notice's
       [](ConversationTable& table, fake::FakeToolkit& tk) {
         tk.timeOfDay = QStringLiteral("12:35:10");
         table.privateMessageArrived(u"flo", u"there");
         tk.advanceClock(1min);
         tk.timeOfDay = QStringLiteral("12:34:56");
       },
       QStringLiteral("Last message: 12:35:10 / 15/12/2026")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.peer);
    const QString peer = QString::fromLatin1(c.peer);
    if (c.messageBefore) table.privateMessageArrived(peer, u"hi");
    else table.OpenPrivateChat(peer);
    fake::FakeMessageView& view = *windowTitled(peer);
    table.typingNoticeArrived(peer.toUpper());
    ASSERT_EQ(view.status.panelText(1), peer + QStringLiteral(" is typing a message..."));
    c.end(table, toolkit);
    if (c.expected == stillTyping) EXPECT_EQ(view.status.panelText(1), peer + QStringLiteral(" is typing a message..."));
    else EXPECT_EQ(view.status.panelText(1), c.expected);
  }
}

TEST_F(ConversationTableTest, ATypingNoticeOutlivingItsClosedWindowTouchesNothing) {
  using namespace std::chrono_literals;
  table.OpenPrivateChat(QStringLiteral("bob"));
  table.typingNoticeArrived(u"bob");
  toolkit.userClosesMessageWindow(*toolkit.messageWindows().front());
  const qsizetype mark = toolkit.log.calls().size();
  toolkit.advanceClock(1min);
  EXPECT_EQ(toolkit.log.since(mark), QStringList());
}

}  // namespace
}  // namespace yarnek::test
