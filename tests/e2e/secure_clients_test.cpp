// Clients and the reference server over TLS, with certificates made for the
// test: a certificate an authority vouches for (through SSL_CERT_FILE) is
// taken without a question, a self-signed one is asked about once and pinned,
// a changed key and a plain connect after TLS are refused, and the windows
// show the lock meanwhile.

#include "desktop_client.h"
#include "qt_printers.h"
#include "server/chat_server.h"
#include "test_certificates.h"
#include "wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace yarnek::e2e {
namespace {

using test::waitUntil;
using namespace std::chrono_literals;

const QString kLobby = QStringLiteral("Lobby");

// Answers every dialog the clients open, as a person at the screen would:
// trusts a certificate when told to, and reads and closes a message.
class DialogAnswerer {
 public:
  explicit DialogAnswerer(bool trust) : trust_(trust) {
    timer_.setInterval(10ms);
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start();
  }

  QStringList questions;  // the certificate dialogs' texts
  QStringList messages;   // the message boxes' texts

 private:
  void answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (box->objectName() == QStringLiteral("dlgCertificate")) {
      questions << box->text();
      box->findChild<QPushButton*>(trust_ ? QStringLiteral("cmdTrust") : QStringLiteral("cmdCancel"))->click();
    } else {
      messages << box->text();
      box->accept();
    }
  }

  bool trust_;
  QTimer timer_;
};

// Sets SSL_CERT_FILE for the test's span, and takes it away after.
class AuthorityFile {
 public:
  explicit AuthorityFile(const QString& path) { qputenv("SSL_CERT_FILE", path.toLocal8Bit()); }
  ~AuthorityFile() { qunsetenv("SSL_CERT_FILE"); }
};

class SecureClients : public ::testing::Test {
 protected:
  // The server on `address` with the certificate; any earlier one goes first.
  void serve(const QString& address, const test::TestCertificate& certificate) {
    server_.reset();
    server::ServerOptions options;
    options.address = QHostAddress(address);
    options.port = 5106;
    options.rooms = {kLobby};
    options.tlsCertificateFile = certificate.certificateFile;
    options.tlsKeyFile = certificate.keyFile;
    server_ = std::make_unique<server::ChatServer>(options);
    ASSERT_TRUE(server_->listen()) << server_->errorString().toStdString();
  }

  // A client whose known servers are kept in the test's own folder.
  std::unique_ptr<DesktopClient> client(const QString& name) {
    const QString root = folder_.filePath(name);
    return std::make_unique<DesktopClient>(QStringLiteral("127.0.0.1"),
                                           test::ClientFolders{root + QStringLiteral("/program"),
                                                               root + QStringLiteral("/data")});
  }

  static QLabel* lockOf(QWidget& window) { return window.findChild<QLabel*>(QStringLiteral("lblSecure")); }
  static QString fingerprintOf(const test::TestCertificate& certificate) {
    return QString::fromLatin1(
        QSslCertificate::fromPath(certificate.certificateFile).value(0).digest(QCryptographicHash::Sha256).toHex(':').toUpper());
  }

  QTemporaryDir folder_;
  std::unique_ptr<server::ChatServer> server_;
};

TEST_F(SecureClients, TwoClientsChatOverTlsWithACertificateTheirAuthorityVouchesForAndNoQuestion) {
  const QString address = QStringLiteral("127.0.127.10");
  const test::TestAuthority made = test::makeAuthorityAndCertificate(folder_.path(), QStringLiteral("server"), address);
  ASSERT_TRUE(made.issued.isValid());
  const AuthorityFile authority(made.authority.certificateFile);
  serve(address, made.issued);
  DialogAnswerer person(false);
  auto mira = client(QStringLiteral("mira"));
  auto jonas = client(QStringLiteral("jonas"));
  ASSERT_TRUE(mira->logIn(QStringLiteral("Mira"), QStringLiteral("tls://") + address)) << mira->status().toStdString();
  ASSERT_TRUE(jonas->logIn(QStringLiteral("Jonas"), QStringLiteral("tls://") + address)) << jonas->status().toStdString();
  ASSERT_TRUE(mira->joinRoom(kLobby));
  ASSERT_TRUE(jonas->joinRoom(kLobby));
  mira->say(QStringLiteral("over TLS \u00E9\u20AC"));
  EXPECT_TRUE(waitUntil([&] { return jonas->chatTranscript().contains(u"Mira: over TLS \u00E9\u20AC"); }, kStepWait))
      << jonas->chatTranscript().toStdString();
  EXPECT_EQ(person.questions, QStringList());
  EXPECT_EQ(person.messages, QStringList());

  for (QWidget* window : {&mira->loginWindow(), &mira->chatWindow()}) {
    SCOPED_TRACE(window->objectName().toStdString());
    QLabel* lock = lockOf(*window);
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->isHidden());
    EXPECT_TRUE(lock->toolTip().contains(fingerprintOf(made.issued))) << lock->toolTip().toStdString();
    EXPECT_TRUE(lock->toolTip().contains(address));
  }
}

TEST_F(SecureClients, ASelfSignedKeyIsAskedAboutOncePinnedAndAChangedKeyOrPlainTextAfterwardsRefused) {
  const QString address = QStringLiteral("127.0.127.11");
  const test::TestCertificate first = test::makeSelfSignedCertificate(folder_.path(), QStringLiteral("first"), address);
  const test::TestCertificate second = test::makeSelfSignedCertificate(folder_.path(), QStringLiteral("second"), address);
  ASSERT_TRUE(first.isValid() && second.isValid());
  serve(address, first);
  DialogAnswerer person(true);
  auto mira = client(QStringLiteral("mira"));
  const QString secure = QStringLiteral("tls://") + address;

  ASSERT_TRUE(mira->logIn(QStringLiteral("Mira"), secure)) << mira->status().toStdString();
  ASSERT_EQ(person.questions.size(), 1);
  // Shown in two rows of sixteen pairs.
  EXPECT_TRUE(QString(person.questions[0]).replace(u'\n', u':').contains(fingerprintOf(first)))
      << person.questions[0].toStdString();
  EXPECT_TRUE(person.questions[0].contains(address));

  ASSERT_TRUE(mira->logIn(QStringLiteral("Mira"), secure)) << "the pinned key is taken: " << mira->status().toStdString();
  EXPECT_EQ(person.questions.size(), 1) << "asked once";
  EXPECT_EQ(person.messages, QStringList());

  // The server comes back with another key: the client's own attempt to
  // come back is refused, told at once to the user at the login window,
  // and so is the user's Login.
  mira->loginWindow().activateWindow();
  serve(address, second);
  ASSERT_TRUE(waitUntil([&] { return !person.messages.isEmpty(); }, 3 * kStepWait)) << mira->status().toStdString();
  EXPECT_TRUE(person.messages[0].contains(u"different key")) << person.messages[0].toStdString();
  mira->fillLogin(QStringLiteral("Mira"), secure);
  mira->clickLogin();
  ASSERT_TRUE(waitUntil([&] { return person.messages.size() == 2; }, kStepWait)) << mira->status().toStdString();
  EXPECT_TRUE(person.messages[1].contains(u"different key")) << person.messages[1].toStdString();
  EXPECT_EQ(person.questions.size(), 1) << "a changed key is never asked about, only refused";
  EXPECT_EQ(mira->status(), QStringLiteral("Connection Error"));
  EXPECT_TRUE(waitUntil([&] { return server_->sessionCount() == 0; }, kStepWait)) << "the connection was let go";

  mira->fillLogin(QStringLiteral("Mira"), address);
  mira->clickLogin();
  ASSERT_TRUE(waitUntil([&] { return person.messages.size() == 3; }, kStepWait)) << mira->status().toStdString();
  EXPECT_TRUE(person.messages[2].contains(u"will not connect to it in plain text")) << person.messages[2].toStdString();
  EXPECT_EQ(mira->status(), QStringLiteral("Connection Error"));
  EXPECT_EQ(server_->sessionCount(), 0) << "no plain connect was made";
}

}  // namespace
}  // namespace yarnek::e2e
