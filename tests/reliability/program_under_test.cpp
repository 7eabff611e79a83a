#include "program_under_test.h"

#include "ui/windows.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace yarnek::test {

ProgramUnderTest::ProgramUnderTest(const QString& address, ProgramOptions options)
    : folder_(std::make_unique<QTemporaryDir>()),
      programFolder_(folder_->filePath(QStringLiteral("program"))),
      userDataFolder_(folder_->filePath(QStringLiteral("user-data"))),
      address_(address),
      server_(address) {
  QDir().mkpath(programFolder_);
  if (options.listen && !server_.listen())
    ADD_FAILURE() << "cannot listen on " << address.toStdString() << ": " << server_.errorString().toStdString();
  client_.emplace(ClientFolders{programFolder_, userDataFolder_}, QStringLiteral("127.0.0.1"), options.connectTimeout,
                  options.deadConnection, options.retry);
}

ProgramUnderTest::ProgramUnderTest(const QString& address, const QString& programFolder,
                                   const QString& userDataFolder)
    : programFolder_(programFolder), userDataFolder_(userDataFolder), address_(address), server_(address) {
  client_.emplace(ClientFolders{programFolder_, userDataFolder_});
}

// Members are destroyed in reverse order of declaration: the client first, then the server, and
// the temporary folder last, so the folder outlives the client that uses it.
ProgramUnderTest::~ProgramUnderTest() = default;

void ProgramUnderTest::closeLoginWindow() {
  if (QWidget* login = loginWindow()) login->close();
}

QWidget* ProgramUnderTest::messageWindow(const QString& title) {
  for (QWidget* widget : DesktopHarness::messageWindows())
    if (dynamic_cast<ui::Window*>(widget)->caption() == title) return widget;
  return nullptr;
}

QString ProgramUnderTest::loginStatus() { return toolkit().loginWindow().stat().panelText(1); }

QString ProgramUnderTest::nickField() { return toolkit().loginWindow().txtNick().text(); }

QString ProgramUnderTest::serverField() { return toolkit().loginWindow().txtServer().text(); }

int ProgramUnderTest::listCount(QWidget* window, const QString& listName) {
  auto* list = childNamed<QListWidget>(window, listName);
  // A missing list gives -1, which keeps it apart from an empty one, which gives 0.
  return list ? list->count() : -1;
}

QString ProgramUnderTest::listEntry(QWidget* window, const QString& listName, int index) {
  auto* list = childNamed<QListWidget>(window, listName);
  // Index 1 reads item 0. In a list of three, 0 and 4 give a null string, as does a missing list.
  return list && index >= 1 && index <= list->count() ? list->item(index - 1)->text() : QString();
}

void ProgramUnderTest::retype(QWidget* window, const QString& boxName, const QString& text) {
  QLineEdit* box = selectAllIn(window, boxName);
  if (box == nullptr) return;
  QTest::keyClick(box, Qt::Key_Delete);
  typeCharacters(box, text);
}

void ProgramUnderTest::clickLogin(const QString& nickname) {
  QWidget* login = loginWindow();
  retype(login, QStringLiteral("txtNick"), nickname);
  retype(login, QStringLiteral("txtServer"), address_);
  click(login, QStringLiteral("cmdLogin"));
}

bool ProgramUnderTest::logIn(const QString& nickname) {
  // Counted before the click, so an earlier connection cannot satisfy the wait: with two so far,
  // the login needs a third.
  const int connectionsBefore = server_.connectionCount();
  clickLogin(nickname);
  const QByteArray expected = loginPacketBytes(nickname);
  // The size is waited for before the bytes are compared, as a packet may arrive in pieces. The
  // comparison is exact, so an extra byte fails too.
  const bool done = server_.waitForConnections(connectionsBefore + 1) &&
                    server_.waitForBytes(expected.size()) && server_.received() == expected &&
                    waitForStatus(QStringLiteral("Connected"));
  // Cleared after a failed login as well, so a later step does not see these bytes.
  server_.clearReceived();
  return done;
}

bool ProgramUnderTest::logInAndJoin(const QString& nickname, const QString& room) {
  if (!logIn(nickname) || !offerRoomAndDoubleClick(server_, *client_, room)) return false;
  const QByteArray join = joinRoomPacketBytes(nickname, room);
  // The title is compared once, as soon as the window is visible, without a wait of its own.
  const bool done = server_.waitForBytes(join.size()) && server_.received() == join &&
                    waitUntil([&] { return chatWindow()->isVisible(); }) &&
                    chatWindow()->windowTitle() == QStringLiteral("Chat Room -- ") + room;
  server_.clearReceived();
  return done;
}

bool ProgramUnderTest::waitForStatus(const QString& status, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return loginStatus() == status; }, timeout);
}

bool ProgramUnderTest::waitForLine(QWidget* window, const QString& line, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return transcriptLines(window).contains(line); }, timeout);
}

}  // namespace yarnek::test
