#include "ui/qt/qt_socket.h"

#include "protocol/windows1252.h"

#include <cerrno>
#include <cstring>

#include <QMetaObject>
#include <QNetworkProxy>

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
  sent_ = 0;
  written_ = 0;
  unacknowledgedAtEnd_ = 0;
}

void QtSocket::connectToServer(const QString& host, const QString& port) {
  close();
  bool portOk = false;
  const quint16 portNumber = port.trimmed().toUShort(&portOk);
  if (host.trimmed().isEmpty()) {
    raiseLater(&QtSocket::raiseError, kErrorHostNotFound, QStringLiteral("No server address was given"));
    return;
  }
  if (!portOk || portNumber == 0) {
    raiseLater(&QtSocket::raiseError, kErrorAddressNotAvailable, QStringLiteral("Not a valid port: %1").arg(port));
    return;
  }
  socket_.connectToHost(host.trimmed(), portNumber);
  if (socket_.state() == QAbstractSocket::HostLookupState || socket_.state() == QAbstractSocket::ConnectingState)
    connectTimer_.start();
}

void QtSocket::connectTimedOut() {
  const QAbstractSocket::SocketState state = socket_.state();
  if (state != QAbstractSocket::HostLookupState && state != QAbstractSocket::ConnectingState) return;
  // Dropped like a close, so nothing more of this attempt is raised; the
  // user sees the failure as for any other connect that did not succeed.
  close();
  raiseLater(&QtSocket::raiseError, kErrorTimedOut, QStringLiteral("The server did not answer the connect"));
}

int QtSocket::state() const { return stateNumber(socket_.state()); }

void QtSocket::sendData(const QString& text) {
  if (socket_.state() != QAbstractSocket::ConnectedState) return;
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

void QtSocket::onReadyRead() {
  if (!events_) return;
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
