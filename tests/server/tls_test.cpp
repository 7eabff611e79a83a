// TLS on the server's one port, with certificates made for each test: TLS
// and plain-text clients meet in the same rooms, a handshake that stalls or
// trickles holds nobody up and is dropped once its time is up, a server that
// takes TLS only refuses plain text, and the certificate read again serves
// new connections while those already made go on.

#include "numbered_messages.h"
#include "protocol/packets.h"
#include "server_fixture.h"
#include "test_certificates.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <openssl/bio.h>
#include <openssl/ssl.h>

namespace yarnek::test {
namespace {

using namespace std::chrono_literals;

// The first flight of a TLS client, as its bytes: for clients that send it
// in pieces, or offer only versions the server no longer takes.
QByteArray clientHello(int onlyVersion = 0) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (onlyVersion != 0) {
    SSL_CTX_set_security_level(context, 0);  // else this side refuses to offer the old version itself
    SSL_CTX_set_min_proto_version(context, onlyVersion);
    SSL_CTX_set_max_proto_version(context, onlyVersion);
  }
  SSL* ssl = SSL_new(context);
  SSL_set_bio(ssl, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
  SSL_set_connect_state(ssl);
  SSL_do_handshake(ssl);  // wants the server's answer, which never comes
  char* data = nullptr;
  const long size = BIO_get_mem_data(SSL_get_wbio(ssl), &data);
  QByteArray hello(data, static_cast<qsizetype>(size));
  SSL_free(ssl);
  SSL_CTX_free(context);
  return hello;
}

class TlsServerTest : public ServerTest {
 protected:
  static server::ServerOptions tlsOptions(const TestCertificate& certificate) {
    server::ServerOptions options = defaultOptions();
    options.address = QHostAddress(QStringLiteral("127.0.27.1"));
    options.tlsCertificateFile = certificate.certificateFile;
    options.tlsKeyFile = certificate.keyFile;
    return options;
  }

  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    certificate_ = makeSelfSignedCertificate(folder_.path(), QStringLiteral("server"), QStringLiteral("127.0.27.1"));
    ASSERT_TRUE(certificate_.isValid());
    startServer(tlsOptions(certificate_));
  }

  static QSslCertificate read(const QString& file) {
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(file);
    return certificates.isEmpty() ? QSslCertificate() : certificates.front();
  }

  ChatTestClient& connectTls(const QList<QSslCertificate>& trusted = {}) {
    clients_.push_back(std::make_unique<ChatTestClient>());
    ChatTestClient& client = *clients_.back();
    EXPECT_TRUE(client.connectEncrypted(server_->address(), server_->port(),
                                        trusted.isEmpty() ? QList{read(certificate_.certificateFile)} : trusted))
        << client.tlsErrors().join(u'\n').toStdString();
    return client;
  }

  ChatTestClient& loggedInTls(const QString& nickname) {
    ChatTestClient& client = connectTls();
    EXPECT_TRUE(client.login(nickname));
    return client;
  }

  QStringList closedLines() const { return log_.filter(QStringLiteral(" closed: ")); }

  QTemporaryDir folder_;
  TestCertificate certificate_;
};

TEST_F(TlsServerTest, TlsAndPlainTextClientsShareRoomsOnOnePort) {
  ChatTestClient& alice = loggedInTls(QStringLiteral("alice"));
  ASSERT_TRUE(alice.join(QStringLiteral("Lobby")));
  ChatTestClient& bob = inRoom(QStringLiteral("bob"), QStringLiteral("Lobby"));
  EXPECT_TRUE(alice.waitFor(QStringLiteral("UserJoined bob|Lobby")));

  alice.say(QStringLiteral("over TLS"), QStringLiteral("Lobby"));
  EXPECT_TRUE(bob.waitFor(QStringLiteral("RoomMessage alice|over TLS|Lobby")));
  bob.say(QStringLiteral("in plain text"), QStringLiteral("Lobby"));
  EXPECT_TRUE(alice.waitFor(QStringLiteral("RoomMessage bob|in plain text|Lobby")));

  EXPECT_EQ(alice.peerCertificate(), read(certificate_.certificateFile));
  EXPECT_TRUE(bob.peerCertificate().isNull());
  EXPECT_EQ(log_.filter(QRegularExpression(QStringLiteral("^#1 speaks TLSv1\\.3 "))).size(), 1)
      << log_.join(u'\n').toStdString();
  EXPECT_EQ(log_.filter(QStringLiteral(" speaks ")).size(), 1);
}

// Packets far larger than a record each way, and more than a socket holds
// at once: records cut them anywhere, and writes stop and go on midway.
TEST_F(TlsServerTest, ManyAndLargePacketsCrossWholeAndInOrder) {
  ChatTestClient& alice = loggedInTls(QStringLiteral("alice"));
  ASSERT_TRUE(alice.join(QStringLiteral("Lobby")));
  ChatTestClient& bob = connectTls();
  ASSERT_TRUE(bob.login(QStringLiteral("bob")));
  ASSERT_TRUE(bob.join(QStringLiteral("Lobby")));

  const QString large(100'000, u'x');
  alice.say(large, QStringLiteral("Lobby"));
  EXPECT_TRUE(bob.waitFor(QStringLiteral("RoomMessage alice|") + large + QStringLiteral("|Lobby")));

  constexpr int kMessages = 2000;
  constexpr qsizetype kSize = 700;
  for (int i = 0; i < kMessages; ++i) alice.say(numberedMessage(i, kSize), QStringLiteral("Lobby"));
  std::vector<NumberedMessageReader> readers{{bob, QStringLiteral("alice"), QStringLiteral("Lobby"), kSize}};
  EXPECT_TRUE(waitUntilAllRead(readers, kMessages, 20s))
      << readers[0].received() << " read; first wrong: " << readers[0].firstWrong().toStdString();
  EXPECT_EQ(closedLines(), QStringList{});
}

TEST_F(TlsServerTest, ProbesGoOverTlsAndAClientThatDoesNotAnswerIsDropped) {
  server::ServerOptions options = tlsOptions(certificate_);
  options.probeInterval = 50ms;
  options.probeTimeout = 300ms;
  startServer(options);
  ChatTestClient& alice = loggedInTls(QStringLiteral("alice"));
  clients_.push_back(std::make_unique<ChatTestClient>(/*answerProbes=*/false));
  ChatTestClient& mute = *clients_.back();
  ASSERT_TRUE(mute.connectEncrypted(server_->address(), server_->port(), {read(certificate_.certificateFile)}));
  ASSERT_TRUE(mute.login(QStringLiteral("mute")));

  EXPECT_TRUE(mute.waitForDisconnect());
  EXPECT_EQ(closedLines(), QStringList{QStringLiteral("#2 closed: did not answer the probe")});
  EXPECT_GE(alice.count(QStringLiteral("Probe")), 2);
  takeUpToOwnMarker(alice);
  EXPECT_TRUE(alice.isConnected());
}

struct SlowStart {
  const char* name;
  qsizetype helloBytes;  // of the hello: sent at once, the rest never
  bool trickles;         // the rest a byte every 10 ms instead, for longer than its time
  const char* reason;
};

void PrintTo(const SlowStart& start, std::ostream* out) { *out << start.name; }

class SlowStartTest : public TlsServerTest, public ::testing::WithParamInterface<SlowStart> {
 protected:
  void SetUp() override {
    TlsServerTest::SetUp();
    server::ServerOptions options = tlsOptions(certificate_);
    options.limits.handshakeTime = 1s;
    startServer(options);
  }
};

TEST_P(SlowStartTest, HoldsNobodyUpAndIsDroppedOnceItsTimeIsUp) {
  const SlowStart& start = GetParam();
  const QByteArray hello = clientHello();
  ASSERT_GT(hello.size(), 100);
  QTcpSocket slow;
  slow.connectToHost(server_->address(), server_->port());
  ASSERT_TRUE(waitUntil([&] { return slow.state() == QAbstractSocket::ConnectedState; }));
  slow.write(hello.left(start.helloBytes));
  qsizetype sent = start.helloBytes;
  QTimer trickle;
  QObject::connect(&trickle, &QTimer::timeout, [&] {
    if (sent < hello.size()) slow.write(hello.mid(sent++, 1));
  });
  if (start.trickles) trickle.start(10ms);
  ASSERT_TRUE(waitUntil([&] { return server_->sessionCount() == 1; }));

  // Others come and go meanwhile, in TLS and in plain text.
  ChatTestClient& alice = loggedInTls(QStringLiteral("alice"));
  ChatTestClient& bob = loggedIn(QStringLiteral("bob"));
  alice.take();
  bob.take();
  EXPECT_EQ(takeUpToMarkerFrom(alice, bob), QStringList{});
  EXPECT_EQ(takeUpToMarkerFrom(bob, alice), QStringList{});

  EXPECT_TRUE(waitUntil([&] { return slow.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_EQ(closedLines(), QStringList{QStringLiteral("#1 closed: ") + QLatin1String(start.reason)});
  if (start.trickles) {
    EXPECT_LT(sent, hello.size()) << "the hello ended before its time did";
  }
  EXPECT_TRUE(alice.isConnected());
  EXPECT_TRUE(bob.isConnected());
}

INSTANTIATE_TEST_SUITE_P(
    SlowStarts, SlowStartTest,
    ::testing::Values(SlowStart{"SendsNothing", 0, false, "sent nothing within 1 s"},
                      SlowStart{"StallsInItsHello", 20, false, "did not finish the TLS handshake within 1 s"},
                      SlowStart{"TricklesItsHello", 1, true, "did not finish the TLS handshake within 1 s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TlsServerTest, AHandshakeOfferingOnlyTls11IsRefused) {
  QTcpSocket old;
  old.connectToHost(server_->address(), server_->port());
  ASSERT_TRUE(waitUntil([&] { return old.state() == QAbstractSocket::ConnectedState; }));
  old.write(clientHello(TLS1_1_VERSION));
  EXPECT_TRUE(waitUntil([&] { return old.state() == QAbstractSocket::UnconnectedState; }));
  const QStringList closed = closedLines();
  ASSERT_EQ(closed.size(), 1);
  EXPECT_TRUE(closed[0].startsWith(u"#1 closed: TLS handshake failed: ")) << closed[0].toStdString();
  EXPECT_TRUE(closed[0].contains(u"unsupported protocol")) << closed[0].toStdString();
}

TEST_F(TlsServerTest, TlsOnlyRefusesPlainText) {
  server::ServerOptions options = tlsOptions(certificate_);
  options.tlsOnly = true;
  startServer(options);
  EXPECT_TRUE(log_.contains(QStringLiteral("listening on 127.0.27.1:%1, TLS only").arg(server_->port())));

  ChatTestClient& plain = connectClient();
  plain.send(MakeLoginPacket(QStringLiteral("plain")));
  EXPECT_TRUE(plain.waitForDisconnect());
  EXPECT_EQ(plain.events(), QStringList{});
  EXPECT_EQ(closedLines(), QStringList{QStringLiteral("#1 closed: sent plain text to a server that takes TLS only")});

  ChatTestClient& alice = loggedInTls(QStringLiteral("alice"));
  EXPECT_EQ(alice.events(), QStringList{QStringLiteral("RoomList Lobby (0)/Games (0)/")});
}

TEST_F(TlsServerTest, ACertificateReadAgainServesNewConnectionsAndKeepsTheOld) {
  const QSslCertificate first = read(certificate_.certificateFile);
  const TestCertificate renewed =
      makeSelfSignedCertificate(folder_.path(), QStringLiteral("renewed"), QStringLiteral("127.0.27.1"));
  ASSERT_TRUE(renewed.isValid());
  const QSslCertificate second = read(renewed.certificateFile);
  ChatTestClient& alice = loggedInTls(QStringLiteral("alice"));

  // As a renewal does: the new files in place of the old.
  for (const auto& [from, to] : {std::pair{renewed.certificateFile, certificate_.certificateFile},
                                 std::pair{renewed.keyFile, certificate_.keyFile}}) {
    ASSERT_TRUE(QFile::remove(to));
    ASSERT_TRUE(QFile::copy(from, to));
  }
  ASSERT_TRUE(server_->reloadTls());
  EXPECT_TRUE(log_.contains(QStringLiteral("read the TLS certificate and key again; new connections get them")));

  ChatTestClient& bob = connectTls({first, second});
  ASSERT_TRUE(bob.login(QStringLiteral("bob")));
  EXPECT_EQ(bob.peerCertificate(), second);
  EXPECT_EQ(alice.peerCertificate(), first);
  alice.take();
  bob.take();
  EXPECT_EQ(takeUpToMarkerFrom(alice, bob), QStringList{});
  EXPECT_EQ(takeUpToMarkerFrom(bob, alice), QStringList{});

  // A renewal gone wrong (a key that is not the certificate's) keeps what is in use.
  const TestCertificate other =
      makeSelfSignedCertificate(folder_.path(), QStringLiteral("other"), QStringLiteral("127.0.27.1"));
  ASSERT_TRUE(other.isValid());
  ASSERT_TRUE(QFile::remove(certificate_.keyFile));
  ASSERT_TRUE(QFile::copy(other.keyFile, certificate_.keyFile));
  EXPECT_FALSE(server_->reloadTls());
  EXPECT_EQ(log_.filter(QStringLiteral("cannot read the TLS certificate and key again, keeping the ones in use: "
                                       "cannot use the key %1: ")
                            .arg(certificate_.keyFile))
                .filter(QStringLiteral("key values mismatch"))
                .size(),
            1)
      << log_.join(u'\n').toStdString();
  ChatTestClient& carol = connectTls({first, second});
  ASSERT_TRUE(carol.login(QStringLiteral("carol")));
  EXPECT_EQ(carol.peerCertificate(), second);
  EXPECT_EQ(closedLines(), QStringList{});
}

struct BadFiles {
  const char* name;
  // Spoils the certificate and key the fixture made; returns the start of the log line.
  QString (*spoil)(const TestCertificate& made, const QString& folder);
};

void PrintTo(const BadFiles& bad, std::ostream* out) { *out << bad.name; }

class BadFilesTest : public TlsServerTest, public ::testing::WithParamInterface<BadFiles> {};

TEST_P(BadFilesTest, TheServerDoesNotStart) {
  server_.reset();
  log_.clear();
  const QString expected = GetParam().spoil(certificate_, folder_.path());
  server::ServerOptions options = tlsOptions(certificate_);
  server::ChatServer server(options, [this](const QString& line) { log_.append(line); });
  EXPECT_FALSE(server.listen());
  ASSERT_FALSE(log_.isEmpty());
  EXPECT_TRUE(log_.back().startsWith(expected)) << log_.back().toStdString();
  EXPECT_EQ(log_.filter(QStringLiteral("listening")), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, BadFilesTest,
    ::testing::Values(
        BadFiles{"NoCertificateFile",
                 [](const TestCertificate& made, const QString&) {
                   QFile::remove(made.certificateFile);
                   return QStringLiteral("cannot start TLS: cannot use the certificate %1: ").arg(made.certificateFile);
                 }},
        BadFiles{"AKeyNotTheCertificates",
                 [](const TestCertificate& made, const QString& folder) {
                   const TestCertificate other =
                       makeSelfSignedCertificate(folder, QStringLiteral("other"), QStringLiteral("127.0.27.1"));
                   QFile::remove(made.keyFile);
                   QFile::copy(other.keyFile, made.keyFile);
                   return QStringLiteral("cannot start TLS: cannot use the key %1: ").arg(made.keyFile);
                 }},
        // OpenSSL would otherwise ask for the passphrase on the terminal, and the server would hang there.
        BadFiles{"AKeyWithAPassphrase",
                 [](const TestCertificate& made, const QString&) {
                   QProcess::execute(QStringLiteral("openssl"),
                                     {QStringLiteral("pkey"), QStringLiteral("-in"), made.keyFile,
                                      QStringLiteral("-aes256"), QStringLiteral("-passout"),
                                      QStringLiteral("pass:secret"), QStringLiteral("-out"), made.keyFile});
                   return QStringLiteral("cannot start TLS: cannot use the key %1: ").arg(made.keyFile);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yarnek::test
