#pragma once
// The bytes waiting to go to one client, each run of them marked with the
// client whose packet caused it, so whoever made the server hold them can be
// told when they are gone. Packets are kept as the shared arrays they were
// encoded into, so a room message held for many receivers is held once.

#include "server/session_id.h"

#include <QByteArray>

#include <deque>
#include <functional>

namespace yarnek::server {

class OutgoingQueue {
 public:
  // Told of every byte that leaves the queue, written or forgotten, and who caused it.
  using Credit = std::function<void(SessionId origin, qsizetype bytes)>;

  void append(const QByteArray& bytes, SessionId origin);

  qsizetype size() const { return size_; }
  bool isEmpty() const { return size_ == 0; }
  // Every byte the socket has taken from the queue so far.
  qint64 writtenBytes() const { return written_; }
  // The bytes waiting that `origin` caused; costs a walk over the queue.
  qsizetype bytesFrom(SessionId origin) const;

  // Writes as much as the socket takes without blocking. Returns 0, or the
  // errno of a write that failed for a reason other than a full socket.
  int writeTo(int fd, const Credit& credit);

  // For a writer of its own (TLS): copies up to `max` bytes from the front,
  // returning how many, and later lets go of the ones it wrote.
  qsizetype copyFront(char* out, qsizetype max) const;
  void markWritten(qsizetype bytes, const Credit& credit);

  // Forgets every byte, crediting whoever caused it.
  void clear(const Credit& credit);

 private:
  struct Run {
    SessionId origin;
    qsizetype bytes;
  };

  void consume(qsizetype bytes, const Credit& credit);

  std::deque<QByteArray> packets_;
  qsizetype frontOffset_ = 0;  // bytes of packets_.front() already written
  std::deque<Run> runs_;       // consecutive packets of one origin share a run
  qsizetype size_ = 0;
  qint64 written_ = 0;
};

}  // namespace yarnek::server
