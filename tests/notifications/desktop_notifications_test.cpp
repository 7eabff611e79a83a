// Private messages, and room lines naming the user, shown as desktop
// notifications on the real windows,
// through a real session bus to a notification service of the tests' own:
// what the service is told, that a newer message replaces the notification
// before it, that a click brings the conversation forward, that nothing is
// shown while the user looks at the conversation, that leaving a window
// takes its notification away and a late click on it brings nothing back,
// and that without a service or a bus nothing is shown and nothing is reported.
// Addresses 127.0.0.160 to 127.0.0.163, 127.0.0.166, 127.0.0.167 and
// 127.0.0.172 to 127.0.0.174.

#include "live_client.h"
#include "private_session_bus.h"
#include "qt_printers.h"
#include "recording_notification_service.h"
#include "wait_until.h"

#include <QAction>
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace yarnek::test {

PrivateSessionBus& testSessionBus();

namespace {

// Collects every warning Qt or the program prints while it lives.
class WarningRecorder {
 public:
  WarningRecorder() {
    warnings().clear();
    previous_ = qInstallMessageHandler(&record);
  }
  ~WarningRecorder() { qInstallMessageHandler(previous_); }
  static QStringList& warnings() {
    static QStringList recorded;
    return recorded;
  }

 private:
  static void record(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) warnings() << message;
  }
  QtMessageHandler previous_;
};

// Calls on the bus connection the program uses, each made once the one
// before is answered. The bus and the service answer a connection's calls in
// order, so once the last is answered every call the program made before it
// was answered too, and the program has acted on the answer: a first
// notification takes two calls (the capabilities, then the notification).
void letTheProgramsBusCallsEnd() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  for (int call = 0; call < 2; ++call) {
    QDBusPendingCallWatcher watcher(bus.asyncCall(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"))));
    bool answered = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
  }
}

// The user works in another of the program's windows.
void activate(QWidget* window) {
  window->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
}

class DesktopNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testSessionBus().address().isEmpty()) << testSessionBus().errorText().toStdString();
    service_ = std::make_unique<RecordingNotificationService>(testSessionBus().address());
    ASSERT_TRUE(service_->start());
  }

  RecordingNotificationService& service() { return *service_; }
  const std::vector<RecordingNotificationService::Notification>& shown() { return service_->notifications(); }

 private:
  std::unique_ptr<RecordingNotificationService> service_;
};

TEST_F(DesktopNotifications, AMessageTheUserIsNotLookingAtIsShownAndAClickBringsItsConversationForward) {
  LiveClient app(QStringLiteral("127.0.0.160"));
  app.start();
  ASSERT_TRUE(app.logIn(QStringLiteral("abc")));
  TestServer& server = app.server();

  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("BoB"), QStringLiteral("<b>hi</b> & <a href=\"x\">bye</a>")));
  ASSERT_TRUE(waitUntil([&] { return shown().size() == 1; }));
  const auto& first = shown()[0];
  EXPECT_EQ(first.appName, "Yarnek Chat");
  EXPECT_EQ(first.replacesId, 0u);
  EXPECT_EQ(first.appIcon, "yarnek-chat");
  EXPECT_EQ(first.summary, "BoB");
  EXPECT_EQ(first.body, "&lt;b&gt;hi&lt;/b&gt; &amp; &lt;a href=\"x\"&gt;bye&lt;/a&gt;");
  EXPECT_TRUE(first.actions.contains(QStringLiteral("default")));
  EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(), "yarnek-chat");
  EXPECT_EQ(first.expireTimeout, -1);
  QWidget* bob = app.messageWindow(QStringLiteral("bob"));
  ASSERT_NE(bob, nullptr);

  // The user works in the login window; the next message replaces the
  // notification and leaves the focus where it is.
  activate(app.loginWindow());
  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("second")));
  ASSERT_TRUE(waitUntil([&] { return shown().size() == 2; }));
  EXPECT_EQ(shown()[1].body, "second");
  EXPECT_EQ(shown()[1].replacesId, shown()[0].id);
  EXPECT_TRUE(app.loginWindow()->isActiveWindow());
  EXPECT_FALSE(bob->isActiveWindow());

  service().clickNotification(shown()[1].id);
  EXPECT_TRUE(waitUntil([&] { return bob->isActiveWindow(); }));

  // Looking at the conversation: its messages are not notified. The next one
  // after the user turned away is, as a new notification (the clicked one closed).
  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("while looking")));
  ASSERT_TRUE(waitUntil([&] { return app.transcriptLines(bob).contains(QStringLiteral("bob: while looking")); }));
  activate(app.loginWindow());
  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("away again")));
  ASSERT_TRUE(waitUntil([&] { return shown().size() >= 3; }));
  // The message after it is notified next: nothing else was on its way.
  ASSERT_TRUE(server.sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("after")));
  ASSERT_TRUE(waitUntil([&] { return shown().size() >= 4; }));
  EXPECT_EQ(shown()[2].body, "away again");
  EXPECT_EQ(shown()[2].replacesId, 0u);
  EXPECT_EQ(shown()[3].body, "after");
}

// The sender's nickname is text from the server as much as the message is.
// Whether the service reads markup in the summary it does not say, so the
// summary is the same for both kinds; the body is escaped only for a service
// that reads markup in it.
TEST_F(DesktopNotifications, TheSenderReadsTheSameOnEveryServiceAndTheMessageIsEscapedOnlyWhereMarkupIsRead) {
  const char16_t* summary = u"\uff1cb\uff1ex\uff1c/b\uff1e\uff06amp;";
  const struct {
    bool readsMarkup;
    const char* address;
    const char* body;
  } cases[] = {
      {true, "127.0.0.166", "&lt;b&gt;x&lt;/b&gt; &amp; y"},
      {false, "127.0.0.161", "<b>x</b> & y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    service().setReadsMarkup(c.readsMarkup);
    const std::size_t before = shown().size();
    LiveClient app(QString::fromLatin1(c.address));
    app.start();
    ASSERT_TRUE(app.logIn(QStringLiteral("abc")));
    ASSERT_TRUE(app.server().sendPrivateMessage(QStringLiteral("<b>x</b>&amp;"), QStringLiteral("<b>x</b> & y")));
    ASSERT_TRUE(waitUntil([&] { return shown().size() == before + 1; }));
    EXPECT_EQ(shown().back().summary, QString::fromUtf16(summary));
    EXPECT_EQ(shown().back().body, QString::fromUtf8(c.body));
  }
}

// Without a notification service, or without a session bus at all, the
// message is shown in its window as always, and nothing is reported. A
// service that comes later is used from then on.
TEST_F(DesktopNotifications, WithoutAServiceOrABusNothingIsShownNorReported) {
  const struct {
    const char* name;
    const char* address;
    bool busAdvertised;
  } cases[] = {
      {"no service on the bus", "127.0.0.162", true},
      {"no session bus", "127.0.0.163", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = shown().size();
    service().stop();
    const QByteArray busAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtimeFolder = qgetenv("XDG_RUNTIME_DIR");
    if (!c.busAdvertised) {
      qunsetenv("DBUS_SESSION_BUS_ADDRESS");
      qunsetenv("XDG_RUNTIME_DIR");
    }
    {
      LiveClient app(QString::fromLatin1(c.address));
      app.start();
      ASSERT_TRUE(app.logIn(QStringLiteral("abc")));
      WarningRecorder warnings;
      ASSERT_TRUE(app.server().sendPrivateMessage(QStringLiteral("ann"), QStringLiteral("one")));
      ASSERT_TRUE(waitUntil([&] { return app.messageWindow(QStringLiteral("ann")) != nullptr; }));
      QWidget* ann = app.messageWindow(QStringLiteral("ann"));
      EXPECT_EQ(app.transcriptLines(ann), QStringList{QStringLiteral("ann: one")});
      ASSERT_NO_FATAL_FAILURE(letTheProgramsBusCallsEnd());
      EXPECT_TRUE(WarningRecorder::warnings().isEmpty()) << WarningRecorder::warnings().join(u'\n').toStdString();

      ASSERT_TRUE(service().start());
      activate(app.loginWindow());
      ASSERT_TRUE(app.server().sendPrivateMessage(QStringLiteral("ann"), QStringLiteral("two")));
      ASSERT_TRUE(waitUntil([&] { return app.transcriptLines(ann).size() == 2; }));
      if (c.busAdvertised) {
        EXPECT_TRUE(waitUntil([&] { return shown().size() == before + 1; }));
      } else {
        ASSERT_NO_FATAL_FAILURE(letTheProgramsBusCallsEnd());
        EXPECT_EQ(shown().size(), before);
      }
      EXPECT_TRUE(WarningRecorder::warnings().isEmpty()) << WarningRecorder::warnings().join(u'\n').toStdString();
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress);
    if (!runtimeFolder.isEmpty()) qputenv("XDG_RUNTIME_DIR", runtimeFolder);
  }
}

// A room line that names the user while they work elsewhere is shown as a
// notification too, one at a time for the room window; a click brings the
// room forward.
TEST_F(DesktopNotifications, ALineNamingTheUserIsShownOneAtATimeAndAClickBringsTheRoomForward) {
  LiveClient app(QStringLiteral("127.0.0.167"));
  app.start();
  ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
  QWidget* chat = app.chatWindow();
  app.loginWindow()->show();  // some other window the user works in
  activate(app.loginWindow());

  ASSERT_TRUE(app.server().sendRoomMessage(QStringLiteral("Ann"), QStringLiteral("ABC: <i>look</i>"),
                                           QStringLiteral("Lobby")));
  ASSERT_TRUE(waitUntil([&] { return shown().size() == 1; }));
  EXPECT_EQ(shown()[0].summary, "Ann in Lobby");
  EXPECT_EQ(shown()[0].body, "ABC: &lt;i&gt;look&lt;/i&gt;");
  EXPECT_EQ(shown()[0].hints.value(QStringLiteral("desktop-entry")).toString(), "yarnek-chat");

  ASSERT_TRUE(app.server().sendRoomMessage(QStringLiteral("Ann"), QStringLiteral("no mention"), QStringLiteral("Lobby")));
  ASSERT_TRUE(app.server().sendRoomMessage(QStringLiteral("Bo"), QStringLiteral("abc?"), QStringLiteral("Lobby")));
  ASSERT_TRUE(waitUntil([&] { return shown().size() == 2; }));
  EXPECT_EQ(shown()[1].summary, "Bo in Lobby");
  EXPECT_EQ(shown()[1].replacesId, shown()[0].id);
  EXPECT_TRUE(app.loginWindow()->isActiveWindow());

  service().clickNotification(shown()[1].id, QStringLiteral("token-of-the-click"));
  EXPECT_TRUE(waitUntil([&] { return chat->isActiveWindow(); }));
  EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")) << "programs started later would inherit it";
}

// A notification about a window the user has left is closed; should the
// service still report a click on it (a notification list keeps clicked
// entries, a click crosses the close), nothing comes back: a room window
// shown again would send what is typed into it to a room the user left.
TEST_F(DesktopNotifications, LeavingAWindowClosesItsNotificationAndALateClickBringsNothingBack) {
  const struct {
    const char* name;
    const char* address;
    bool room;
  } cases[] = {
      {"the room, left by Logout", "127.0.0.172", true},
      {"a conversation, closed", "127.0.0.173", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = shown().size();
    LiveClient app(QString::fromLatin1(c.address));
    app.start();
    ASSERT_TRUE(app.logInAndJoin(QStringLiteral("abc"), QStringLiteral("Lobby")));
    app.loginWindow()->show();  // some other window the user works in
    activate(app.loginWindow());
    if (c.room) {
      ASSERT_TRUE(app.server().sendRoomMessage(QStringLiteral("Ann"), QStringLiteral("abc: look"),
                                               QStringLiteral("Lobby")));
    } else {
      ASSERT_TRUE(app.server().sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("psst")));
    }
    ASSERT_TRUE(waitUntil([&] { return shown().size() == before + 1; }));
    const uint id = shown().back().id;

    if (c.room) {
      app.menuAction(QStringLiteral("mnuLogout"))->trigger();
    } else {
      app.messageWindow(QStringLiteral("bob"))->close();
    }
    EXPECT_TRUE(waitUntil([&] { return !service().closedIds().empty() && service().closedIds().back() == id; }));

    service().clickNotification(id);
    ASSERT_NO_FATAL_FAILURE(letTheProgramsBusCallsEnd());
    if (c.room) {
      EXPECT_FALSE(app.chatWindow()->isVisible());
    } else {
      EXPECT_EQ(app.messageWindow(QStringLiteral("bob")), nullptr);
    }
  }
}

// A conversation closed before the service has named its notification: the
// notification still goes, once named, though the window is gone by then.
TEST_F(DesktopNotifications, ANotificationOnItsWayWhenItsWindowIsClosedIsClosedOnceTheServiceNamesIt) {
  LiveClient app(QStringLiteral("127.0.0.174"));
  app.start();
  ASSERT_TRUE(app.logIn(QStringLiteral("abc")));
  service().holdNotifyAnswers();
  ASSERT_TRUE(app.server().sendPrivateMessage(QStringLiteral("bob"), QStringLiteral("psst")));
  ASSERT_TRUE(waitUntil([&] { return shown().size() == 1; }));
  const QPointer<QWidget> bob = app.messageWindow(QStringLiteral("bob"));
  ASSERT_NE(bob, nullptr);

  bob->close();
  ASSERT_TRUE(waitUntil([&] { return bob.isNull(); }));
  EXPECT_TRUE(service().closedIds().empty()) << "nothing was named to close yet";
  service().answerHeldNotifies();
  EXPECT_TRUE(waitUntil([&] { return service().closedIds() == std::vector<uint>{shown()[0].id}; }));
}

}  // namespace
}  // namespace yarnek::test
