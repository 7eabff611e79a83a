// The user stops reading someone: what an ignored nickname writes to the
// room or to the user is not shown, never notifies, never counts as unread,
// and the server is never told. The choice is the user's own file's.

#include "chat/ignored_nicknames.h"
#include "chat/notices.h"
#include "client_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace yarnek::test {
namespace {

using Offer = ui::IgnoreEvents::Offer;

// In the room "Lobby", the room window not the active one, with Ann ignored
// (as the user list's menu offers it, in another case than the server's).
struct IgnoringClient : LoggedInClient {
  IgnoringClient() {
    join("Lobby");
    socket.arrive(userListPacket("Ann/Bob/me/"));
    toolkit.sinks().ignoring->ignoreChosen(QStringLiteral("ANN"), true);
    socket.clearSent();
    toolkit.log.clear();
  }
  ui::IgnoreEvents& ignoring() { return *toolkit.sinks().ignoring; }
};

class Ignoring : public ::testing::Test, protected IgnoringClient {};

TEST_F(Ignoring, WhatAnIgnoredNicknameWritesReachesNoWindowAndNoNotification) {
  const QString before = transcript();
  socket.arrive(roomMessagePacket("ann", "hey me, look", "Lobby"));  // names the user
  socket.arrive(privateMessagePacket("Ann", "me", "psst"));
  socket.arrive(serverPacket({u"m/\u00B0", u"983", u"48", u"63", u"aNN", u"me"}));  // typing notice
  EXPECT_EQ(transcript(), before);
  EXPECT_TRUE(toolkit.messageWindows().empty()) << "no conversation opens";
  EXPECT_TRUE(toolkit.notifications.empty());
  EXPECT_TRUE(toolkit.mentionNotifications.empty());
  EXPECT_EQ(chat().window.attentionRequests, 0);
  EXPECT_TRUE(toolkit.unreadCounts.empty());
  EXPECT_TRUE(socket.sent().isEmpty()) << "the server is never told";

  // Everyone else is read as before.
  socket.arrive(roomMessagePacket("Bob", "hey me", "Lobby"));
  socket.arrive(privateMessagePacket("Bob", "me", "hi"));
  EXPECT_TRUE(transcript().endsWith("Bob: hey me\r\n"));
  ASSERT_EQ(toolkit.messageWindows().size(), 1u);
  EXPECT_EQ(toolkit.notifications.size(), 1u);
  EXPECT_EQ(toolkit.mentionNotifications.size(), 1u);
}

TEST_F(Ignoring, AnOpenConversationWithThemTakesNothingMoreAndSaysSo) {
  ignoring().ignoreChosen(QStringLiteral("Ann"), false);
  socket.arrive(privateMessagePacket("Ann", "me", "first"));
  fake::FakeMessageView& ann = *toolkit.messageWindows().front();
  const QString status = ann.status.panelText(1);

  ignoring().ignoreChosen(QStringLiteral("ann"), true);  // from the conversation window's menu
  EXPECT_TRUE(ann.transcript.text().endsWith(notices::ignoring("ann") + "\r\n"));
  EXPECT_TRUE(transcript().endsWith(notices::ignoring("ann") + "\r\n")) << "the room where they are is told too";
  const QString told = ann.transcript.text();
  toolkit.notifications.clear();
  socket.arrive(privateMessagePacket("Ann", "me", "second"));
  socket.arrive(serverPacket({u"m/\u00B0", u"983", u"48", u"63", u"Ann", u"me"}));
  EXPECT_EQ(ann.transcript.text(), told);
  EXPECT_EQ(ann.status.panelText(1), status);
  EXPECT_TRUE(toolkit.notifications.empty());
}

TEST_F(Ignoring, UnignoreReadsThemAgainFromNowOn) {
  ignoring().ignoreChosen(QStringLiteral("Ann"), false);
  EXPECT_TRUE(transcript().endsWith(notices::noLongerIgnoring("Ann") + "\r\n"));
  socket.arrive(roomMessagePacket("Ann", "back", "Lobby"));
  EXPECT_TRUE(transcript().endsWith("Ann: back\r\n"));
  EXPECT_TRUE(socket.sent().isEmpty());
}

TEST_F(Ignoring, TheMenuOffersWhatTheNicknameCanHave) {
  const struct {
    QString nickname;
    Offer offer;
  } cases[] = {
      {"Ann", Offer::Unignore}, {"aNN", Offer::Unignore}, {"Bob", Offer::Ignore},
      {"ME", Offer::Nothing},  // the user's own
      {"", Offer::Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nickname.toStdString());
    EXPECT_EQ(ignoring().ignoreOffer(c.nickname), c.offer);
  }
  // A choice the menu did not offer changes nothing and tells nothing.
  const QString before = transcript();
  ignoring().ignoreChosen(QStringLiteral("me"), true);
  ignoring().ignoreChosen(QStringLiteral("Bob"), false);
  ignoring().ignoreChosen(QStringLiteral("Ann"), true);
  EXPECT_EQ(transcript(), before);
  EXPECT_EQ(ignoring().ignoreOffer(QStringLiteral("me")), Offer::Nothing);
}

// The list is read from the user's data folder when the program starts, and
// written there at each change; odd nicknames come back as they went.
TEST(IgnoredNicknames, TheListSurvivesARestartInTheUsersDataFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + QStringLiteral("/data");
  const QStringList odd = {"Ann", "two\nlines", "100% sure", " spaced ", "\u00C9lodie"};
  {
    IgnoredNicknames ignored(IgnoredNicknames::filePath(folder));
    for (const QString& nickname : odd) ignored.setIgnored(nickname, true);
    ignored.setIgnored(QStringLiteral("bob"), true);
    ignored.setIgnored(QStringLiteral("BOB"), false);
    EXPECT_TRUE(ignored.saved());
  }
  const QString path = IgnoredNicknames::filePath(folder);
  EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions())
      << "whom the user ignores is the user's alone";
  const IgnoredNicknames read(path);
  QStringList expected;
  for (const QString& nickname : odd) expected.append(nickname.toLower());
  EXPECT_EQ(read.nicknames(), expected);

  fake::FakeToolkit toolkit;
  toolkit.userDataDir = folder;
  fake::FakeSocket socket{toolkit.log};
  ChatClient client{toolkit, socket, ClientSettings{.defaultServer = QStringLiteral("127.0.0.1")}};
  client.start();
  toolkit.login().nick.type(QStringLiteral("me"));
  toolkit.sinks().login->loginClicked();
  socket.acceptConnect();
  socket.arrive(privateMessagePacket("ANN", "me", "still here"));
  socket.arrive(privateMessagePacket(" Spaced ", "me", "me too"));
  EXPECT_TRUE(toolkit.messageWindows().empty());
  EXPECT_EQ(toolkit.sinks().ignoring->ignoreOffer(QStringLiteral("two\nlines")), Offer::Unignore);
}

TEST(IgnoredNicknames, AMissingOrUnwritableFileIgnoresNobodyAndSaysTheSaveFailed) {
  IgnoredNicknames nowhere(IgnoredNicknames::filePath(QStringLiteral("/dev/null/userdata")));
  EXPECT_TRUE(nowhere.nicknames().isEmpty());
  nowhere.setIgnored(QStringLiteral("Ann"), true);
  EXPECT_TRUE(nowhere.holds(u"ann")) << "kept for the run all the same";
  EXPECT_FALSE(nowhere.saved());
}

}  // namespace
}  // namespace yarnek::test
