// The yarnek-server program: its command line, and a real run that serves a
// client and stops cleanly on SIGTERM.

#include "chat_test_client.h"
#include "test_certificates.h"
#include "protocol/packets.h"
#include "qt_printers.h"
#include "server/command_line.h"
#include "wait_until.h"

#include <QProcess>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;
using server::ServerOptions;
using server::parseCommandLine;

QStringList args(std::initializer_list<const char*> list) {
  QStringList out{QStringLiteral("yarnek-server")};
  for (const char* a : list) out.append(QString::fromUtf8(a));
  return out;
}

// How the command line ends the program; status -1 when it starts the server instead.
CommandLineExit exitOf(const server::CommandLineResult& result) {
  const auto* early = std::get_if<CommandLineExit>(&result);
  return early ? *early : CommandLineExit{-1, {}, {}};
}

TEST(ServerCommandLine, DefaultsAndOptions) {
  const auto defaults = parseCommandLine(args({}));
  ASSERT_TRUE(std::holds_alternative<ServerOptions>(defaults));
  const ServerOptions& d = std::get<ServerOptions>(defaults);
  EXPECT_EQ(d.address, QHostAddress(QStringLiteral("127.0.0.1")));
  EXPECT_EQ(d.port, 5106);
  EXPECT_EQ(d.limits.loginTime, 30s);
  EXPECT_EQ(d.maxPerAddress, 32);

  const auto set = parseCommandLine(args({"--address", "127.0.0.7", "--port", "0", "--probe-interval", "0.25",
                                          "--probe-timeout", "2", "--login-timeout", "1.5", "--max-per-address",
                                          "4", "--room", "A", "--room", "B c"}));
  ASSERT_TRUE(std::holds_alternative<ServerOptions>(set));
  const ServerOptions& s = std::get<ServerOptions>(set);
  EXPECT_EQ(s.address, QHostAddress(QStringLiteral("127.0.0.7")));
  EXPECT_EQ(s.port, 0);
  EXPECT_EQ(s.probeInterval, 250ms);
  EXPECT_EQ(s.probeTimeout, 2000ms);
  EXPECT_EQ(s.limits.loginTime, 1500ms);
  EXPECT_EQ(s.maxPerAddress, 4);
  EXPECT_EQ(s.rooms, (QStringList{QStringLiteral("A"), QStringLiteral("B c")}));
  EXPECT_TRUE(s.tlsCertificateFile.isEmpty());
  EXPECT_FALSE(s.tlsOnly);

  const auto tls = parseCommandLine(args({"--tls-cert", "c.pem", "--tls-key", "k.pem", "--tls-only"}));
  ASSERT_TRUE(std::holds_alternative<ServerOptions>(tls));
  EXPECT_EQ(std::get<ServerOptions>(tls).tlsCertificateFile, QStringLiteral("c.pem"));
  EXPECT_EQ(std::get<ServerOptions>(tls).tlsKeyFile, QStringLiteral("k.pem"));
  EXPECT_TRUE(std::get<ServerOptions>(tls).tlsOnly);

  const CommandLineExit help = exitOf(parseCommandLine(args({"--help"})));
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.contains(u"--probe-interval")) << help.out.toStdString();
}

TEST(ServerCommandLine, RefusesBadValues) {
  for (const auto& bad : {args({"--port", "70000"}), args({"--port", "x"}), args({"--address", "localhost:1"}),
                          args({"--probe-interval", "0"}), args({"--probe-interval", "-1"}),
                          args({"--probe-timeout", "nan"}), args({"--login-timeout", "0"}),
                          args({"--max-per-address", "0"}), args({"--max-per-address", "-3"}),
                          args({"--max-per-address", "2.5"}), args({"--room", "a/b"}), args({"--room", ""}),
                          args({"--bogus"}), args({"extra"}), args({"--tls-cert", "c.pem"}),
                          args({"--tls-key", "k.pem"}), args({"--tls-only"})}) {
    const CommandLineExit refused = exitOf(parseCommandLine(bad));
    EXPECT_EQ(refused.status, 2) << bad.join(u' ').toStdString();
    EXPECT_TRUE(refused.err.startsWith(u"yarnek-server: ")) << refused.err.toStdString();
  }
}

// Starts the real program on its own address and a free port.
class ServerProgram : public ::testing::Test {
 protected:
  void TearDown() override {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }

  // The port from the "listening on" line, or 0.
  quint16 start(const QStringList& arguments) {
    process.setProgram(QStringLiteral(YARNEK_SERVER_BINARY));
    process.setArguments(arguments);
    process.start();
    if (!process.waitForStarted(5000)) return 0;
    static const QRegularExpression listening(QStringLiteral("listening on [0-9.]+:(\\d+)"));
    QRegularExpressionMatch match;
    waitUntil([&] {
      stderrText += QString::fromLocal8Bit(process.readAllStandardError());
      match = listening.match(stderrText);
      return match.hasMatch() || process.state() == QProcess::NotRunning;
    });
    return match.hasMatch() ? match.captured(1).toUShort() : 0;
  }

  // Everything the program has logged so far.
  const QString& log() {
    stderrText += QString::fromLocal8Bit(process.readAllStandardError());
    return stderrText;
  }

  QProcess process;
  QString stderrText;
};

TEST_F(ServerProgram, ServesAClientAndStopsCleanlyOnSigterm) {
  const quint16 port = start({QStringLiteral("--address"), QStringLiteral("127.0.0.49"), QStringLiteral("--port"),
                              QStringLiteral("0"), QStringLiteral("--room"), QStringLiteral("Lobby")});
  ASSERT_NE(port, 0) << stderrText.toStdString();

  ChatTestClient client;
  ASSERT_TRUE(client.connectTo(QHostAddress(QStringLiteral("127.0.0.49")), port));
  ASSERT_TRUE(client.login(QStringLiteral("alice")));
  EXPECT_EQ(client.events(), QStringList{QStringLiteral("RoomList Lobby (0)/")});

  process.terminate();  // SIGTERM
  ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_TRUE(client.waitForDisconnect());

  stderrText += QString::fromLocal8Bit(process.readAllStandardError());
  EXPECT_TRUE(stderrText.contains(u"#1 connected from 127.0.0.")) << stderrText.toStdString();
  EXPECT_TRUE(stderrText.contains(u"stopping on signal 15")) << stderrText.toStdString();
}

// A certificate renewed in place and SIGHUP: who connects after gets the
// new one, who was connected before stays.
TEST_F(ServerProgram, ReadsItsCertificateAgainOnSighup) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString host = QStringLiteral("127.0.27.2");
  const TestCertificate inUse = makeSelfSignedCertificate(folder.path(), QStringLiteral("server"), host);
  const TestCertificate renewed = makeSelfSignedCertificate(folder.path(), QStringLiteral("renewed"), host);
  ASSERT_TRUE(inUse.isValid() && renewed.isValid());
  const QSslCertificate first = QSslCertificate::fromPath(inUse.certificateFile).value(0);
  const QSslCertificate second = QSslCertificate::fromPath(renewed.certificateFile).value(0);
  const quint16 port = start({QStringLiteral("--address"), host, QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--tls-cert"), inUse.certificateFile, QStringLiteral("--tls-key"),
                              inUse.keyFile});
  ASSERT_NE(port, 0) << stderrText.toStdString();
  EXPECT_TRUE(stderrText.contains(u", TLS and plain text")) << stderrText.toStdString();

  ChatTestClient alice;
  ASSERT_TRUE(alice.connectEncrypted(QHostAddress(host), port, {first, second}));
  ASSERT_TRUE(alice.login(QStringLiteral("alice")));
  for (const auto& [from, to] : {std::pair{renewed.certificateFile, inUse.certificateFile},
                                 std::pair{renewed.keyFile, inUse.keyFile}}) {
    ASSERT_TRUE(QFile::remove(to));
    ASSERT_TRUE(QFile::copy(from, to));
  }
  ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGHUP), 0);
  ASSERT_TRUE(waitUntil([&] { return log().contains(u"read the TLS certificate and key again"); }))
      << stderrText.toStdString();

  ChatTestClient bob;
  ASSERT_TRUE(bob.connectEncrypted(QHostAddress(host), port, {first, second}));
  ASSERT_TRUE(bob.login(QStringLiteral("bob")));
  EXPECT_EQ(bob.peerCertificate(), second);
  EXPECT_EQ(alice.peerCertificate(), first);
  alice.privateMessage(QStringLiteral("bob"), QStringLiteral("still here"));
  EXPECT_TRUE(bob.waitFor(QStringLiteral("PrivateMessage alice|still here")));
  EXPECT_EQ(process.state(), QProcess::Running);
  EXPECT_FALSE(log().contains(u" closed: ")) << stderrText.toStdString();
}

// The program under a small limit on open files, and more clients than fit
// under it; it takes about ten descriptors for itself and keeps sixteen spare.
class CrowdedProgram : public ServerProgram {
 protected:
  static constexpr rlim_t kSmallLimit = 80;
  static constexpr int kClients = 100;

  void startWithOpenFiles(rlim_t soft, rlim_t hard) {
    process.setChildProcessModifier([soft, hard] {
      const rlimit limit{soft, hard};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    const QHostAddress address(QStringLiteral("127.0.0.50"));
    const quint16 port =
        start({QStringLiteral("--address"), address.toString(), QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_NE(port, 0) << stderrText.toStdString();
    for (int i = 0; i < kClients; ++i) {
      clients.push_back(std::make_unique<ChatTestClient>());
      ASSERT_TRUE(clients.back()->connectTo(address, port));  // the kernel's backlog takes it
      clients.back()->send(MakeLoginPacket(QStringLiteral("user%1").arg(i)));
    }
  }

  // How many of the clients from `from` on got the room list.
  qsizetype answered(qsizetype from = 0) const {
    return std::count_if(clients.begin() + from, clients.end(), [](const auto& client) {
      return !client->events().filter(QRegularExpression(QStringLiteral("^RoomList "))).isEmpty();
    });
  }

  std::vector<std::unique_ptr<ChatTestClient>> clients;
};

TEST_F(CrowdedProgram, RaisesItsOpenFileLimitToTheHardLimit) {
  startWithOpenFiles(kSmallLimit, 1024);
  EXPECT_TRUE(waitUntil([&] { return answered() == kClients; })) << log().toStdString();
  EXPECT_FALSE(log().contains(u"cannot")) << stderrText.toStdString();
}

// Out of file descriptors, the program drops nobody: the clients it cannot
// take yet wait in the backlog and get in as others leave.
TEST_F(CrowdedProgram, ClientsBeyondTheOpenFileLimitWaitTheirTurn) {
  startWithOpenFiles(kSmallLimit, kSmallLimit);
  ASSERT_TRUE(waitUntil([&] { return log().contains(u"cannot accept more connections: near the limit of 80 open files"); }))
      << stderrText.toStdString();
  const qsizetype accepted = log().count(u" connected from ");
  ASSERT_GT(accepted, kClients / 2);
  ASSERT_LT(accepted, kClients);
  EXPECT_TRUE(waitUntil([&] { return answered() == accepted; }));

  // Half of them leave; everyone still waiting gets in and is answered.
  for (int i = 0; i < kClients / 2; ++i) clients[i]->disconnect();
  EXPECT_TRUE(waitUntil([&] { return answered(kClients / 2) == kClients / 2; })) << log().toStdString();
  EXPECT_EQ(process.state(), QProcess::Running);
}

TEST_F(ServerProgram, HelpAndBadOptions) {
  process.start(QStringLiteral(YARNEK_SERVER_BINARY), {QStringLiteral("--help")});
  ASSERT_TRUE(process.waitForFinished(5000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_TRUE(process.readAllStandardOutput().contains("--probe-interval"));

  process.start(QStringLiteral(YARNEK_SERVER_BINARY), {QStringLiteral("--port"), QStringLiteral("x")});
  ASSERT_TRUE(process.waitForFinished(5000));
  EXPECT_NE(process.exitCode(), 0);
  EXPECT_TRUE(process.readAllStandardError().contains("not a port"));
}

}  // namespace
}  // namespace yarnek::test
