#pragma once
// One connection's TLS, on its non-blocking socket: the handshake, reads
// and writes, each of which may have to wait for the socket and says for
// what, so the caller asks the epoll set for that and calls again.
//
// It also tells how far the client's side has taken the text written: the
// kernel counts the encrypted bytes, so each write notes where its text
// ends among them, and the text up to a note counts as taken once the
// kernel has the bytes before it acknowledged.

#include <QString>
#include <QtGlobal>

#include <openssl/types.h>

#include <deque>

namespace yarnek::server {

class TlsStream {
 public:
  enum class Status {
    Done,       // `bytes` read or written
    WantRead,   // the socket must become readable first
    WantWrite,  // ...or writable
    Closed,     // the client ended the connection
    Failed,     // see errorText()
  };
  struct Result {
    Status status;
    qsizetype bytes = 0;
  };

  // The largest piece of text one record holds: a read this long takes a
  // whole record, so nothing waits inside OpenSSL unseen by the epoll set.
  static constexpr qsizetype kRecordText = 16 * 1024;

  TlsStream(SSL_CTX* context, int fd);
  ~TlsStream();
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  bool isValid() const { return ssl_ != nullptr; }

  Result handshake();
  Result read(char* buffer, qsizetype size);
  // After WantWrite, call again with the same bytes (the same count, from
  // wherever they are now) before any others.
  Result write(const char* bytes, qsizetype size);
  // The count of the write that must be retried, or 0.
  qsizetype pendingWrite() const { return pendingWrite_; }
  // Tells the client the connection ends here (one try, no wait), so it
  // knows the end was not cut short by someone on the path.
  void sayGoodbye();
  // Text read and decrypted that waits inside OpenSSL.
  bool hasPending() const;

  QString errorText() const { return error_; }
  // "TLSv1.3 TLS_AES_256_GCM_SHA384", for the log.
  QString description() const;

  // Text written that the client's side has taken, given the bytes written
  // to the socket that the kernel has not had acknowledged yet.
  qint64 textTaken(qint64 unacknowledged);

 private:
  Result fail(int returned);

  SSL* ssl_ = nullptr;
  qsizetype pendingWrite_ = 0;
  QString error_;
  struct Mark {
    quint64 encrypted;  // bytes written to the socket once the text up to `text` had gone
    qint64 text;
  };
  // A few at most: once full, the newest replaces the one before, which only
  // makes the text seem taken a little later than it was.
  static constexpr std::size_t kMaxMarks = 64;
  std::deque<Mark> marks_;
  qint64 textWritten_ = 0;
  qint64 textTaken_ = 0;
};

}  // namespace yarnek::server
