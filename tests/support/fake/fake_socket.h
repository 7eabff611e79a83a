#pragma once

#include "fake/call_log.h"
#include "ui/socket.h"

#include <QStringList>

namespace yarnek::fake {

// A socket that records Close/Connect/SendData into the toolkit's log and lets
// a test play the network.
class FakeSocket : public ui::Socket {
 public:
  explicit FakeSocket(CallLog& log) : log_(log) {}

  void setEvents(ui::SocketEvents* events) override { events_ = events; }
  void close() override;
  void connectToServer(const QString& host, const QString& port) override;
  int state() const override { return state_; }
  void sendData(const QString& text) override;
  QString getData() override;

  // --- the network, played by the test
  void acceptConnect();                            // connected() after state 7
  void failConnect(const QString& why = QStringLiteral("Connection refused"));
  void dropConnection();                           // the peer closes: errorOccurred()
  void arrive(const QString& text);                // dataArrived() with this text waiting
  const QStringList& sent() const { return sent_; }
  void clearSent() { sent_.clear(); }

 private:
  CallLog& log_;
  ui::SocketEvents* events_ = nullptr;
  int state_ = 0;
  QString waiting_;
  QStringList sent_;
};

}  // namespace yarnek::fake
