// yarnek-chat's and yarnek-server's command lines, run as the built programs
// with no display at all (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM):
// --help, --version and a mistake answer without one, and yarnek-chat,
// asked to show its windows there, says that it has no display. And
// yarnek-chat still starts to its login window, with Qt's own options or
// with none.

#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace yarnek::test {
namespace {

struct Finished {
  int status = -1;  // -1 when the program crashed or did not end
  QString out;
  QString err;
};

using Variables = QList<std::pair<QString, QString>>;

// Runs `program` to its end, at most 30 s, with no display; `platform`, when
// given, goes into QT_QPA_PLATFORM, `dataHome` into XDG_DATA_HOME and
// `variables` into the environment.
Finished run(const QString& program, const QStringList& arguments, const QString& platform = {},
             const QString& dataHome = {}, const Variables& variables = {}) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (!dataHome.isEmpty()) environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QLatin1String(name));
  if (!platform.isEmpty()) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
  for (const auto& [name, value] : variables) environment.insert(name, value);
  environment.insert(QStringLiteral("YARNEK_HISTORY"), QStringLiteral("off"));  // nothing left in the user's folder
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  Finished finished;
  if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit) {
    finished.status = process.exitCode();
  } else {
    process.kill();
    process.waitForFinished();
  }
  finished.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  finished.err = QString::fromLocal8Bit(process.readAllStandardError());
  return finished;
}

const QString kChat = QStringLiteral(YARNEK_CHAT_BINARY);
const QString kServer = QStringLiteral(YARNEK_SERVER_BINARY);
const QString kVersion = QStringLiteral(YARNEK_PROJECT_VERSION);

struct Case {
  QString program;
  QStringList arguments;
  int status;
  QStringList out;  // each of these is in stdout; none: stdout is empty
  QStringList err;  // the same for stderr
};

// True when `text` holds every one of `parts`, or is empty when there are none.
bool holdsAll(const QString& text, const QStringList& parts) {
  if (parts.isEmpty()) return text.isEmpty();
  return std::all_of(parts.begin(), parts.end(), [&](const QString& part) { return text.contains(part); });
}

TEST(CommandLine, AnswersWithoutADisplay) {
  const QString chatHelp = QStringLiteral("Try 'yarnek-chat --help'");
  const QString serverHelp = QStringLiteral("Try 'yarnek-server --help'");
  const Case cases[] = {
      {kChat, {"--help"}, 0, {"Usage: yarnek-chat [options]", "--version"}, {}},
      {kChat, {"--version"}, 0, {"yarnek-chat " + kVersion + "\n"}, {}},
      // Qt's options with their values are let through, not taken for mistakes.
      {kChat, {"-platform", "offscreen", "-style=Fusion", "-v"}, 0, {"yarnek-chat " + kVersion + "\n"}, {}},
      {kChat, {"--bogus"}, 2, {}, {"yarnek-chat: Unknown option 'bogus'", chatHelp}},
      {kChat, {"-x"}, 2, {}, {"Unknown option 'x'", chatHelp}},
      {kChat, {"chat.example"}, 2, {}, {"unexpected argument: chat.example", chatHelp}},
      {kServer, {"--help"}, 0, {"Usage: yarnek-server [options]", "--version", "--probe-interval"}, {}},
      {kServer, {"--version"}, 0, {"yarnek-server " + kVersion + "\n"}, {}},
      {kServer, {"--bogus"}, 2, {}, {"yarnek-server: Unknown option 'bogus'", serverHelp}},
      {kServer, {"--port", "x"}, 2, {}, {"yarnek-server: not a port: x", serverHelp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.program.section(u'/', -1) + u' ' + c.arguments.join(u' ')).toStdString());
    const Finished finished = run(c.program, c.arguments);
    EXPECT_EQ(finished.status, c.status) << finished.err.toStdString();
    EXPECT_TRUE(holdsAll(finished.out, c.out)) << finished.out.toStdString();
    EXPECT_TRUE(holdsAll(finished.err, c.err)) << finished.err.toStdString();
  }
}

TEST(CommandLine, ChatStartsToItsLoginWindowWithQtsOptionsOrNone) {
  const QString login = QStringLiteral("SHOWN frmClient \"Yarnek Chat - Login\" platform=offscreen");
  const struct {
    QStringList arguments;
    QString platform;  // QT_QPA_PLATFORM
    QString shown;
  } cases[] = {
      {{}, QStringLiteral("offscreen"), login},
      {{"-platform", "offscreen"}, {}, login},
      {{"--platform", "offscreen", "-style", "Fusion", "-reverse"}, {}, login + " style=fusion rtl=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    const Finished finished = run(QStringLiteral(YARNEK_CHAT_PROBED_BINARY), c.arguments, c.platform);
    EXPECT_EQ(finished.status, 0) << finished.err.toStdString();
    EXPECT_TRUE(finished.out.startsWith(c.shown)) << finished.out.toStdString();
  }
}

// Started where no display can be reached, the program says so in plain
// words, and how to run it without one, and fails as a program does, not by
// a crash; what the platform says on the way is kept when it starts after all.
TEST(CommandLine, ChatWithoutADisplaySaysSoAndFailsWithoutACrash) {
  const QString offscreenAdvice = QStringLiteral("start it with: yarnek-chat -platform offscreen");
  const QString noDisplay = QStringLiteral("yarnek-chat: no display was found");
  const struct {
    const char* name;
    QString platform;
    Variables variables;
    QStringList err;
  } cases[] = {
      {"nothing set", {}, {}, {noDisplay, offscreenAdvice}},
      // Nothing listens on the X server's port of this address.
      {"an X display that does not answer", QStringLiteral("xcb"), {{"DISPLAY", "127.0.28.1:0"}},
       {noDisplay, QStringLiteral("127.0.28.1:0"), offscreenAdvice}},
      {"a Wayland display that is not there", QStringLiteral("wayland"),
       {{"WAYLAND_DISPLAY", "yarnek-no-such-display"}, {"XDG_RUNTIME_DIR", QDir::tempPath()}},
       {noDisplay, QStringLiteral("wl_display"), offscreenAdvice}},
      {"a platform that is not installed", QStringLiteral("no-such-platform"), {},
       {QStringLiteral("yarnek-chat: its windows could not be shown"), QStringLiteral("no-such-platform"),
        offscreenAdvice}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Finished finished = run(kChat, {}, c.platform, {}, c.variables);
    EXPECT_EQ(finished.status, 1) << finished.err.toStdString();
    EXPECT_TRUE(holdsAll(finished.err, c.err)) << finished.err.toStdString();
    EXPECT_FALSE(finished.err.contains(QStringLiteral("Reinstalling"))) << finished.err.toStdString();
    EXPECT_TRUE(finished.out.isEmpty()) << finished.out.toStdString();
  }

  const Finished fellBack =
      run(QStringLiteral(YARNEK_CHAT_PROBED_BINARY), {}, QStringLiteral("no-such-platform;offscreen"));
  EXPECT_EQ(fellBack.status, 0) << fellBack.err.toStdString();
  EXPECT_TRUE(fellBack.out.startsWith(QStringLiteral("SHOWN frmClient"))) << fellBack.out.toStdString();
  EXPECT_TRUE(fellBack.err.contains(QStringLiteral("qt.qpa.plugin: Could not find the Qt platform plugin \"no-such-platform\"")))
      << fellBack.err.toStdString();
}

// Compositors, docks and the notification service find the menu entry by the
// application id, so it is the entry's file name.
TEST(CommandLine, ChatNamesItsMenuEntryAsItsApplicationId) {
  const Finished finished = run(QStringLiteral(YARNEK_CHAT_PROBED_BINARY), {}, QStringLiteral("offscreen"));
  ASSERT_EQ(finished.status, 0) << finished.err.toStdString();
  const QString appId = finished.out.section(QStringLiteral(" app_id="), 1).trimmed();
  EXPECT_EQ(appId, QStringLiteral("yarnek-chat")) << finished.out.toStdString();
  EXPECT_TRUE(QFileInfo::exists(QStringLiteral(YARNEK_PACKAGING_DIR "/") + appId + QStringLiteral(".desktop")));
}

TEST(CommandLine, ForgetServerForgetsWhatTheClientKnewOfTheServerAndNothingElse) {
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Yarnek Chat")));
  QFile known(home.filePath(QStringLiteral("Yarnek Chat/Known Servers.txt")));
  ASSERT_TRUE(known.open(QIODevice::WriteOnly));
  known.write("chat.example.org " + QByteArray(32, 'k').toBase64() + "\nother.example.org -\n");
  known.close();
  ASSERT_TRUE(known.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

  const QStringList forget = {QStringLiteral("--forget-server"), QStringLiteral("tls://Chat.Example.org")};
  const Finished first = run(kChat, forget, {}, home.path());
  EXPECT_EQ(first.status, 0) << first.err.toStdString();
  EXPECT_TRUE(first.out.contains(u"Forgot chat.example.org")) << first.out.toStdString();
  ASSERT_TRUE(known.open(QIODevice::ReadOnly));
  const QByteArray left = known.readAll();
  known.close();
  EXPECT_TRUE(left.contains("\nother.example.org -\n")) << left.toStdString();
  EXPECT_FALSE(left.contains("\nchat.example.org ")) << left.toStdString();

  const Finished again = run(kChat, forget, {}, home.path());
  EXPECT_EQ(again.status, 1);
  EXPECT_TRUE(again.err.contains(u"chat.example.org was not known")) << again.err.toStdString();
}

}  // namespace
}  // namespace yarnek::test
