// The unread count on the launcher, as a dock on the session bus hears it: a
// line naming the user while they work in another window counts, and coming
// to the room window, or closing it, takes the count away. Addresses
// 127.0.0.168 and 127.0.0.169.

#include "live_client.h"
#include "private_session_bus.h"
#include "recording_launcher_listener.h"
#include "wait_until.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace yarnek::test {

PrivateSessionBus& testSessionBus();

namespace {

bool lastUpdateIs(const RecordingLauncherListener& dock, qint64 count, bool visible) {
  if (dock.updates().empty()) return false;
  const auto& last = dock.updates().back();
  return last.appUri == QLatin1String("application://yarnek-chat.desktop") && last.count == count &&
         last.countVisible == visible;
}

// The room window only hides at its close box, and the user never comes to
// it again: the count goes with it as it goes when the user comes to it.
TEST(LauncherBadge, ALineNamingTheUserCountsUntilTheUserComesToTheRoomOrClosesIt) {
  ASSERT_FALSE(testSessionBus().address().isEmpty()) << testSessionBus().errorText().toStdString();
  RecordingLauncherListener dock(testSessionBus().address());
  ASSERT_TRUE(dock.listening());
  const struct {
    const char* name;
    const char* address;
    void (*leaveTheCountBehind)(QWidget* chat);
  } cases[] = {
      {"comes to the room", "127.0.0.168", [](QWidget* chat) { chat->activateWindow(); }},
      {"closes the room window", "127.0.0.169", [](QWidget* chat) { chat->close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LiveClient app(QString::fromLatin1(c.address));
    app.start();
    ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
    QWidget* login = app.loginWindow();
    login->show();  // some other window the user works in
    login->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return login->isActiveWindow(); }));

    ASSERT_TRUE(app.server().sendRoomMessage(QStringLiteral("Ann"), QStringLiteral("abc: hi"), QStringLiteral("Lobby")));
    ASSERT_TRUE(app.server().sendRoomMessage(QStringLiteral("Ann"), QStringLiteral("ABC!"), QStringLiteral("Lobby")));
    EXPECT_TRUE(waitUntil([&] { return lastUpdateIs(dock, 2, true); })) << dock.updates().size();

    c.leaveTheCountBehind(app.chatWindow());
    EXPECT_TRUE(waitUntil([&] { return lastUpdateIs(dock, 0, false); })) << dock.updates().size();
  }
}

}  // namespace
}  // namespace yarnek::test
