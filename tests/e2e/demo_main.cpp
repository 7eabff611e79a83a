// yarnek-demo: a short scripted evening on the reference server (four people,
// all in this process), with pictures of what the user sees: the login window,
// the room list, a room chat, a private conversation and a desktop notification.
//
//   yarnek-demo [--out FOLDER] [--notification-window NAME]
//
// Under X11 (with a window manager, for frames and title bars) the windows are
// placed side by side and the screen is read; on the offscreen platform each
// window draws itself. The notification is drawn by the notification daemon
// on the session bus, into the X window named NAME; without a name or a screen
// to read, that picture is left out.

#include "desktop_client.h"
#include "notification_popup.h"
#include "server/chat_server.h"
#include "ui/qt/desktop/application_identity.h"
#include "wait_until.h"
#include "window_pictures.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace yarnek::e2e {
namespace {

using namespace std::chrono_literals;

const QString kLobby = QStringLiteral("Lobby");

class Demo {
 public:
  Demo(QString outFolder, QString address, QString notificationWindow)
      : out_(std::move(outFolder)), address_(std::move(address)), notificationWindow_(std::move(notificationWindow)) {}

  bool run() {
    // Jonas is in the Lobby and Tom listens to music before Mira comes.
    jonas_ = std::make_unique<DesktopClient>(address_);
    if (!step(jonas_->logIn(QStringLiteral("Jonas"), address_) && jonas_->joinRoom(kLobby), "Jonas joins")) return false;
    park(*jonas_);
    tom_ = std::make_unique<DesktopClient>(address_);
    if (!step(tom_->logIn(QStringLiteral("Tom"), address_) && tom_->joinRoom(QStringLiteral("Music")), "Tom joins"))
      return false;
    park(*tom_);

    // Mira fills in the login window; "Connect to Yarnek" gives the server.
    mira_ = std::make_unique<DesktopClient>(address_);
    QWidget& login = mira_->loginWindow();
    place(login, origin());
    mira_->fillLogin(QStringLiteral("Mira"), QString());
    mira_->clickConnectToYarnek();
    if (!save({&login}, "login.png")) return false;

    mira_->clickLogin();
    if (!step(test::waitUntil([&] { return mira_->rooms().size() >= 5; }, kStepWait), "Mira sees the rooms"))
      return false;
    QWidget& rooms = *mira_->roomsWindow();
    place(rooms, login.frameGeometry().topRight() + QPoint(gap(), 0));
    if (!save({&login, &rooms}, "rooms.png")) return false;

    if (!step(mira_->joinRoom(kLobby), "Mira joins the Lobby")) return false;
    QWidget& chat = mira_->chatWindow();
    place(chat, origin());
    if (!roomTalk()) return false;
    if (!save({&chat}, "chat.png")) return false;
    if (!findInChat(chat)) return false;

    if (!privateTalk(chat)) return false;
    return notificationTalk(chat);
  }

 private:
  bool roomTalk() {
    if (!say(*jonas_, "Jonas", "Hey Mira, welcome back!")) return false;
    if (!say(*mira_, "Mira", "Hi Jonas! Anyone up for the pub quiz on Friday?")) return false;

    priya_ = std::make_unique<DesktopClient>(address_);
    if (!step(priya_->logIn(QStringLiteral("Priya"), address_) && priya_->joinRoom(kLobby), "Priya joins"))
      return false;
    park(*priya_);
    if (!shownToMira(QStringLiteral("Priya has joined the room"))) return false;
    if (!say(*priya_, "Priya", "Hi all! Did someone say quiz?")) return false;
    if (!say(*jonas_, "Jonas", "Count me in. Same team as last time?")) return false;
    if (!say(*mira_, "Mira", "Yes! The Quizzly Bears ride again.")) return false;

    // Tom changes rooms from the Music room to the Lobby.
    tom_->pressShortcut(tom_->chatWindow(), QKeySequence(Qt::CTRL | Qt::Key_R));
    if (!step(test::waitUntil([&] { return tom_->rooms().size() >= 5; }, kStepWait) && tom_->joinRoom(kLobby),
              "Tom changes rooms"))
      return false;
    park(*tom_);
    if (!shownToMira(QStringLiteral("Tom has joined the room"))) return false;
    if (!say(*tom_, "Tom", "Evening! Is this where the quiz team meets?")) return false;
    if (!say(*priya_, "Priya", "It is now :)")) return false;
    return say(*mira_, "Mira", "Great, that makes four. The Crown at 7:30?");
  }

  // Mira looks the quiz up in the room's transcript: the find bar over its
  // bottom, every match marked and the count done.
  bool findInChat(QWidget& chat) {
    mira_->pressShortcut(chat, QKeySequence(Qt::CTRL | Qt::Key_F));
    auto* box = chat.findChild<QLineEdit*>(QStringLiteral("txtFind"));
    if (!step(box != nullptr && box->isVisible(), "Mira opens the find bar")) return false;
    QTest::keyClicks(box, QStringLiteral("quiz"));
    const auto* count = chat.findChild<QLabel*>(QStringLiteral("lblFindCount"));
    const auto counted = [&] {
      return count != nullptr && count->text().contains(QStringLiteral(" of ")) && !count->text().endsWith(u'+');
    };
    if (!step(test::waitUntil(counted, kStepWait), "the find bar counts the matches")) return false;
    const bool saved = save({&chat}, "find.png");
    QTest::keyClick(box, Qt::Key_Escape);
    return saved;
  }

  bool privateTalk(QWidget& chat) {
    QWidget* miraSide = mira_->openConversation(QStringLiteral("Jonas"));
    if (!step(miraSide != nullptr, "Mira opens a conversation with Jonas")) return false;
    place(*miraSide, QPoint(origin().x(), chat.frameGeometry().bottom() + gap()));
    mira_->sayPrivately(*miraSide, QStringLiteral("Psst \u2014 do you still have last year's answers?"));

    QWidget* jonasSide = nullptr;
    if (!step(test::waitUntil([&] { return (jonasSide = jonas_->conversationWith(QStringLiteral("Mira"))) != nullptr; },
                              kStepWait),
              "Jonas's conversation window opens"))
      return false;
    place(*jonasSide, miraSide->frameGeometry().topRight() + QPoint(gap(), 0));
    jonas_->sayPrivately(*jonasSide, QStringLiteral("Ha, no way. We win fair and square this time!"));
    if (!privateLineArrives(*miraSide, "Jonas: Ha, no way.")) return false;
    mira_->sayPrivately(*miraSide, QStringLiteral("Fine, fine. Then I'm bringing the snacks."));
    if (!privateLineArrives(*jonasSide, "Mira: Fine, fine.")) return false;
    jonas_->sayPrivately(*jonasSide, QStringLiteral("Deal. Crisps, not carrots, please."));
    if (!privateLineArrives(*miraSide, "Jonas: Deal.")) return false;

    // Mira starts an answer: Jonas's window tells him she is typing.
    miraSide->raise();
    miraSide->activateWindow();
    mira_->typeInto(*miraSide, QStringLiteral("Carrots are a snack too"));
    if (!step(test::waitUntil([&] { return DesktopClient::statusOf(*jonasSide).contains(QStringLiteral("typing")); },
                              kStepWait),
              "Jonas sees that Mira is typing"))
      return false;
    return save({miraSide, jonasSide}, "private.png");
  }

  // Mira is back in the room when Jonas answers, so the desktop shows his
  // message; the picture has her conversation window beside the popup. The
  // session does not depend on the picture: where it cannot be taken, it is
  // left out with a note.
  bool notificationTalk(QWidget& chat) {
    if (!screenCanBeRead()) return leaveOutNotification("the screen cannot be read");
    if (notificationWindow_.isEmpty()) return leaveOutNotification("no notification daemon's window was named");
    QWidget* miraSide = mira_->conversationWith(QStringLiteral("Jonas"));
    QWidget* jonasSide = jonas_->conversationWith(QStringLiteral("Mira"));
    if (!step(miraSide && jonasSide, "Both conversation windows are still open")) return false;

    // The popups of the conversation so far time out first, so that the
    // picture shows the new one alone.
    if (!waitForPopup([](const std::optional<QRect>& popup) { return !popup; }, 30s))
      return leaveOutNotification("earlier notifications stayed on screen");
    place(chat, origin());
    jonas_->sayPrivately(*jonasSide, QStringLiteral("Fine, carrots too. See you at The Crown!"));
    if (!privateLineArrives(*miraSide, "Jonas: Fine, carrots too.")) return false;

    std::optional<QRect> popup;
    if (!waitForPopup([&popup](const std::optional<QRect>& shown) { return (popup = shown).has_value(); }, 10s))
      return leaveOutNotification("no notification came on screen");
    moveBeside(*miraSide, *popup);
    return save({miraSide}, "notification.png", *popup);
  }

  // Asks for the popup a few times a second: each look is a process of its own.
  bool waitForPopup(const std::function<bool(const std::optional<QRect>&)>& done,
                    std::chrono::milliseconds timeout) const {
    return test::waitUntil(
        [&] {
          if (done(notificationPopup(notificationWindow_))) return true;
          test::pumpEvents(150ms);
          return false;
        },
        timeout);
  }

  static bool leaveOutNotification(const char* why) {
    std::fprintf(stderr, "yarnek-demo: no notification.png: %s\n", why);
    return true;
  }

  bool say(DesktopClient& who, const char* nickname, const char* text) {
    who.say(QString::fromUtf8(text));
    return shownToMira(QString::fromUtf8(nickname) + QStringLiteral(": ") + QString::fromUtf8(text));
  }

  bool shownToMira(const QString& line) {
    return step(test::waitUntil([&] { return mira_->chatTranscript().contains(line); }, kStepWait),
                qPrintable(QStringLiteral("Mira sees \"%1\"").arg(line)));
  }

  bool privateLineArrives(QWidget& window, const char* start) {
    const QString wanted = QString::fromUtf8(start);
    return step(test::waitUntil([&] { return DesktopClient::transcriptOf(window).contains(wanted); }, kStepWait),
                start);
  }

  // Another person's windows: out of the way of the pictures.
  void park(DesktopClient& client) {
    settle();  // a window manager ignores requests for windows it has not taken on yet
    for (QWidget* window : {&client.loginWindow(), &client.chatWindow(), client.roomsWindow()}) {
      if (window && window->isVisible()) {
        window->showMinimized();
        test::waitUntil([window] { return window->isMinimized(); }, 1s);
      }
    }
  }

  void place(QWidget& window, QPoint topLeft) {
    settle();
    window.move(topLeft);
    window.raise();
    window.activateWindow();
    settle();
  }

  // Beside the popup, top edges level: to its left where the screen has room,
  // else to its right. Not activated: the user is still in another window.
  static void moveBeside(QWidget& window, const QRect& popup) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    int x = popup.left() - gap() - window.frameGeometry().width();
    if (x < screen.left()) x = popup.right() + 1 + gap();
    settle();
    window.move(x, popup.top());
    settle();
  }

  QPoint origin() const {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    return screen.topLeft() + QPoint(48, 40);
  }
  static int gap() { return 28; }

  // Lets the window manager and the painting catch up.
  static void settle() { test::pumpEvents(400ms); }

  static bool step(bool happened, const char* what) {
    if (!happened) std::fprintf(stderr, "yarnek-demo: this did not happen: %s\n", what);
    return happened;
  }

  bool save(const QList<QWidget*>& windows, const char* name, const QRect& alsoOnScreen = QRect()) {
    const QString path = QDir(out_).filePath(QString::fromLatin1(name));
    test::pumpEvents(800ms);  // every window drawn, the screen's leftovers repainted
    const QImage picture = pictureOf(windows, alsoOnScreen);
    if (picture.isNull() || !picture.save(path)) {
      std::fprintf(stderr, "yarnek-demo: cannot write %s\n", qPrintable(path));
      return false;
    }
    std::printf("%s\n", qPrintable(QDir::cleanPath(QDir::current().absoluteFilePath(path))));
    std::fflush(stdout);
    return true;
  }

  QString out_;
  QString address_;
  QString notificationWindow_;
  std::unique_ptr<DesktopClient> jonas_;
  std::unique_ptr<DesktopClient> tom_;
  std::unique_ptr<DesktopClient> priya_;
  std::unique_ptr<DesktopClient> mira_;
};

// The service's port on 127.0.0.1, as the client's "Connect to Yarnek"
// button expects; another loopback address when a server already runs there.
std::unique_ptr<server::ChatServer> startServer() {
  for (const char* address : {"127.0.0.1", "127.0.0.39"}) {
    server::ServerOptions options;
    options.address = QHostAddress(QString::fromLatin1(address));
    options.rooms = {QStringLiteral("Lobby"), QStringLiteral("Games"), QStringLiteral("Music"),
                     QStringLiteral("Movies & TV"), QStringLiteral("Help Desk")};
    auto server = std::make_unique<server::ChatServer>(options);
    if (server->listen()) return server;
  }
  return nullptr;
}

}  // namespace
}  // namespace yarnek::e2e

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  yarnek::qtui::identifyApplication();

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("A scripted Yarnek Chat session that takes screenshots."));
  parser.addHelpOption();
  const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                                     QStringLiteral("folder"), QStringLiteral("screenshots"));
  parser.addOption(outOption);
  const QCommandLineOption notificationOption(
      QStringLiteral("notification-window"),
      QStringLiteral("The X window name the notification daemon draws its popups into (dunst: Dunst)."),
      QStringLiteral("name"));
  parser.addOption(notificationOption);
  parser.process(app);
  const QString out = parser.value(outOption);
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "yarnek-demo: cannot create %s\n", qPrintable(out));
    return 1;
  }

  const std::unique_ptr<yarnek::server::ChatServer> server = yarnek::e2e::startServer();
  if (!server) {
    std::fprintf(stderr, "yarnek-demo: no loopback address is free for the server on port 5106\n");
    return 1;
  }
  yarnek::e2e::Demo demo(out, server->address().toString(), parser.value(notificationOption));
  return demo.run() ? 0 : 1;
}
