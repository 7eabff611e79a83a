#include "server/net/tls_stream.h"

#include "server/net/errno_text.h"
#include "server/net/tls_context.h"
#include "server/net/tls_socket_bio.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace yarnek::server {

TlsStream::TlsStream(SSL_CTX* context, int fd) : ssl_(SSL_new(context)) {
  if (ssl_ == nullptr) {
    error_ = takeTlsError();
    return;
  }
  BIO* socket = newSocketBio(fd);
  if (socket == nullptr) {
    error_ = takeTlsError();
    SSL_free(std::exchange(ssl_, nullptr));
    return;
  }
  SSL_set_bio(ssl_, socket, socket);
  SSL_set_accept_state(ssl_);
}

TlsStream::~TlsStream() { SSL_free(ssl_); }

TlsStream::Result TlsStream::handshake() {
  ERR_clear_error();
  const int returned = SSL_do_handshake(ssl_);
  return returned == 1 ? Result{Status::Done} : fail(returned);
}

TlsStream::Result TlsStream::read(char* buffer, qsizetype size) {
  ERR_clear_error();
  const int returned = SSL_read(ssl_, buffer, static_cast<int>(size));
  return returned > 0 ? Result{Status::Done, returned} : fail(returned);
}

TlsStream::Result TlsStream::write(const char* bytes, qsizetype size) {
  if (pendingWrite_ != 0) size = pendingWrite_;
  ERR_clear_error();
  const int returned = SSL_write(ssl_, bytes, static_cast<int>(size));
  if (returned <= 0) {
    const Result result = fail(returned);
    if (result.status == Status::WantRead || result.status == Status::WantWrite) pendingWrite_ = size;
    return result;
  }
  pendingWrite_ = 0;
  textWritten_ += returned;
  const Mark mark{BIO_number_written(SSL_get_wbio(ssl_)), textWritten_};
  if (marks_.size() < kMaxMarks) {
    marks_.push_back(mark);
  } else {
    marks_.back() = mark;
  }
  return {Status::Done, returned};
}

void TlsStream::sayGoodbye() {
  ERR_clear_error();
  SSL_shutdown(ssl_);
  ERR_clear_error();
}

bool TlsStream::hasPending() const { return SSL_has_pending(ssl_) == 1; }

QString TlsStream::description() const {
  return QStringLiteral("%1 %2").arg(QLatin1String(SSL_get_version(ssl_)),
                                     QLatin1String(SSL_CIPHER_get_name(SSL_get_current_cipher(ssl_))));
}

qint64 TlsStream::textTaken(qint64 unacknowledged) {
  const quint64 written = BIO_number_written(SSL_get_wbio(ssl_));
  const quint64 taken = written - std::min<quint64>(written, static_cast<quint64>(std::max<qint64>(0, unacknowledged)));
  while (!marks_.empty() && marks_.front().encrypted <= taken) {
    textTaken_ = marks_.front().text;
    marks_.pop_front();
  }
  return textTaken_;
}

TlsStream::Result TlsStream::fail(int returned) {
  const int savedErrno = errno;
  switch (SSL_get_error(ssl_, returned)) {
    case SSL_ERROR_WANT_READ:
      return {Status::WantRead};
    case SSL_ERROR_WANT_WRITE:
      return {Status::WantWrite};
    case SSL_ERROR_ZERO_RETURN:
      return {Status::Closed};
    case SSL_ERROR_SYSCALL:
      ERR_clear_error();
      if (savedErrno == 0 || savedErrno == ECONNRESET || savedErrno == EPIPE) return {Status::Closed};
      error_ = errnoText(savedErrno);
      return {Status::Failed};
    default:
      error_ = takeTlsError();
      return {Status::Failed};
  }
}

}  // namespace yarnek::server
