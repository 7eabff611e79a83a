#include "fake/fake_socket.h"

namespace yarnek::fake {

namespace {
constexpr int kConnecting = 6;
constexpr int kClosed = 0;
}  // namespace

void FakeSocket::close() {
  log_.record(QStringLiteral("Ws.Close"));
  state_ = kClosed;
  held_ = false;
  waiting_.clear();
  bytesSent_ = 0;
  acknowledgedUpTo.reset();
}

void FakeSocket::connectToServer(const QString& host, const QString& port) {
  log_.record(QStringLiteral("Ws.Connect=") + host + u':' + port);
  state_ = kConnecting;
  secure_ = false;
  bytesSent_ = 0;
  acknowledgedUpTo.reset();
}

void FakeSocket::connectSecurely(const QString& host, const QString& port) {
  log_.record(QStringLiteral("Ws.ConnectSecurely=") + host + u':' + port);
  state_ = kConnecting;
  secure_ = true;
  held_ = false;
  bytesSent_ = 0;
  acknowledgedUpTo.reset();
}

void FakeSocket::presentCertificate(const ui::ServerCertificate& certificate) {
  if (state_ != kConnecting || !secure_) return;
  held_ = true;
  if (events_) events_->certificateArrived(certificate);
}

void FakeSocket::trustCertificate() {
  log_.record(QStringLiteral("Ws.TrustCertificate"));
  if (!held_) return;
  held_ = false;
  state_ = StateConnected;
  if (events_) events_->connected();
}

void FakeSocket::sendData(const QString& text) {
  log_.record(QStringLiteral("Ws.SendData=") + text);
  sent_.append(text);
  bytesSent_ += text.size();
}

QString FakeSocket::getData() {
  QString out;
  out.swap(waiting_);
  return out;
}

// A socket closed meanwhile raises nothing more of the connect it dropped.
void FakeSocket::acceptConnect() {
  if (state_ != kConnecting || secure_) return;
  state_ = StateConnected;
  if (events_) events_->connected();
}

void FakeSocket::failConnect(const QString& why) {
  state_ = kClosed;
  if (events_) events_->errorOccurred(10061, why);
}

void FakeSocket::dropConnection() {
  state_ = kClosed;
  if (events_) events_->errorOccurred(10053, QStringLiteral("The remote host closed the connection"));
}

void FakeSocket::arrive(const QString& text) {
  waiting_ += text;
  if (events_) events_->dataArrived();
}

}  // namespace yarnek::fake
