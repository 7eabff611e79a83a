// Ignore from the user list's context menu and Unignore from the
// conversation window's, on the real windows against the scripted server.
// Addresses 127.0.128.1 to 127.0.128.9.

#include "chat/notices.h"
#include "context_menu.h"
#include "live_client.h"
#include "qt_printers.h"

#include <QAbstractScrollArea>
#include <QListWidget>
#include <QWidget>

#include <gtest/gtest.h>

namespace yarnek::test {
namespace {

TEST(Ignore, TheMenusOfTheUserListAndTheConversationTakeItAndGiveItBack) {
  LiveClient app(QStringLiteral("127.0.128.1"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  ASSERT_TRUE(app.server().sendUserList({QStringLiteral("Carol"), QStringLiteral("Dave")}));
  ASSERT_TRUE(waitUntil([&] { return app.listEntries(chat, QStringLiteral("lstUsers")).size() == 2; }));
  auto* users = chat->findChild<QListWidget*>(QStringLiteral("lstUsers"));
  ASSERT_NE(users, nullptr);

  ASSERT_TRUE(pickInContextMenu(*users, users->item(0), QStringLiteral("mnuIgnore")));
  ASSERT_TRUE(app.server().sendRoomMessage(QStringLiteral("Carol"), QStringLiteral("unseen"), QStringLiteral("Lobby")));
  ASSERT_TRUE(app.server().sendPrivateMessage(QStringLiteral("carol"), QStringLiteral("unseen either")));
  ASSERT_TRUE(app.server().sendRoomMessage(QStringLiteral("Dave"), QStringLiteral("after"), QStringLiteral("Lobby")));
  ASSERT_TRUE(waitUntil([&] { return app.transcriptLines(chat).contains(QStringLiteral("Dave: after")); }));
  const QStringList lines = app.transcriptLines(chat);
  EXPECT_TRUE(lines.contains(notices::ignoring(QStringLiteral("Carol")))) << lines.join(u'\n').toStdString();
  EXPECT_EQ(lines.filter(QStringLiteral("unseen")), QStringList());
  EXPECT_TRUE(app.messageWindows().empty()) << "her private message opened a window";
  EXPECT_TRUE(app.server().received().isEmpty()) << "the server is told nothing";
  EXPECT_FALSE(pickInContextMenu(*users, users->item(0), QStringLiteral("mnuIgnore")))
      << "she is offered to be ignored again";

  ASSERT_TRUE(pickInContextMenu(*users, users->item(0), QStringLiteral("mnuSendMessage")));
  QWidget* carol = app.messageWindow(QStringLiteral("carol"));
  ASSERT_NE(carol, nullptr);
  auto* transcript = carol->findChild<QAbstractScrollArea*>(QStringLiteral("txtChat"));
  ASSERT_NE(transcript, nullptr);
  ASSERT_TRUE(pickInContextMenu(*transcript->viewport(), QPoint(5, 5), QStringLiteral("mnuUnignore")));
  EXPECT_TRUE(app.transcriptLines(carol).contains(notices::noLongerIgnoring(QStringLiteral("carol"))));
  ASSERT_TRUE(app.server().sendPrivateMessage(QStringLiteral("Carol"), QStringLiteral("seen now")));
  EXPECT_TRUE(waitUntil([&] { return app.transcriptLines(carol).contains(QStringLiteral("Carol: seen now")); }));
}

}  // namespace
}  // namespace yarnek::test
