// The main path as a blind user hears it, with the Orca screen reader itself
// listening (run under with-screen-reader.sh, which points ORCA_DEBUG_FILE
// at its log): Mira logs in and is told she is connected, joins the Lobby,
// and a line Jonas writes there is spoken to her.

#include "desktop_client.h"
#include "reference_server.h"
#include "wait_until.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace yarnek::e2e {
namespace {

using namespace std::chrono_literals;

// What Orca spoke so far, one utterance a line (an utterance of several
// lines joined): the log writes each as SPEECH OUTPUT: 'text' and its voice.
QString spokenSoFar(const QString& log) {
  QFile file(log);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromUtf8(file.readAll());
  const QString mark = QStringLiteral("SPEECH OUTPUT: '");
  QString spoken;
  for (qsizetype at = text.indexOf(mark); at >= 0; at = text.indexOf(mark, at)) {
    at += mark.size();
    const qsizetype end = text.indexOf(u'\'', at);
    spoken += text.mid(at, end < 0 ? -1 : end - at).replace(u'\n', u' ') + u'\n';
  }
  return spoken;
}

// While a screen reader listens, Qt hands each key to it first and handles
// the key only once it answers, later in the event loop; a test that types
// and then clicks would click before its text is in. So the fields are
// filled and the buttons clicked, never typed: the keys are not what this
// test is about.
bool logInWithoutKeys(DesktopClient& client, const QString& nickname, const QString& server) {
  client.loginWindow().findChild<QLineEdit*>(QStringLiteral("txtNick"))->setText(nickname);
  client.loginWindow().findChild<QLineEdit*>(QStringLiteral("txtServer"))->setText(server);
  client.clickLogin();
  return test::waitUntil([&] { return client.roomsWindow() && !client.rooms().isEmpty(); }, kStepWait);
}

void sayWithoutKeys(DesktopClient& client, const QString& text) {
  client.chatWindow().findChild<QPlainTextEdit*>(QStringLiteral("txtSend"))->setPlainText(text);
  QTest::mouseClick(client.chatWindow().findChild<QPushButton*>(QStringLiteral("cmdSend")), Qt::LeftButton);
}

// Orca takes its time on a busy machine: each of its steps waits this long at most.
constexpr std::chrono::milliseconds kHeard = 30s;

TEST(ScreenReader, APersonLogsInJoinsARoomAndHearsALineArrive) {
  const QString log = qEnvironmentVariable("ORCA_DEBUG_FILE");
  if (log.isEmpty()) GTEST_SKIP() << "no screen reader listens: run under tests/e2e/with-screen-reader.sh";
  const QString address = QStringLiteral("127.0.26.30");
  QString error;
  const auto server = listeningServer(address, error);
  ASSERT_TRUE(server) << error.toStdString();

  DesktopClient mira(address);
  ASSERT_TRUE(logInWithoutKeys(mira, QStringLiteral("Mira"), address)) << mira.status().toStdString();
  EXPECT_TRUE(test::waitUntil([&] { return spokenSoFar(log).contains(QStringLiteral("Connected")); }, kHeard))
      << spokenSoFar(log).toStdString();
  ASSERT_TRUE(mira.joinRoom(QStringLiteral("Lobby")));

  DesktopClient jonas(address);
  ASSERT_TRUE(logInWithoutKeys(jonas, QStringLiteral("Jonas"), address)) << jonas.status().toStdString();
  ASSERT_TRUE(jonas.joinRoom(QStringLiteral("Lobby")));
  sayWithoutKeys(jonas, QStringLiteral("anyone for chess"));
  ASSERT_TRUE(test::waitUntil([&] { return mira.chatTranscript().contains(QStringLiteral("anyone for chess")); },
                              kStepWait));
  EXPECT_TRUE(test::waitUntil(
      [&] {
        const QString spoken = spokenSoFar(log);
        return spoken.contains(QStringLiteral("notification")) && spoken.contains(QStringLiteral(": anyone for chess"));
      },
      kHeard))
      << spokenSoFar(log).toStdString();
}

}  // namespace
}  // namespace yarnek::e2e
