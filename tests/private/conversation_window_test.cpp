// What a conversation window sends: the message to the peer named by its
// title, one typing notice per composed message, never a separator, and an
// honest transcript when a message could not go out. Sending lets events run,
// so the window must survive being closed in the middle of its own send.

#include "private_fixture.h"

#include "chat/notices.h"

#include <functional>
#include <vector>

namespace yarnek::test {
namespace {

using StyledRun = fake::Run;

class ConversationWindowTest : public PrivateTest {
 protected:
  // A conversation the user opened from a user list that shows the peer with capitals.
  fake::FakeMessageView& openWith(const QString& peer) {
    // The table titles the window in lower case, so "Bob" is opened and "bob" is looked up.
    // Packets sent from the window are addressed to that lower-cased name.
    table.OpenPrivateChat(peer);
    fake::FakeMessageView* view = windowTitled(peer.toLower());
    EXPECT_NE(view, nullptr);
    return *view;
  }

  static void clickSend(fake::FakeMessageView& view) { view.events.sendClicked(); }

  // The calls made on `view` after the user closed it, other than the toolkit's own hiding.
  QStringList callsAfterClose(const fake::FakeMessageView& view) const {
    // The dot ends the name, so that "frmMessage#1" does not also match the calls of
    // "frmMessage#10".
    const QString prefix = view.window.name() + u'.';
    const QStringList& calls = toolkit.log.calls();
    const qsizetype closedAt = calls.indexOf(prefix + QStringLiteral("UserClose"));
    QStringList after;
    // Without a UserClose in the log closedAt is -1 and the result is empty, just as for a window
    // left alone after closing. A caller must therefore check first that the window was closed.
    for (qsizetype i = closedAt + 1; closedAt >= 0 && i < calls.size(); ++i) {
      if (calls[i].startsWith(prefix) && calls[i] != prefix + QStringLiteral("Hide")) after << calls[i];
    }
    return after;
  }
};

TEST_F(ConversationWindowTest, SendIsEnabledExactlyWhileTheComposeBoxHoldsText) {
  fake::FakeMessageView& bob = openWith(QStringLiteral("Bob"));
  const struct {
    QString typed;
    bool enabled;
  } cases[] = {{"h", true}, {"", false}, {" ", true}, {"hello", true}, {"", false}};
  // The cases run in order on one window, and type() sets the whole content of the box, so ""
  // empties it again. A single space counts as text.
  for (const auto& c : cases) {
    bob.compose.type(c.typed);
    EXPECT_EQ(bob.send.isEnabled(), c.enabled) << '"' << c.typed.toStdString() << '"';
  }
}

TEST_F(ConversationWindowTest, SendWritesTheOwnLineThenSendsToTheTitleThenClears) {
  fake::FakeMessageView& bob = openWith(QStringLiteral("Bob"));
  const struct {
    const char* how;
    int shift;  // -1: the Send button
  } ways[] = {{"Send button", -1}, {"Enter", 0}, {"Shift+Enter", 1}, {"Ctrl+Enter", 2}, {"Shift+Ctrl+Enter", 3}};
  // The shift values add up, 1 for Shift and 2 for Ctrl, and every combination sends. All five
  // rounds use the same window, so its transcript grows from round to round.
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    const QString text = QStringLiteral("hello via ") + way.how;
    bob.compose.type(text);  // sends the first message's typing notice
    socket.clearSent();
    const qsizetype mark = toolkit.log.calls().size();
    const std::size_t runsBefore = bob.transcript.runs().size();

    if (way.shift < 0) {
      clickSend(bob);
    } else {
      // Passed by reference: the handler sets it to 0 to swallow the key.
      int keyCode = ui::KeyEnter;
      bob.events.sendBoxKeyDown(keyCode, way.shift);
      EXPECT_EQ(keyCode, 0) << "Enter never reaches the box as a line break";
    }

    EXPECT_EQ(socket.sent(), QStringList{privateMessagePacket(u"me", u"bob", text)});
    // Compares just the runs this round added, as the lines of earlier rounds are still in front
    // of them.
    const std::vector<StyledRun> added(bob.transcript.runs().begin() + runsBefore, bob.transcript.runs().end());
    EXPECT_EQ(added, (std::vector<StyledRun>{{"me: ", true, ui::Red}, {text + "\r\n", false, ui::Black}}));
    EXPECT_EQ(bob.compose.text(), QString());
    EXPECT_FALSE(bob.send.isEnabled());

    const QStringList calls = toolkit.log.since(mark);
    const qsizetype ownLine = calls.indexOf("frmMessage#1.txtChat.SelText=me: ");
    const qsizetype sent = calls.indexOf(QStringLiteral("Ws.SendData=") + privateMessagePacket(u"me", u"bob", text));
    const qsizetype cleared = calls.indexOf("frmMessage#1.txtSend.Text=");
    // indexOf gives -1 for a call that was never made, and that breaks one of the three
    // comparisons, so this checks presence as well as order. The own line has to come before the
    // send because events run during it, and an answer arriving then must land below the line it
    // answers.
    EXPECT_TRUE(0 <= ownLine && ownLine < sent && sent < cleared) << calls.join(u'\n').toStdString();
  }
}

TEST_F(ConversationWindowTest, EnterInAnEmptyBoxIsSwallowedAndOtherKeysAreLeftAlone) {
  fake::FakeMessageView& bob = openWith(QStringLiteral("bob"));
  const qsizetype mark = toolkit.log.calls().size();
  int enter = ui::KeyEnter;
  bob.events.sendBoxKeyDown(enter, 0);
  // Swallowed even with nothing to send, and the empty log shows that neither Enter nor the button
  // wrote or sent anything.
  EXPECT_EQ(enter, 0);
  clickSend(bob);
  EXPECT_EQ(toolkit.log.since(mark), QStringList());

  bob.compose.type(QStringLiteral("x"));
  const qsizetype typed = toolkit.log.calls().size();
  int letter = 'A';
  bob.events.sendBoxKeyDown(letter, 0);
  // An unchanged code leaves the key to the box, which then handles it as usual.
  EXPECT_EQ(letter, 'A');
  EXPECT_EQ(toolkit.log.since(typed), QStringList());
}

// Driven by the compose box's changes, not by a timer: nothing ticks here.
TEST_F(ConversationWindowTest, OneTypingNoticePerComposedMessageAsSoonAsTypingStarts) {
  fake::FakeMessageView& bob = openWith(QStringLiteral("Bob"));
  const QString notice = typingPacket(u"me", u"bob");
  const QString message = privateMessagePacket(u"me", u"bob", u"again");
  const struct {
    const char* step;
    std::function<void()> act;
    QStringList sent;  // all packets so far
  } steps[] = {
      {"the window is opened", [] {}, {}},
      {"the first key", [&] { bob.compose.type(QStringLiteral("h")); }, {notice}},
      {"more keys", [&] { bob.compose.type(QStringLiteral("hi")); }, {notice}},
      {"the box emptied by hand", [&] { bob.compose.type(QString()); }, {notice}},
      {"typing again", [&] { bob.compose.type(QStringLiteral("again")); }, {notice}},
      {"the message sent (which empties the box)", [&] { clickSend(bob); }, {notice, message}},
      {"the next message begun", [&] { bob.compose.type(QStringLiteral("n")); }, {notice, message, notice}},
  };
  // The packets are never cleared between steps, so each list repeats what went before. Emptying
  // the box by hand does not earn a second notice; a sent message does. The program's own clearing
  // of the box after a send must not count as typing, or a notice would follow the message at
  // once.
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(socket.sent(), step.sent) << step.step;
  }
}

TEST_F(ConversationWindowTest, AWindowWhoseComposeBoxStaysEmptyNeverSendsANotice) {
  openWith(QStringLiteral("Bob"));
  table.privateMessageArrived(u"Cy", u"hello");  // a hidden-then-shown window of its own
  table.typingNoticeArrived(u"Bob");
  // Gives anything that waits for time to pass the chance to send, before the check that nothing
  // was sent.
  toolkit.runEventsFor(std::chrono::seconds(5));
  EXPECT_EQ(socket.sent(), QStringList());
}

// The refusal is a notice line in the transcript, as in the room window: the
// status panel keeps what the conversation table wrote there.
TEST_F(ConversationWindowTest, AMessageHoldingTheSeparatorIsKeptForEditingAndTheStatusStays) {
  fake::FakeMessageView& bob = openWith(QStringLiteral("bob"));
  // The separator is the two characters U+00A5 and U+20AC in a row. Sent as it is, it would make
  // the text behind it look like a field of its own. The euro sign alone is ordinary text and goes
  // out unchanged.
  const QString forged = QStringLiteral("hi\u00A5\u20ACforged field");
  const struct {
    const char* status;
    std::function<void()> arrive;
  } statuses[] = {
      {"last message", [&] { table.privateMessageArrived(u"bob", u"yo"); }},
      {"typing", [&] { table.typingNoticeArrived(u"Bob"); }},
  };
  for (const auto& c : statuses) {
    SCOPED_TRACE(c.status);
    c.arrive();
    const QString status = bob.status.panelText(1);
    const QString transcript = bob.transcript.text();
    bob.compose.type(forged);
    // Typing may have sent a notice; cleared here so that the check below sees what the click
    // alone sends.
    socket.clearSent();
    clickSend(bob);

    EXPECT_EQ(socket.sent(), QStringList());
    // The refusal adds one notice line and no own line, since nothing is going out. The typed text
    // stays in the box for the user to correct.
    EXPECT_EQ(bob.transcript.text(), transcript + notices::MessageHoldsSeparator + QStringLiteral("\r\n"));
    EXPECT_EQ(bob.compose.text(), forged);
    EXPECT_EQ(bob.status.panelText(1), status);

    bob.compose.type(QStringLiteral("hi, no forged field"));
    clickSend(bob);
    // Correcting the refused text sends no second typing notice: it is still the same composed
    // message, so the message is the one packet since the clearing.
    EXPECT_EQ(socket.sent(), QStringList{privateMessagePacket(u"me", u"bob", u"hi, no forged field")});
    EXPECT_EQ(bob.status.panelText(1), status) << "sending leaves the status alone";
  }
}

TEST_F(ConversationWindowTest, TheOwnLineShowsWhatTheWireCarries) {
  fake::FakeMessageView& bob = openWith(QStringLiteral("bob"));
  const struct {
    QString typed;
    QString sent;
  } cases[] = {
      {QStringLiteral("caf\u00E9 costs 5\u20AC \u2122"), QStringLiteral("caf\u00E9 costs 5\u20AC \u2122")},
      {QStringLiteral("snow \u2603"), QStringLiteral("snow ?")},
      {QStringLiteral("\U0001F600!"), QStringLiteral("?!")},
      {QStringLiteral("\u65E5\u672C"), QStringLiteral("??")},
  };
  // What the wire cannot carry becomes "?", one for each character: U+1F600 takes two units in a
  // QString but gives a single "?", while the two characters of the last case give two. The own
  // line is built from the converted text, so the user sees what the peer gets.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent.toStdString());
    bob.transcript.setText(QString());
    bob.compose.type(c.typed);
    socket.clearSent();  // the typing notice
    clickSend(bob);
    EXPECT_EQ(bob.transcript.text(), QStringLiteral("me: ") + c.sent + QStringLiteral("\r\n"));
    EXPECT_EQ(socket.sent(), QStringList{privateMessagePacket(u"me", u"bob", c.sent)});
  }
}

TEST_F(ConversationWindowTest, AMessageThatCouldNotBeSentIsMarkedSo) {
  fake::FakeMessageView& bob = openWith(QStringLiteral("bob"));
  // Dropped before typing, so the typing notice meets the lost connection too, and must fail
  // without adding a line of its own.
  socket.dropConnection();
  bob.compose.type(QStringLiteral("anyone there?"));
  clickSend(bob);

  EXPECT_EQ(socket.sent(), QStringList());
  const std::vector<StyledRun>& runs = bob.transcript.runs();
  // Stops the test here when a run is missing, as the checks below index up to runs[2].
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (StyledRun{"me: ", true, ui::Red}));
  EXPECT_EQ(runs[1], (StyledRun{"anyone there?\r\n", false, ui::Black}));
  EXPECT_FALSE(runs[2].bold);
  EXPECT_TRUE(runs[2].text.contains(QStringLiteral("not sent"))) << runs[2].text.toStdString();
  EXPECT_TRUE(runs[2].text.endsWith(QStringLiteral("\r\n")));
  // Unlike a refused message, an unsent one leaves the box. Its text stays readable in the
  // transcript, above the line that marks it.
  EXPECT_EQ(bob.compose.text(), QString());
}

// Each window's own compose box keeps what left it, for Up to bring back.
TEST_F(ConversationWindowTest, EachComposeBoxIsToldWhatLeftItself) {
  fake::FakeMessageView& bob = openWith(QStringLiteral("Bob"));
  fake::FakeMessageView& cy = openWith(QStringLiteral("Cy"));
  bob.compose.type(QStringLiteral("to bob"));
  clickSend(bob);
  cy.compose.type(QStringLiteral("a\u00A5\u20ACb"));  // refused: holds the separator
  clickSend(cy);
  socket.dropConnection();
  cy.compose.type(QStringLiteral("to cy, not sent"));
  clickSend(cy);

  // Three ways a send can end: sent, refused, and failed for want of a connection. The first and
  // the last empty the box and are remembered, each by its own window's box; the refused text
  // never left the box, so it is not.
  EXPECT_EQ(toolkit.log.calls().filter(QStringLiteral("RememberSent")),
            (QStringList{QStringLiteral("frmMessage#1.txtSend.RememberSent=to bob"),
                         QStringLiteral("frmMessage#2.txtSend.RememberSent=to cy, not sent")}));
}

// Events that run while the window's own send waits in SendToServer.
TEST_F(ConversationWindowTest, EventsDuringASendAreHandledSafely) {
  using During = std::function<void(fake::FakeMessageView&)>;
  // Runs inside the window's own send, with the send handler still unfinished. When the send
  // returns, the handler must find out that the conversation was closed and leave the window
  // alone.
  const During closeIt = [this](fake::FakeMessageView& v) { toolkit.userClosesMessageWindow(v); };
  const During pressEnter = [](fake::FakeMessageView& v) {
    int key = ui::KeyEnter;
    v.events.sendBoxKeyDown(key, 0);
  };
  const struct {
    const char* what;
    QString peer;
    bool byTyping;  // the send under way is the typing notice the first key sends, not the message
    During during;
    QStringList sent;
    bool closes;
    QString transcript;  // of the window if it stays open; else of a fresh one for the peer (null: none)
    QString composeAfter = QString();
  } cases[] = {
      {"a message from the peer", QStringLiteral("Fay"), false,
       [this](fake::FakeMessageView&) { table.privateMessageArrived(u"Fay", u"hey"); },
       {privateMessagePacket(u"me", u"fay", u"hello")}, false, QStringLiteral("me: hello\r\nFay: hey\r\n")},
      {"Enter is pressed again", QStringLiteral("Hal"), false, pressEnter,
       {privateMessagePacket(u"me", u"hal", u"hello")}, false, QStringLiteral("me: hello\r\n")},
      {"the Send button is clicked again", QStringLiteral("Ian"), false, [this](fake::FakeMessageView& v) { clickSend(v); },
       {privateMessagePacket(u"me", u"ian", u"hello")}, false, QStringLiteral("me: hello\r\n")},
      {"keys are typed: they begin the next message", QStringLiteral("Lu"), false,
       [](fake::FakeMessageView& v) { v.compose.type(QStringLiteral("hello, and more")); },
       {privateMessagePacket(u"me", u"lu", u"hello"), typingPacket(u"me", u"lu")}, false,
       QStringLiteral("me: hello\r\n"), QStringLiteral(", and more")},
      {"keys are typed, then Enter", QStringLiteral("Max"), false,
       [&](fake::FakeMessageView& v) {
         // Enter during a send is swallowed and starts no second one, so "!" waits in the box as
         // the beginning of the next message, for which a typing notice goes out.
         v.compose.type(QStringLiteral("hello!"));
         pressEnter(v);
       },
       {privateMessagePacket(u"me", u"max", u"hello"), typingPacket(u"me", u"max")}, false,
       QStringLiteral("me: hello\r\n"), QStringLiteral("!")},
      {"the user closes this window", QStringLiteral("Ida"), false, closeIt,
       {privateMessagePacket(u"me", u"ida", u"hello")}, true, QString()},
      {"the user closes it and the peer writes at once", QStringLiteral("Jo"), false,
       [this](fake::FakeMessageView& v) {
         // The table must forget the window as soon as it closes, not when the send ends;
         // otherwise Jo's message would be written into the closed window instead of opening a
         // fresh one.
         toolkit.userClosesMessageWindow(v);
         table.privateMessageArrived(u"Jo", u"hey");
       },
       {privateMessagePacket(u"me", u"jo", u"hello")}, true, QStringLiteral("Jo: hey\r\n")},
      {"the user closes it while the typing notice goes out", QStringLiteral("Kim"), true, closeIt,
       {typingPacket(u"me", u"kim")}, true, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake::FakeMessageView& view = openWith(c.peer);
    socket.clearSent();
    if (c.byTyping) {
      // Set before typing, because here the notice sent by the first key is the send to interrupt.
      toolkit.duringNextPump([&] { c.during(view); });
      view.compose.type(QStringLiteral("hello"));
    } else {
      view.compose.type(QStringLiteral("hello"));
      socket.clearSent();
      // Set after typing, or the typing notice would use up the event and the message would go out
      // undisturbed.
      toolkit.duringNextPump([&] { c.during(view); });
      clickSend(view);
    }

    EXPECT_EQ(socket.sent(), c.sent);
    if (c.closes) {
      // callsAfterClose is also empty for a window that was never closed, so the closing itself is
      // checked first.
      ASSERT_TRUE(toolkit.log.calls().contains(view.window.name() + QStringLiteral(".UserClose")));
      EXPECT_EQ(callsAfterClose(view), QStringList()) << "a closed window is never touched";
      fake::FakeMessageView* fresh = windowTitled(c.peer.toLower());
      // Null, not merely empty: it means that no window may exist for the peer, whereas an empty
      // text would still ask for one.
      if (c.transcript.isNull()) {
        EXPECT_EQ(fresh, nullptr);
      } else {
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->transcript.text(), c.transcript);
      }
    } else {
      EXPECT_EQ(view.transcript.text(), c.transcript);
      // Only what was sent is taken out of the box: "hello, and more" less "hello" leaves ", and
      // more". Clearing the whole box would lose keys typed during the send.
      EXPECT_EQ(view.compose.text(), c.composeAfter);
      // The Send button follows what is left over, so a remainder can be sent at once.
      EXPECT_EQ(view.send.isEnabled(), !c.composeAfter.isEmpty());
    }
  }
}

}  // namespace
}  // namespace yarnek::test
