// The socket adapter's secure connects against a loopback QSslServer with
// certificates made for the test: what it reports of the certificate, and
// that nothing passes either way until the logic trusts it.

#include "ui/qt/qt_socket.h"

#include "qt_printers.h"
#include "test_certificates.h"
#include "wait_until.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace yarnek::qtui {
namespace {

using test::waitUntil;

const QString kAddress = QStringLiteral("127.0.127.1");

struct Recorder : ui::SocketEvents {
  QStringList calls;
  std::optional<ui::ServerCertificate> certificate;
  void connected() override { calls << QStringLiteral("connected"); }
  void dataArrived() override { calls << QStringLiteral("dataArrived"); }
  void errorOccurred(int, const QString& description) override { calls << QStringLiteral("error: ") + description; }
  void certificateArrived(const ui::ServerCertificate& shown) override {
    calls << QStringLiteral("certificateArrived");
    certificate = shown;
  }
};

// Sets SSL_CERT_FILE for the test's span, and puts back what it was.
class AuthorityFile {
 public:
  explicit AuthorityFile(const std::optional<QString>& path)
      : before_(qEnvironmentVariableIsSet("SSL_CERT_FILE") ? std::optional(qgetenv("SSL_CERT_FILE")) : std::nullopt) {
    if (path) qputenv("SSL_CERT_FILE", path->toLocal8Bit());
    else qunsetenv("SSL_CERT_FILE");
  }
  ~AuthorityFile() {
    if (before_) qputenv("SSL_CERT_FILE", *before_);
    else qunsetenv("SSL_CERT_FILE");
  }

 private:
  std::optional<QByteArray> before_;
};

class SecureSocketTest : public ::testing::Test {
 protected:
  SecureSocketTest() { socket.setEvents(&events); }

  // Listens on the test's address with the certificate; false if it cannot.
  bool serve(const test::TestCertificate& files) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate::fromPath(files.certificateFile).value(0));
    QFile keyFile(files.keyFile);
    if (!keyFile.open(QIODevice::ReadOnly)) return false;
    configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
    server.setSslConfiguration(configuration);
    return server.listen(QHostAddress(kAddress));
  }

  // Connects securely and returns the server's end once the client has the certificate.
  QSslSocket* connectSecurely(const QString& host = kAddress) {
    socket.connectSecurely(host, QString::number(server.serverPort()));
    if (!waitUntil([&] { return events.certificate && server.hasPendingConnections(); })) return nullptr;
    auto* peer = qobject_cast<QSslSocket*>(server.nextPendingConnection());
    if (peer && !waitUntil([&] { return peer->isEncrypted(); })) return nullptr;
    return peer;
  }

  QTemporaryDir folder;
  QSslServer server;
  Recorder events;
  QtSocket socket;
};

TEST_F(SecureSocketTest, TheCertificateIsVouchedForOnlyByAnAuthorityTheSystemOrSslCertFileTrustsForThatName) {
  const test::TestAuthority issued = test::makeAuthorityAndCertificate(folder.path(), QStringLiteral("issued"), kAddress);
  const test::TestAuthority elsewhere =
      test::makeAuthorityAndCertificate(folder.path(), QStringLiteral("elsewhere"), QStringLiteral("127.0.127.9"));
  const test::TestCertificate own = test::makeSelfSignedCertificate(folder.path(), QStringLiteral("own"), kAddress);
  ASSERT_TRUE(issued.issued.isValid() && elsewhere.issued.isValid() && own.isValid());
  const struct {
    const char* name;
    const test::TestCertificate& files;
    std::optional<QString> authorityFile;
    QString host;
    bool vouchedFor;
  } cases[] = {
      {"issued, its authority in SSL_CERT_FILE", issued.issued, issued.authority.certificateFile, kAddress, true},
      {"issued, its authority not named", issued.issued, std::nullopt, kAddress, false},
      {"issued for another address", elsewhere.issued, elsewhere.authority.certificateFile, kAddress, false},
      {"self-signed", own, issued.authority.certificateFile, kAddress, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AuthorityFile authority(c.authorityFile);
    server.close();
    events = Recorder{};
    ASSERT_TRUE(serve(c.files));
    QSslSocket* peer = connectSecurely(c.host);
    ASSERT_NE(peer, nullptr) << events.calls.join(u'|').toStdString();
    const ui::ServerCertificate& shown = *events.certificate;
    const QSslCertificate served = QSslCertificate::fromPath(c.files.certificateFile).value(0);
    EXPECT_EQ(shown.vouchedFor, c.vouchedFor) << shown.problems.toStdString();
    EXPECT_EQ(shown.problems.isEmpty(), c.vouchedFor);
    EXPECT_EQ(shown.host, c.host);
    EXPECT_EQ(shown.publicKeyDigest, QCryptographicHash::hash(served.publicKey().toDer(), QCryptographicHash::Sha256));
    EXPECT_EQ(QString(shown.fingerprint).remove(u':'), QString::fromLatin1(served.digest(QCryptographicHash::Sha256).toHex().toUpper()));
    EXPECT_EQ(shown.validUntil, served.expiryDate());
    EXPECT_EQ(events.calls, QStringList{"certificateArrived"});
    socket.close();
    delete peer;
  }
}

TEST_F(SecureSocketTest, NothingPassesEitherWayUntilTheCertificateIsTrusted) {
  const test::TestCertificate own = test::makeSelfSignedCertificate(folder.path(), QStringLiteral("own"), kAddress);
  ASSERT_TRUE(own.isValid());
  ASSERT_TRUE(serve(own));
  QSslSocket* peer = connectSecurely();
  ASSERT_NE(peer, nullptr) << events.calls.join(u'|').toStdString();

  EXPECT_NE(socket.state(), ui::Socket::StateConnected);
  socket.sendData(QStringLiteral("early"));  // dropped: not connected yet
  peer->write("from the server");
  ASSERT_TRUE(peer->waitForBytesWritten(5000));
  ASSERT_TRUE(waitUntil([&] { return socket.unacknowledgedBytes() == 0 && test::letPendingEventsRun(); }));
  EXPECT_EQ(events.calls, QStringList{"certificateArrived"}) << "what the server sent is held back";

  socket.trustCertificate();
  ASSERT_TRUE(waitUntil([&] { return events.calls.contains(QStringLiteral("dataArrived")); }));
  EXPECT_EQ(events.calls, QStringList({"certificateArrived", "connected", "dataArrived"}));
  EXPECT_EQ(socket.state(), ui::Socket::StateConnected);
  EXPECT_EQ(socket.getData(), QStringLiteral("from the server"));

  socket.sendData(QStringLiteral("after \u00A5\u20AC"));
  QByteArray received;
  ASSERT_TRUE(waitUntil([&] {
    received += peer->readAll();
    return received.size() >= 8;
  }));
  EXPECT_EQ(received, QByteArray("after \xA5\x80")) << "the first bytes the server gets are those sent after the trust";
  EXPECT_EQ(socket.bytesSent(), 8);
  EXPECT_TRUE(waitUntil([&] { return socket.unacknowledgedBytes() == 0; }))
      << "what arrived is counted as acknowledged, TLS records and all: " << socket.unacknowledgedBytes();
  delete peer;
}

TEST_F(SecureSocketTest, AServerThatNeverAnswersTheHandshakeIsGivenUpAtTheConnectTimeout) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress(kAddress)));
  QtSocket impatient(std::chrono::milliseconds(300), std::nullopt);
  impatient.setEvents(&events);
  impatient.connectSecurely(kAddress, QString::number(silent.serverPort()));
  ASSERT_TRUE(waitUntil([&] { return !events.calls.isEmpty(); }));
  EXPECT_EQ(events.calls, QStringList{"error: The server did not answer the connect"});
}

}  // namespace
}  // namespace yarnek::qtui
