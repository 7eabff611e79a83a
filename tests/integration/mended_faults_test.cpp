// The faults the client mends, as the user sees them on the real windows:
// a message that could not go out says so, the separator is never sent,
// characters without a Windows-1252 byte go out as "?" and are shown so, and
// packets cut, joined or held back by TCP are each shown once, whole.
// Addresses 127.0.0.90 to 127.0.0.99.

#include "live_client.h"
#include "qt_printers.h"

#include "chat/notices.h"
#include "protocol/packets.h"
#include "protocol/windows1252.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;
using qtui::StyledRun;

QString lineText(const StyledLine& line) {
  QString text;
  for (const StyledRun& run : line) text += run.text;
  return text;
}

// Logged in as abc, in the Lobby, with a conversation bob opened: the two
// window kinds that send what the user types.
void openRoomAndConversation(LiveClient& app, QWidget*& chat, QWidget*& bob) {
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  ASSERT_TRUE(app.server().sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("hi")));
  ASSERT_TRUE(waitUntil([&] { return app.messageWindow(QStringLiteral("bob")) != nullptr; }));
  chat = app.chatWindow();
  bob = app.messageWindow(QStringLiteral("bob"));
}

TEST(MendedFaults, AMessageSentAfterTheServerDroppedTheConnectionIsShownAndNotedAsNotSent) {
  LiveClient app(QStringLiteral("127.0.0.90"));
  QWidget* chat = nullptr;
  QWidget* bob = nullptr;
  ASSERT_NO_FATAL_FAILURE(openRoomAndConversation(app, chat, bob));

  app.server().refuse();  // the client's attempts to connect again fail too
  app.server().close();
  ASSERT_TRUE(waitUntil([&] { return app.loginStatus() == QLatin1String("Connection Error"); }))
      << app.loginStatus().toStdString();
  EXPECT_EQ(app.transcriptLines(chat).back(), notices::ConnectionLostReconnecting);

  for (QWidget* window : {chat, bob}) {
    SCOPED_TRACE(window->objectName().toStdString());
    app.type(window, QStringLiteral("txtSend"), QStringLiteral("anyone?"));
    app.pressKey(window, QStringLiteral("txtSend"), Qt::Key_Return);
    const std::vector<StyledLine> lines = app.transcriptStyledLines(window);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], chatLine(QStringLiteral("abc"), QStringLiteral("anyone?"), ui::Red));
    EXPECT_TRUE(lineText(lines.back()).contains(QStringLiteral("not sent"))) << lineText(lines.back()).toStdString();
    EXPECT_EQ(app.composeText(window), QString());
  }
}

TEST(MendedFaults, AMessageHoldingTheSeparatorIsNotSentAndStaysInTheComposeBox) {
  LiveClient app(QStringLiteral("127.0.0.91"));
  QWidget* chat = nullptr;
  QWidget* bob = nullptr;
  ASSERT_NO_FATAL_FAILURE(openRoomAndConversation(app, chat, bob));
  app.server().clearReceived();

  const QString forged = QStringLiteral("a\u00A5\u20ACforged\u00A5\u20AC");
  app.type(chat, QStringLiteral("txtSend"), forged);
  app.pressKey(chat, QStringLiteral("txtSend"), Qt::Key_Return);
  EXPECT_EQ(app.composeText(chat), forged);
  EXPECT_EQ(app.transcriptLines(chat).back(), notices::MessageHoldsSeparator);
  EXPECT_FALSE(app.transcriptLines(chat).join(QString()).contains(QStringLiteral("abc: ")));

  // The refusal is a notice line, as in the room: the status the conversation
  // table wrote ("Last message: ...") stays.
  const QStringList bobLines = app.transcriptLines(bob);
  const QString bobStatus = app.messageStatus(bob);
  ASSERT_TRUE(bobStatus.startsWith(QStringLiteral("Last message: "))) << bobStatus.toStdString();
  app.type(bob, QStringLiteral("txtSend"), forged);
  app.pressKey(bob, QStringLiteral("txtSend"), Qt::Key_Return);
  EXPECT_EQ(app.composeText(bob), forged);
  EXPECT_EQ(app.transcriptLines(bob), bobLines + QStringList{notices::MessageHoldsSeparator});
  EXPECT_EQ(app.messageStatus(bob), bobStatus);

  // Only the conversation's typing notice may go out; no message does. Both
  // would be on their way before a message the room window sends next.
  app.pressKey(chat, QStringLiteral("txtSend"), Qt::Key_A, Qt::ControlModifier);  // typing replaces it all
  app.type(chat, QStringLiteral("txtSend"), QStringLiteral("marker"));
  app.pressKey(chat, QStringLiteral("txtSend"), Qt::Key_Return);
  EXPECT_TRUE(app.server().waitForText(QStringLiteral("marker")))
      << app.server().received().toHex(' ').toStdString();
  EXPECT_FALSE(app.server().receivedText().contains(QStringLiteral("forged")))
      << app.server().received().toHex(' ').toStdString();
}

TEST(MendedFaults, CharactersWithoutAWindows1252ByteGoOutAsQuestionMarksAndAreShownSo) {
  LiveClient app(QStringLiteral("127.0.0.92"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();

  app.type(chat, QStringLiteral("txtSend"), QStringLiteral("snow \u2603, caf\u00E9 \u20AC5"));
  app.pressKey(chat, QStringLiteral("txtSend"), Qt::Key_Return);

  EXPECT_TRUE(app.waitForReceived(
      wire({"K9", "99", "23", "02", "abc", "05", QStringLiteral("snow ?, caf\u00E9 \u20AC5"), "Lobby"})))
      << app.server().received().toHex(' ').toStdString();
  EXPECT_EQ(app.transcriptStyledLines(chat).back(),
            chatLine(QStringLiteral("abc"), QStringLiteral("snow ?, caf\u00E9 \u20AC5"), ui::Red));
}

// A room message in the Lobby, as the server sends it.
QString line(const char* sender, const char* text) {
  return MakeRoomMessagePacket(QString::fromLatin1(sender), QString::fromLatin1(text), QStringLiteral("Lobby"));
}

// However TCP cuts or joins packets, and with real network timing: a segment
// held back for a retransmission, and a server that leaves off its packets'
// final separators, writing one packet at a time.
TEST(MendedFaults, PacketsCutJoinedLateOrWithoutFinalSeparatorsAreEachShownOnceWhole) {
  LiveClient app(QStringLiteral("127.0.0.93"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  TestServer& server = app.server();

  ASSERT_TRUE(server.sendInPieces(line("Bob", "every byte apart"), 1));
  ASSERT_TRUE(server.sendJoined({line("Bob", "two in"), line("carol", "one write")}));
  // Cut between the separator's two bytes, and a piece holding one packet's end and the next one's start.
  const QByteArray two = encodeWindows1252(line("dave", "split") + line("erin", "across"));
  const qsizetype inSeparator = two.indexOf('\x80');  // the piece before ends with A5
  ASSERT_TRUE(server.sendBytesCutAt(two, {inSeparator, two.size() / 2 + 3}));
  const QString late = line("Bob", "the rest comes late");
  ASSERT_TRUE(server.sendCutAt(late, {late.indexOf(u"comes")}, 600ms));
  for (const char* text : {"one", "two", "three"}) {
    ASSERT_TRUE(server.send(line("fay", text).chopped(FieldSeparator.size())));
    pumpEvents(20ms);
  }

  const QStringList expected = {QStringLiteral("Bob: every byte apart"), QStringLiteral("Bob: two in"),
                                QStringLiteral("carol: one write"),      QStringLiteral("dave: split"),
                                QStringLiteral("erin: across"),          QStringLiteral("Bob: the rest comes late"),
                                QStringLiteral("fay: one"),              QStringLiteral("fay: two"),
                                QStringLiteral("fay: three")};
  EXPECT_TRUE(waitUntil([&] { return app.transcriptLines(chat).size() >= 4 + expected.size(); }));
  // The quiet time ended the last one; a whole packet after it is shown
  // next, alone: nothing more was held, nothing comes twice.
  ASSERT_TRUE(server.send(line("gus", "after them all")));
  EXPECT_TRUE(waitUntil([&] { return app.transcriptLines(chat).contains(QStringLiteral("gus: after them all")); }));
  EXPECT_EQ(app.transcriptLines(chat).mid(4), expected + QStringList{QStringLiteral("gus: after them all")});
}

}  // namespace
}  // namespace yarnek::test
