#pragma once
// An address and port where a connect neither succeeds nor fails: a socket
// listens there with no room in its accept queue, and one connection that is
// never accepted fills the queue. Linux then drops every further SYN, so a
// client's connect waits for as long as its own patience lasts. Loopback only.

#include <QString>

#include <vector>

namespace yarnek::test {

class UnansweredPort {
 public:
  UnansweredPort(const QString& address, quint16 port);
  ~UnansweredPort();
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;

  // True once a further connect was seen to hang; otherwise why not.
  bool ready() const { return error_.isEmpty(); }
  QString error() const { return error_; }
  // Stops listening (the port is free again).
  void release();

 private:
  int listener_ = -1;
  std::vector<int> fillers_;
  QString error_;
};

}  // namespace yarnek::test
