// SIGTERM (the desktop session ending, `kill`) and SIGINT (Ctrl+C) end
// yarnek-chat as closing its login window does: the login is remembered,
// and the program ends as a program does, with success. The program runs as
// built, copied into a folder of the test's own (Log.dat is kept beside the
// program), on the offscreen platform.

#include "qt_printers.h"
#include "wait_until.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace yarnek::test {
namespace {

// Whether anything was written under `folder`: the history the program
// opens from its event loop, once its windows are up.
bool holdsAFile(const QString& folder) {
  QDirIterator entries(folder, QDir::Files, QDirIterator::Subdirectories);
  return entries.hasNext();
}

TEST(TerminationSignals, EndTheProgramAsClosingTheLoginWindowDoesSavingTheLoginFirst) {
  for (const auto& [name, signal] : {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGINT", SIGINT}}) {
    SCOPED_TRACE(name);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("yarnek-chat"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(YARNEK_CHAT_BINARY), program));
    const QString data = folder.filePath(QStringLiteral("data"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(QLatin1String(variable));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted());
    const bool running = waitUntil([&] { return holdsAFile(data); }, std::chrono::seconds(30));
    if (!running) process.kill();
    ASSERT_TRUE(running) << process.readAllStandardError().toStdString();

    ASSERT_EQ(::kill(pid_t(process.processId()), signal), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QFile saved(folder.filePath(QStringLiteral("Log.dat")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("Nick=Yarnek\r\nServ=Enter Server IP here\r\n"));
  }
}

}  // namespace
}  // namespace yarnek::test
