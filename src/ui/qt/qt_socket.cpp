#include "ui/qt/qt_socket.h"

#include "protocol/windows1252.h"

#include <cerrno>
#include <cstring>

#include <QCryptographicHash>
#include <QMetaObject>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

namespace yarnek::qtui {
namespace {

// The socket states and error numbers the client's socket layer has always
// reported; the logic only tests for "connected" (7).
int stateNumber(QAbstractSocket::SocketState state) {
  switch (state) {
    case QAbstractSocket::UnconnectedState:
      return 0;
    case QAbstractSocket::BoundState:
      return 1;
    case QAbstractSocket::ListeningState:
      return 2;
    case QAbstractSocket::HostLookupState:
      return 4;
    case QAbstractSocket::ConnectingState:
      return 6;
    case QAbstractSocket::ConnectedState:
      return ui::Socket::StateConnected;
    case QAbstractSocket::ClosingState:
      return 8;
  }
  return 0;
}

constexpr int kErrorRefused = 10061;
constexpr int kErrorHostNotFound = 11001;
constexpr int kErrorTimedOut = 10060;
constexpr int kErrorReset = 10054;
constexpr int kErrorAddressNotAvailable = 10049;
constexpr int kErrorNetworkDown = 10050;
constexpr int kErrorOther = 40006;

int errorNumber(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return kErrorRefused;
    case QAbstractSocket::HostNotFoundError:
      return kErrorHostNotFound;
    case QAbstractSocket::SocketTimeoutError:
      return kErrorTimedOut;
    case QAbstractSocket::RemoteHostClosedError:
      return kErrorReset;
    case QAbstractSocket::NetworkError:
      return kErrorNetworkDown;
    default:
      return kErrorOther;
  }
}

constexpr int kStateConnecting = 6;

// The system's authorities: Qt's own set, and the file the environment
// names the way OpenSSL's tools and curl read it (a private authority's).
QList<QSslCertificate> systemAuthorities() {
  QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
  const QString named = qEnvironmentVariable("SSL_CERT_FILE");
  if (!named.isEmpty()) authorities += QSslCertificate::fromPath(named, QSsl::Pem);
  return authorities;
}

QString colonHex(const QByteArray& bytes) {
  QStringList pairs;
  for (const char byte : bytes) pairs << QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
  return pairs.join(u':');
}

QString problemsText(const QList<QSslError>& errors) {
  QStringList texts;
  for (const QSslError& error : errors) {
    if (!texts.contains(error.errorString())) texts << error.errorString();
  }
  return texts.isEmpty() ? QString() : texts.join(QStringLiteral(". ")) + u'.';
}

}  // namespace

QtSocket::QtSocket(std::chrono::milliseconds connectTimeout, std::optional<DeadConnectionTimes> deadConnection)
    : deadConnection_(deadConnection) {
  // A chat connection goes straight to the server, never through a web proxy.
  socket_.setProxy(QNetworkProxy::NoProxy);
  // Reads in slices: however fast the server sends, one arrival holds at most
  // this much (the rest waits in the kernel), so the windows answer input
  // between slices and a flood never piles up in memory here.
  socket_.setReadBufferSize(64 * 1024);
  connectTimer_.setSingleShot(true);
  connectTimer_.setInterval(connectTimeout);
  QObject::connect(&connectTimer_, &QTimer::timeout, &socket_, [this] { connectTimedOut(); });
  QObject::connect(&socket_, &QAbstractSocket::connected, &socket_, [this] {
    if (secure_) return;  // the handshake follows; encrypted() ends the connect
    connectTimer_.stop();
    connectionUp();
    raiseLater(&QtSocket::raiseConnected, 0, QString());
  });
  QObject::connect(&socket_, &QAbstractSocket::errorOccurred, &socket_, [this](QAbstractSocket::SocketError error) {
    connectTimer_.stop();
    connectionEnded();
    raiseLater(&QtSocket::raiseError, errorNumber(error), socket_.errorString());
  });
  QObject::connect(&socket_, &QAbstractSocket::disconnected, &socket_, [this] { connectionEnded(); });
  QObject::connect(&socket_, &QIODevice::bytesWritten, &socket_, [this](qint64 bytes) { written_ += bytes; });
  QObject::connect(&socket_, &QIODevice::readyRead, &socket_, [this] { onReadyRead(); });
  // Kept for the logic to judge once the handshake is done; nothing goes
  // out before it has (see trustCertificate).
  QObject::connect(&socket_, &QSslSocket::sslErrors, &socket_, [this](const QList<QSslError>& errors) {
    handshakeErrors_ += errors;
    socket_.ignoreSslErrors();
  });
  QObject::connect(&socket_, &QSslSocket::encrypted, &socket_, [this] { handshakeDone(); });
}

QtSocket::~QtSocket() {
  events_ = nullptr;
  connectTimer_.stop();
  QObject::disconnect(&socket_, nullptr, nullptr, nullptr);
  socket_.abort();
  releaseWatch();
}

void QtSocket::close() {
  connectTimer_.stop();
  releaseWatch();
  socket_.abort();
  ++generation_;
  secure_ = false;
  trusted_ = false;
  handshakeErrors_.clear();
  sent_ = 0;
  written_ = 0;
  unacknowledgedAtEnd_ = 0;
}

void QtSocket::connectToServer(const QString& host, const QString& port) {
  if (!beginConnect(host, port, false)) return;
  socket_.connectToHost(host.trimmed(), port.trimmed().toUShort());
  if (socket_.state() == QAbstractSocket::HostLookupState || socket_.state() == QAbstractSocket::ConnectingState)
    connectTimer_.start();
}

void QtSocket::connectSecurely(const QString& host, const QString& port) {
  if (!beginConnect(host, port, true)) return;
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setCaCertificates(systemAuthorities());
  configuration.setProtocol(QSsl::TlsV1_2OrLater);
  configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
  socket_.setSslConfiguration(configuration);
  socket_.connectToHostEncrypted(host.trimmed(), port.trimmed().toUShort());
  // The handshake is bounded as the connect is: a server that accepts and
  // never answers it is given up like one that never answers at all.
  if (socket_.state() != QAbstractSocket::UnconnectedState) connectTimer_.start();
}

void QtSocket::handshakeDone() {
  connectTimer_.stop();
  connectionUp();
  raiseLater(&QtSocket::raiseCertificate, 0, QString());
}

void QtSocket::trustCertificate() {
  if (!secure_ || trusted_ || !socket_.isEncrypted()) return;
  trusted_ = true;
  raiseLater(&QtSocket::raiseConnected, 0, QString());
  // What the server sent while the certificate was being judged was held back.
  if (socket_.bytesAvailable() > 0)
    QMetaObject::invokeMethod(
        &socket_,
        [this, generation = generation_] {
          if (generation == generation_ && socket_.bytesAvailable() > 0) onReadyRead();
        },
        Qt::QueuedConnection);
}

bool QtSocket::beginConnect(const QString& host, const QString& port, bool secure) {
  close();
  secure_ = secure;
  bool portOk = false;
  const quint16 portNumber = port.trimmed().toUShort(&portOk);
  if (host.trimmed().isEmpty()) {
    raiseLater(&QtSocket::raiseError, kErrorHostNotFound, QStringLiteral("No server address was given"));
    return false;
  }
  if (!portOk || portNumber == 0) {
    raiseLater(&QtSocket::raiseError, kErrorAddressNotAvailable, QStringLiteral("Not a valid port: %1").arg(port));
    return false;
  }
  return true;
}

void QtSocket::connectTimedOut() {
  const QAbstractSocket::SocketState state = socket_.state();
  const bool handshaking = secure_ && state == QAbstractSocket::ConnectedState && !socket_.isEncrypted();
  if (state != QAbstractSocket::HostLookupState && state != QAbstractSocket::ConnectingState && !handshaking)
    return;
  // Dropped like a close, so nothing more of this attempt is raised; the
  // user sees the failure as for any other connect that did not succeed.
  close();
  raiseLater(&QtSocket::raiseError, kErrorTimedOut, QStringLiteral("The server did not answer the connect"));
}

int QtSocket::state() const {
  const int number = stateNumber(socket_.state());
  // A secure connection counts as up only once its certificate is trusted.
  return number == ui::Socket::StateConnected && secure_ && !trusted_ ? kStateConnecting : number;
}

void QtSocket::sendData(const QString& text) {
  if (state() != ui::Socket::StateConnected) return;
  const QByteArray bytes = encodeWindows1252(text);
  sent_ += bytes.size();
  socket_.write(bytes);
}

qint64 QtSocket::unacknowledgedBytes() const {
  return socket_.state() == QAbstractSocket::ConnectedState && watch_ >= 0 ? unacknowledgedNow()
                                                                            : unacknowledgedAtEnd_;
}

void QtSocket::connectionUp() {
  const int descriptor = int(socket_.socketDescriptor());
  if (descriptor < 0) return;
  if (deadConnection_ && !watchForDeadConnection(descriptor, *deadConnection_))
    qWarning("yarnek: the connection will not be probed: %s", strerror(errno));
  releaseWatch();
  watch_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

void QtSocket::connectionEnded() {
  if (watch_ < 0) return;
  unacknowledgedAtEnd_ = unacknowledgedNow();
  releaseWatch();
}

// What Qt still holds and what the kernel holds unacknowledged, from the
// second descriptor, which the kernel keeps counting on after an error.
qint64 QtSocket::unacknowledgedNow() const {
  return (sent_ - written_) + unacknowledgedInKernel(watch_).value_or(0);
}

void QtSocket::releaseWatch() {
  if (watch_ < 0) return;
  ::close(watch_);
  watch_ = -1;
}

QString QtSocket::getData() {
  ++takes_;
  return decodeWindows1252(socket_.readAll());
}

void QtSocket::raiseLater(void (QtSocket::*raise)(int, const QString&), int number, const QString& description) {
  QMetaObject::invokeMethod(
      &socket_,
      [this, raise, number, description, generation = generation_] {
        if (generation == generation_) (this->*raise)(number, description);
      },
      Qt::QueuedConnection);
}

void QtSocket::raiseConnected(int, const QString&) {
  if (events_) events_->connected();
}

void QtSocket::raiseError(int number, const QString& description) {
  if (events_) events_->errorOccurred(number, description);
}

void QtSocket::raiseCertificate(int, const QString&) {
  if (!events_) return;
  const QSslCertificate certificate = socket_.peerCertificate();
  ui::ServerCertificate shown;
  shown.host = socket_.peerName();
  shown.publicKeyDigest = QCryptographicHash::hash(certificate.publicKey().toDer(), QCryptographicHash::Sha256);
  shown.fingerprint = colonHex(certificate.digest(QCryptographicHash::Sha256));
  shown.validFrom = certificate.effectiveDate();
  shown.validUntil = certificate.expiryDate();
  shown.vouchedFor = handshakeErrors_.isEmpty() && !certificate.isNull();
  shown.problems = problemsText(handshakeErrors_);
  events_->certificateArrived(shown);
}

void QtSocket::onReadyRead() {
  if (!events_ || (secure_ && !trusted_)) return;
  const quint64 generation = generation_;
  const quint64 takesBefore = takes_;
  events_->dataArrived();
  // Bytes that arrive while the handler runs (it may pump events while it
  // answers) raise no readyRead of their own: raise the arrival again.
  if (takes_ != takesBefore && generation == generation_ && socket_.bytesAvailable() > 0)
    QMetaObject::invokeMethod(
        &socket_,
        [this, generation] {
          if (generation == generation_ && socket_.bytesAvailable() > 0) onReadyRead();
        },
        Qt::QueuedConnection);
}

}  // namespace yarnek::qtui
