// Two real clients and the reference server, all in this process, chat with
// each other through real sockets on the service's port: logging in, a room,
// private conversations, leaving and changing rooms, and a server that goes away.

#include "chat/notices.h"
#include "desktop_client.h"
#include "qt_printers.h"
#include "reference_server.h"
#include "transcript_styles.h"
#include "wait_until.h"

#include <QKeySequence>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace yarnek::e2e {
namespace {

using test::waitUntil;
using namespace std::chrono_literals;

const QString kMira = QStringLiteral("Mira");
const QString kJonas = QStringLiteral("Jonas");
const QString kLobby = QStringLiteral("Lobby");
const QString kGames = QStringLiteral("Games");

// The whole text of a chat line: "Mira" and "Hi" give "Mira: Hi". The runs of ownLine and
// othersLine, joined, must equal this text, since styledLine finds the line by it.
QString chatLine(const QString& nickname, const QString& text) { return nickname + QStringLiteral(": ") + text; }
QString joinLine(const QString& nickname) { return nickname + QStringLiteral(" has joined the room"); }
QString leaveLine(const QString& nickname) { return nickname + QStringLiteral(" has left the room"); }

// A sender sees their own nickname in bold red, while the receiver sees it in blue. The tests
// therefore expect ownLine on one side and othersLine on the other for the same message.
StyledLine ownLine(const QString& nickname, const QString& text) {
  return {{nickname + QStringLiteral(": "), true, kRed}, {text, false, kBlack}};
}
StyledLine othersLine(const QString& nickname, const QString& text) {
  return {{nickname + QStringLiteral(": "), true, kBlue}, {text, false, kBlack}};
}

// The server on a loopback address of the test's own (the port is the
// service's fixed 5106, so tests running at once need different addresses),
// probing often so that answering probes is part of every run; and Mira and
// Jonas, logged in to it.
class TwoClients : public ::testing::Test {
 protected:
  void start(const char* address) {
    address_ = QString::fromLatin1(address);
    server::ServerOptions options;
    options.rooms = {kLobby, kGames};
    options.probeInterval = 200ms;
    options.probeTimeout = 3s;  // a client that stops answering is dropped, and the test sees it
    QString error;
    server_ = listeningServer(address_, error, options);
    ASSERT_TRUE(server_) << error.toStdString();
    mira_ = std::make_unique<DesktopClient>(address_);
    jonas_ = std::make_unique<DesktopClient>(address_);
    ASSERT_TRUE(mira_->logIn(kMira, address_)) << mira_->status().toStdString();
    ASSERT_TRUE(jonas_->logIn(kJonas, address_)) << jonas_->status().toStdString();
  }

  // Both in the Lobby, Mira first.
  void startInLobby(const char* address) {
    start(address);
    ASSERT_TRUE(mira_->joinRoom(kLobby));
    ASSERT_TRUE(jonas_->joinRoom(kLobby));
    // Mira is listed first because she joined first. Jonas's joinRoom looks only at his own
    // windows, so Mira's list needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return mira_->users() == QStringList{kMira, kJonas}; }, kStepWait))
        << mira_->users().join(u',').toStdString();
  }

  // Compares whole lines: "Mira: Hi" is not found in a transcript that only has "Mira: Hi there".
  static bool hasLine(const QString& transcript, const QString& line) {
    return transcript.split(QStringLiteral("\r\n")).contains(line);
  }
  // Takes a function rather than a string because the transcript must be read again on every poll.
  static bool waitForLine(const std::function<QString()>& transcript, const QString& line) {
    return waitUntil([&] { return hasLine(transcript(), line); }, kStepWait);
  }

  QString address_;
  // Declared before the clients and so destroyed after them: at the end of a test both clients go
  // while the server still exists, unless the test has reset it.
  std::unique_ptr<server::ChatServer> server_;
  std::unique_ptr<DesktopClient> mira_;
  std::unique_ptr<DesktopClient> jonas_;
};

TEST_F(TwoClients, LogInAndMeetInARoom) {
  start("127.0.0.31");
  EXPECT_EQ(mira_->status(), QStringLiteral("Connected"));
  // The order is that of options.rooms, and both counts are 0 as nobody has joined yet.
  EXPECT_EQ(mira_->rooms(), (QStringList{QStringLiteral("Lobby (0)"), QStringLiteral("Games (0)")}));
  EXPECT_TRUE(mira_->loginWindow().isVisible()) << "the login window stays beside the room list";

  ASSERT_TRUE(mira_->joinRoom(kLobby));
  EXPECT_FALSE(mira_->loginWindow().isVisible());
  EXPECT_TRUE(hasLine(mira_->chatTranscript(), QStringLiteral("  You have entered \"Lobby\". Chat with new people, Enjoy!")))
      << mira_->chatTranscript().toStdString();
  // joinRoom checks the title and the windows but not the user list, which is why the list is
  // waited for here.
  ASSERT_TRUE(waitUntil([&] { return mira_->users() == QStringList{kMira}; }, kStepWait));

  ASSERT_TRUE(jonas_->joinRoom(kLobby));
  // Jonas is told who is there, himself included; Mira sees him come in.
  ASSERT_TRUE(waitUntil([&] { return jonas_->users() == QStringList{kMira, kJonas}; }, kStepWait))
      << jonas_->users().join(u',').toStdString();
  ASSERT_TRUE(waitForLine([&] { return mira_->chatTranscript(); }, joinLine(kJonas)))
      << mira_->chatTranscript().toStdString();
  EXPECT_EQ(mira_->users(), (QStringList{kMira, kJonas}));
  // The space after the name belongs to the red run, and neither run is bold, unlike the nickname
  // of a chat line. The comparison also fixes where one run ends and the next begins.
  EXPECT_EQ(styledLine(mira_->chatWindow(), joinLine(kJonas)),
            (StyledLine{{kJonas + u' ', false, kRed}, {QStringLiteral("has joined the room"), false, kBlack}}));
  EXPECT_FALSE(hasLine(jonas_->chatTranscript(), joinLine(kJonas))) << "nobody is told of their own join";
}

TEST_F(TwoClients, RoomMessagesBothWays) {
  startInLobby("127.0.0.32");
  struct Case {
    const char* what;
    DesktopClient* from;
    QString fromNick;
    DesktopClient* to;
    QString typed;
    QString arrives;  // what both transcripts show
  };
  // Only the last message changes on the way: é, ü, ß, the dash and € exist in Windows-1252, the
  // snowman U+2603 does not. All of them lie outside ASCII, so they also take typeText's second
  // branch.
  const Case cases[] = {
      {"plain", mira_.get(), kMira, jonas_.get(), QStringLiteral("Hi Jonas, quiz tonight?"),
       QStringLiteral("Hi Jonas, quiz tonight?")},
      {"the other way", jonas_.get(), kJonas, mira_.get(), QStringLiteral("Sure, 8 pm at the caf\u00e9"),
       QStringLiteral("Sure, 8 pm at the caf\u00e9")},
      {"Windows-1252 letters", mira_.get(), kMira, jonas_.get(),
       QStringLiteral("Gr\u00fc\u00dfe \u2014 tickets \u20ac5"), QStringLiteral("Gr\u00fc\u00dfe \u2014 tickets \u20ac5")},
      {"beyond Windows-1252: sent as ?", jonas_.get(), kJonas, mira_.get(), QStringLiteral("snow \u2603 tonight"),
       QStringLiteral("snow ? tonight")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.from->say(c.typed);
    // Only the receiver needs a wait, since the sender's own line is written without the server's
    // help.
    ASSERT_TRUE(waitForLine([&] { return c.to->chatTranscript(); }, chatLine(c.fromNick, c.arrives)))
        << c.to->chatTranscript().toStdString();
    EXPECT_EQ(styledLine(c.to->chatWindow(), chatLine(c.fromNick, c.arrives)), othersLine(c.fromNick, c.arrives));
    // The sender sees the converted text too: "snow ? tonight", not the snowman that was typed.
    EXPECT_EQ(styledLine(c.from->chatWindow(), chatLine(c.fromNick, c.arrives)), ownLine(c.fromNick, c.arrives));
  }
  // Each line once on each side: the server does not echo a sender's own message.
  for (DesktopClient* client : {mira_.get(), jonas_.get()}) {
    // Three later messages have been delivered by now, so an echo of this first one would have
    // shown up and made the count 2 on Mira's side.
    EXPECT_EQ(client->chatTranscript().count(QStringLiteral("Hi Jonas, quiz tonight?")), 1);
  }
}

TEST_F(TwoClients, PrivateConversationBothWaysWithTypingNotice) {
  startInLobby("127.0.0.33");
  // Each window bears the peer's name, "jonas" on Mira's side and "mira" on Jonas's, so the lookup
  // by title keeps them apart within one process.
  QWidget* miraSide = mira_->openConversation(kJonas);
  ASSERT_NE(miraSide, nullptr);
  EXPECT_EQ(miraSide->windowTitle(), QStringLiteral("jonas"));
  EXPECT_EQ(jonas_->conversationWith(kMira), nullptr) << "opening a window tells the peer nothing";

  mira_->sayPrivately(*miraSide, QStringLiteral("Psst, are you bringing snacks?"));
  // Jonas's window opens by itself with the message in it.
  QWidget* jonasSide = nullptr;
  // The assignment inside the condition keeps the window that was found for the checks that
  // follow.
  ASSERT_TRUE(waitUntil([&] { return (jonasSide = jonas_->conversationWith(kMira)) != nullptr; }, kStepWait));
  EXPECT_EQ(jonasSide->windowTitle(), QStringLiteral("mira"));
  ASSERT_TRUE(waitForLine([&] { return DesktopClient::transcriptOf(*jonasSide); },
                          chatLine(kMira, QStringLiteral("Psst, are you bringing snacks?"))));
  EXPECT_EQ(styledLine(*jonasSide, chatLine(kMira, QStringLiteral("Psst, are you bringing snacks?"))),
            othersLine(kMira, QStringLiteral("Psst, are you bringing snacks?")));
  EXPECT_EQ(styledLine(*miraSide, chatLine(kMira, QStringLiteral("Psst, are you bringing snacks?"))),
            ownLine(kMira, QStringLiteral("Psst, are you bringing snacks?")));
  EXPECT_TRUE(DesktopClient::statusOf(*jonasSide).startsWith(QStringLiteral("Last message: ")))
      << DesktopClient::statusOf(*jonasSide).toStdString();

  // Jonas starts typing: Mira is told before anything is sent.
  jonas_->typeInto(*jonasSide, QStringLiteral("Crisps and "));
  // The notice has the nickname in lower case, like the window's title, while chat lines keep the
  // capital Jonas logged in with.
  ASSERT_TRUE(waitUntil([&] { return DesktopClient::statusOf(*miraSide) == QStringLiteral("jonas is typing a message..."); },
                        kStepWait))
      << DesktopClient::statusOf(*miraSide).toStdString();
  EXPECT_FALSE(hasLine(DesktopClient::transcriptOf(*miraSide), chatLine(kJonas, QStringLiteral("Crisps and "))));

  // typeInto does not clear the field, so this adds to the earlier text and makes "Crisps and
  // lemonade!".
  jonas_->typeInto(*jonasSide, QStringLiteral("lemonade!"));
  jonas_->pressEnter(*jonasSide);
  ASSERT_TRUE(waitForLine([&] { return DesktopClient::transcriptOf(*miraSide); },
                          chatLine(kJonas, QStringLiteral("Crisps and lemonade!"))));
  EXPECT_EQ(styledLine(*miraSide, chatLine(kJonas, QStringLiteral("Crisps and lemonade!"))),
            othersLine(kJonas, QStringLiteral("Crisps and lemonade!")));
  EXPECT_TRUE(DesktopClient::statusOf(*miraSide).startsWith(QStringLiteral("Last message: ")));
  EXPECT_EQ(styledLine(*jonasSide, chatLine(kJonas, QStringLiteral("Crisps and lemonade!"))),
            ownLine(kJonas, QStringLiteral("Crisps and lemonade!")));
  EXPECT_FALSE(hasLine(mira_->chatTranscript(), chatLine(kJonas, QStringLiteral("Crisps and lemonade!"))))
      << "a private message stays out of the room";
}

TEST_F(TwoClients, LeavingAndChangingRooms) {
  startInLobby("127.0.0.34");
  // Jonas logs out with Ctrl+L: Mira sees him go.
  jonas_->pressShortcut(jonas_->chatWindow(), QKeySequence(Qt::CTRL | Qt::Key_L));
  // The wait covers the way through the server; Mira's user list and Jonas's windows are then
  // expected to be settled already.
  ASSERT_TRUE(waitForLine([&] { return mira_->chatTranscript(); }, leaveLine(kJonas)))
      << mira_->chatTranscript().toStdString();
  EXPECT_EQ(mira_->users(), QStringList{kMira});
  EXPECT_FALSE(jonas_->chatWindow().isVisible());
  EXPECT_TRUE(jonas_->loginWindow().isVisible());
  EXPECT_EQ(jonas_->status(), QStringLiteral("Offline"));

  // Mira changes rooms with Ctrl+R: the room list comes back beside the login window.
  mira_->pressShortcut(mira_->chatWindow(), QKeySequence(Qt::CTRL | Qt::Key_R));
  // rooms() is empty both when no list is open and when the list has no entries yet, so this waits
  // for it to open and fill.
  ASSERT_TRUE(waitUntil([&] { return !mira_->rooms().isEmpty(); }, kStepWait));
  EXPECT_FALSE(mira_->chatWindow().isVisible());
  EXPECT_TRUE(mira_->loginWindow().isVisible());
  // Unlike after a login, the room list here goes with the status Offline.
  EXPECT_EQ(mira_->status(), QStringLiteral("Offline"));
  EXPECT_EQ(mira_->rooms(), (QStringList{QStringLiteral("Lobby (0)"), QStringLiteral("Games (0)")}))
      << "both have left the Lobby";
  ASSERT_TRUE(mira_->joinRoom(kGames));
  // Mira's Lobby transcript held this very line, so finding it here would mean that old text was
  // carried over.
  EXPECT_FALSE(hasLine(mira_->chatTranscript(), leaveLine(kJonas))) << "a new room starts with an empty transcript";
  ASSERT_TRUE(waitUntil([&] { return mira_->users() == QStringList{kMira}; }, kStepWait));

  // Jonas logs in again and follows her.
  ASSERT_TRUE(jonas_->logIn(kJonas, address_));
  // The 1 is Mira, who joined Games above. joinRoom still finds the entry, because namesRoom
  // accepts any count after the name.
  EXPECT_EQ(jonas_->rooms(), (QStringList{QStringLiteral("Lobby (0)"), QStringLiteral("Games (1)")}));
  ASSERT_TRUE(jonas_->joinRoom(kGames));
  ASSERT_TRUE(waitForLine([&] { return mira_->chatTranscript(); }, joinLine(kJonas)));
  EXPECT_EQ(mira_->users(), (QStringList{kMira, kJonas}));
  jonas_->say(QStringLiteral("Found you!"));
  ASSERT_TRUE(waitForLine([&] { return mira_->chatTranscript(); }, chatLine(kJonas, QStringLiteral("Found you!"))));
  EXPECT_EQ(mira_->chatTitle(), QStringLiteral("Chat Room -- Games"));
}

TEST_F(TwoClients, ServerGoingAwayIsShownAndUnsentMessagesMarked) {
  startInLobby("127.0.0.35");
  server_.reset();
  for (DesktopClient* client : {mira_.get(), jonas_.get()}) {
    ASSERT_TRUE(waitUntil([&] { return client->status() == QStringLiteral("Connection Error"); }, kStepWait))
        << client->status().toStdString();
    EXPECT_TRUE(hasLine(client->chatTranscript(), notices::ConnectionLostReconnecting)) << client->chatTranscript().toStdString();
  }
  mira_->say(QStringLiteral("Anyone there?"));
  const QStringList lines = mira_->chatTranscript().split(QStringLiteral("\r\n"));
  const qsizetype own = lines.indexOf(chatLine(kMira, QStringLiteral("Anyone there?")));
  ASSERT_GE(own, 0) << "the own line is written as typed";
  ASSERT_LT(own + 1, lines.size());
  EXPECT_EQ(lines[own + 1], notices::MessageNotSent);
}

}  // namespace
}  // namespace yarnek::e2e
