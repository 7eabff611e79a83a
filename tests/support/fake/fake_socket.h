#pragma once

#include "fake/call_log.h"
#include "ui/socket.h"

#include <QStringList>

#include <optional>

namespace yarnek::fake {

// A socket that records Close/Connect/SendData into the toolkit's log and lets
// a test play the network.
class FakeSocket : public ui::Socket {
 public:
  explicit FakeSocket(CallLog& log) : log_(log) {}

  void setEvents(ui::SocketEvents* events) override { events_ = events; }
  void close() override;
  void connectToServer(const QString& host, const QString& port) override;
  void connectSecurely(const QString& host, const QString& port) override;
  void trustCertificate() override;
  int state() const override { return state_; }
  void sendData(const QString& text) override;
  QString getData() override;
  qint64 bytesSent() const override { return bytesSent_; }
  qint64 unacknowledgedBytes() const override {
    return acknowledgedUpTo ? bytesSent_ - *acknowledgedUpTo : 0;
  }

  // --- the network, played by the test
  void acceptConnect();                            // connected() after state 7; nothing unless connecting
  // A secure connect's handshake is done: certificateArrived(), the connection held.
  void presentCertificate(const ui::ServerCertificate& certificate);
  bool secure() const { return secure_; }  // the last connect was a secure one
  void failConnect(const QString& why = QStringLiteral("Connection refused"));
  void dropConnection();                           // the peer closes: errorOccurred()
  void arrive(const QString& text);                // dataArrived() with this text waiting
  const QStringList& sent() const { return sent_; }
  void clearSent() { sent_.clear(); }
  // How far into this connection's bytes (one a character) the server's
  // machine has acknowledged; nothing: every byte as soon as it is sent.
  // A test sets it to play a network that stalls.
  std::optional<qint64> acknowledgedUpTo;

 private:
  CallLog& log_;
  ui::SocketEvents* events_ = nullptr;
  int state_ = 0;
  bool secure_ = false;
  bool held_ = false;  // a certificate was presented and is not trusted yet
  QString waiting_;
  QStringList sent_;
  qint64 bytesSent_ = 0;
};

}  // namespace yarnek::fake
