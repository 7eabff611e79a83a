// Dialogs, the event pump, timers, clock texts and the program's end.

#include "ui/qt/windows/clock_texts.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/windows/security_lock.h"

#include "qt_printers.h"
#include "wait_until.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace yarnek::qtui {
namespace {

using namespace std::chrono_literals;

// Acts on the modal dialog once it is open.
void whenDialogOpens(std::function<void(QWidget*)> act) {
  // Has to be called before the dialog is opened, because opening it blocks the test in the
  // dialog's own event loop. The timer fires inside that loop, so callers may capture their locals
  // by reference.
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* dialog = nullptr;
    // If no dialog becomes active within two seconds, act is not called and the values the test
    // wanted to collect stay empty.
    if (QTest::qWaitFor([&] { return (dialog = QApplication::activeModalWidget()) != nullptr; }, 2000)) act(dialog);
  });
}

TEST(Toolkit, MessageBoxShowsThePromptUnderTheProgramTitle) {
  QtToolkit toolkit;
  QString title, text;
  whenDialogOpens([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // Closing the dialog is what lets messageBox return, so everything has to be read from it
    // before this line.
    box->accept();
  });
  toolkit.messageBox(QStringLiteral("About Yarnek Chat\r\n\r\nName: <b>x</b>"));
  EXPECT_EQ(title, QStringLiteral("Yarnek Chat-Client"));
  // The CR LF pairs reach the box as single line feeds, and the tags stay visible because the
  // format is plain text.
  EXPECT_EQ(text, QStringLiteral("About Yarnek Chat\n\nName: <b>x</b>"));
}

TEST(Toolkit, InputBoxStartsWithItsInitialTextAndGivesTheTypedTextOrNothing) {
  QtToolkit toolkit;
  struct Case {
    QString initial;
    QString typed;
    bool ok;
    QString result;
  };
  // Accepting gives back the text with its outer spaces kept. Rejecting gives an empty result,
  // even when something was typed or the initial text was left as it was.
  const Case cases[] = {
      {QString(), QStringLiteral("  my room "), true, QStringLiteral("  my room ")},
      {QString(), QStringLiteral("typed"), false, QString()},
      {QStringLiteral("a <b>x</b>"), QStringLiteral("a <b>x</b>"), true, QStringLiteral("a <b>x</b>")},
      {QStringLiteral("kept"), QStringLiteral("kept"), false, QString()},
  };
  for (const Case& c : cases) {
    QString title, prompt;
    whenDialogOpens([&](QWidget* dialog) {
      auto* input = qobject_cast<QInputDialog*>(dialog);
      ASSERT_NE(input, nullptr);
      title = input->windowTitle();
      prompt = input->labelText();
      EXPECT_EQ(input->textValue(), c.initial);
      input->setTextValue(c.typed);
      c.ok ? input->accept() : input->reject();
    });
    EXPECT_EQ(toolkit.inputBox(QStringLiteral("Please type:"), QStringLiteral("Create a room"), c.initial), c.result);
    EXPECT_EQ(title, QStringLiteral("Create a room"));
    EXPECT_EQ(prompt, QStringLiteral("Please type:"));
  }
}

TEST(Toolkit, RunEventsForWaitsItsTimeWhileEventsRun) {
  QtToolkit toolkit;
  bool ran = false;
  // Due well within the 60 ms, so it fires only if events are handled during the wait; a plain
  // sleep would leave ran false.
  QTimer::singleShot(5ms, [&] { ran = true; });
  QElapsedTimer clock;
  clock.start();
  toolkit.runEventsFor(60ms);
  EXPECT_GE(clock.elapsed(), 60);
  EXPECT_TRUE(ran);
}

TEST(Toolkit, TimerTicksUntilDisabledAndMayBeDestroyedInItsOwnTick) {
  QtToolkit toolkit;
  int ticks = 0;
  std::unique_ptr<ui::Timer> timer;
  timer = toolkit.createTimer(1ms, [&] {
    if (++ticks == 3) timer.reset();
  });
  EXPECT_FALSE(timer->isEnabled());  // created disabled
  timer->setEnabled(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return timer == nullptr; }, 2000));
  EXPECT_TRUE(test::letPendingEventsRun());
  EXPECT_EQ(ticks, 3);
}

struct ClosingSocket : ui::Socket {
  int closes = 0;
  void setEvents(ui::SocketEvents*) override {}
  void close() override { ++closes; }
  void connectToServer(const QString&, const QString&) override {}
  void connectSecurely(const QString&, const QString&) override {}
  void trustCertificate() override {}
  int state() const override { return 0; }
  void sendData(const QString&) override {}
  QString getData() override { return {}; }
  qint64 bytesSent() const override { return 0; }
  qint64 unacknowledgedBytes() const override { return 0; }
};

struct LoginEvents : ui::LoginWindowEvents {
  int unloads = 0;
  void loginClicked() override {}
  void cykClicked() override {}
  void unloadRequested() override { ++unloads; }
};

TEST(Toolkit, EndingTheProgramClosesEverythingAndRaisesNothingMore) {
  QtToolkit toolkit;
  ClosingSocket socket;
  LoginEvents loginEvents;
  toolkit.setSocket(&socket);
  toolkit.setEventSinks({&loginEvents, nullptr, nullptr});
  toolkit.loginWindow().show();
  toolkit.chatWindow().show();
  toolkit.loadRoomsWindow().show();
  int ticks = 0;
  auto timer = toolkit.createTimer(1ms, [&] { ++ticks; });
  timer->setEnabled(true);

  toolkit.endProgram();
  EXPECT_EQ(socket.closes, 1);
  EXPECT_FALSE(toolkit.loginWindow().isVisible());
  EXPECT_FALSE(toolkit.chatWindow().isVisible());
  EXPECT_FALSE(toolkit.roomsWindow()->isVisible());

  dynamic_cast<QWidget&>(toolkit.loginWindow()).close();
  EXPECT_TRUE(test::letPendingEventsRun());
  EXPECT_EQ(loginEvents.unloads, 0);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(toolkit.inputBox(QStringLiteral("p"), QStringLiteral("t"), QString()), QString());  // returns at once
}

struct EndingLoginEvents : LoginEvents {
  QtToolkit* toolkit = nullptr;
  void unloadRequested() override {
    // Counts the request before ending the program, so a second request raised by the end itself
    // would show in unloads.
    LoginEvents::unloadRequested();
    toolkit->endProgram();
  }
};

TEST(Toolkit, TheProgramRunsUntilTheLoginCloseBoxEndsIt) {
  QtToolkit toolkit;
  EndingLoginEvents loginEvents;
  loginEvents.toolkit = &toolkit;
  toolkit.setEventSinks({&loginEvents, nullptr, nullptr});
  toolkit.loginWindow().show();
  toolkit.chatWindow().show();  // no other window keeps the program alive

  QObject scope;  // cancels the safety stop once the test is over
  // Fires once exec() is running, which makes the close come from inside the event loop as a
  // user's click would.
  QTimer::singleShot(0, &scope, [&] { dynamic_cast<QWidget&>(toolkit.loginWindow()).close(); });
  // If the program does not end by itself, this stops it with 1, so the test fails instead of
  // hanging.
  QTimer::singleShot(5000, &scope, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(toolkit.exec(), 0);
  EXPECT_EQ(loginEvents.unloads, 1);
  EXPECT_TRUE(toolkit.programEnded());
}

TEST(ClockTexts, TimeOfDayHasSecondsAndNoTimeZone) {
  const QTime time(14, 5, 9);
  struct Case {
    const char* locale;
    QString text;
  };
  const Case cases[] = {
      {"en_US", QStringLiteral("2:05:09\u202fPM")},
      {"de_DE", QStringLiteral("14:05:09")},
      {"C", QStringLiteral("14:05:09")},
  };
  for (const Case& c : cases) {
    QString text = timeOfDayText(QLocale(QString::fromLatin1(c.locale)), time);
    // The expected English text has the narrow no-break space, so an ordinary space is turned into
    // one before comparing. The other two texts contain no space and pass through unchanged.
    text.replace(u' ', u'\u202f');  // CLDR versions differ in the space before AM/PM
    EXPECT_EQ(text, c.text) << c.locale;
  }
}

}  // namespace
}  // namespace yarnek::qtui

namespace yarnek::qtui {
namespace {

// Only the button that says so trusts a server's key: Enter and Escape by
// habit, or the close box, decline.
TEST(Toolkit, TheCertificateDialogTrustsOnlyByItsOwnButton) {
  const struct {
    const char* name;
    void (*answer)(QMessageBox& box);
    bool trusted;
  } cases[] = {
      {"Trust this server", [](QMessageBox& box) { box.findChild<QPushButton*>(QStringLiteral("cmdTrust"))->click(); },
       true},
      {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
      {"Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
      {"close box", [](QMessageBox& box) { box.close(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QtToolkit toolkit;
    QString text;
    whenDialogOpens([&](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      text = box->text();
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      c.answer(*box);
    });
    EXPECT_EQ(toolkit.confirmCertificate(QStringLiteral("The server <b>x</b>\r\nAB:CD")), c.trusted);
    EXPECT_EQ(text, QStringLiteral("The server <b>x</b>\nAB:CD"));
  }
}

struct NoMessageEvents : ui::MessageWindowEvents {
  void sendClicked() override {}
  void sendBoxChanged() override {}
  void sendBoxKeyDown(int&, int) override {}
  void closed() override {}
};

QLabel* lockOf(ui::Window& window) {
  return dynamic_cast<QWidget&>(window).findChild<QLabel*>(QString::fromLatin1(kSecurityLockName));
}

TEST(Toolkit, TheSecureSessionsLockIsInEveryWindowOpenOrOpenedLaterAndOnlyWhileItLasts) {
  QtToolkit toolkit;
  NoMessageEvents events;
  ui::MessageView& before = toolkit.loadMessageWindow(events);
  toolkit.chatWindow();
  EXPECT_EQ(lockOf(toolkit.loginWindow()), nullptr) << "a plain session's windows have nothing new";
  EXPECT_EQ(lockOf(before), nullptr);

  toolkit.showSecureSession(QStringLiteral("Encrypted connection to <i>host</i>\nCertificate SHA-256: AB"));
  ui::MessageView& after = toolkit.loadMessageWindow(events);
  ui::RoomsView& rooms = toolkit.loadRoomsWindow();
  for (ui::Window* window : std::initializer_list<ui::Window*>{&toolkit.loginWindow(), &toolkit.chatWindow(), &before,
                                                                 &after, &rooms}) {
    SCOPED_TRACE(window->caption().toStdString());
    QLabel* lock = lockOf(*window);
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->isHidden());
    EXPECT_EQ(lock->focusPolicy(), Qt::NoFocus) << "the tab order stays the design's";
    EXPECT_TRUE(lock->toolTip().contains(u"&lt;i&gt;host&lt;/i&gt;<br>Certificate SHA-256: AB"))
        << "the host shown as typed, never as markup: " << lock->toolTip().toStdString();
    EXPECT_EQ(lock->accessibleName(), QStringLiteral("Encrypted connection"));
  }

  toolkit.showSecureSession(std::nullopt);
  for (ui::Window* window : std::initializer_list<ui::Window*>{&toolkit.loginWindow(), &after, &rooms})
    EXPECT_TRUE(lockOf(*window)->isHidden());
}

}  // namespace
}  // namespace yarnek::qtui
