#include "server/net/tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <sys/stat.h>

namespace yarnek::server {
namespace {

// A key with a passphrase would make OpenSSL ask for it on the terminal and
// block the server; it is refused instead.
extern "C" int refusePassphrase(char*, int, int, void*) { return 0; }

}  // namespace

QString takeTlsError() {
  const unsigned long error = ERR_get_error();
  ERR_clear_error();
  if (error == 0) return QStringLiteral("unknown TLS error");
  char text[256];
  ERR_error_string_n(error, text, sizeof text);
  return QString::fromLocal8Bit(text);
}

void TlsContext::Free::operator()(SSL_CTX* context) const { SSL_CTX_free(context); }

TlsContext::TlsContext(QString certificateFile, QString keyFile)
    : certificateFile_(std::move(certificateFile)), keyFile_(std::move(keyFile)) {}

TlsContext::~TlsContext() = default;

std::optional<QString> TlsContext::load() {
  ERR_clear_error();
  std::unique_ptr<SSL_CTX, Free> context(SSL_CTX_new(TLS_server_method()));
  if (!context) return takeTlsError();
  SSL_CTX* ctx = context.get();
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // Renegotiation would let a client make the server do a handshake's work
  // again and again on one connection; compression leaks what is sent.
  SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION | SSL_OP_CIPHER_SERVER_PREFERENCE |
                               SSL_OP_IGNORE_UNEXPECTED_EOF);
  // Partial writes let a full socket take what it can a record at a time;
  // the write is retried from wherever the queue's bytes are copied to; and
  // an idle connection gives its record buffers back, which is most of what
  // a TLS session costs.
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
  // No session cache: its memory would grow with the clients that ever
  // came. Resumption still works through tickets, which the server keeps nothing of.
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_num_tickets(ctx, 1);
  SSL_CTX_set_default_passwd_cb(ctx, refusePassphrase);

  const QByteArray certificate = certificateFile_.toLocal8Bit();
  const QByteArray key = keyFile_.toLocal8Bit();
  if (SSL_CTX_use_certificate_chain_file(ctx, certificate.constData()) != 1) {
    return QStringLiteral("cannot use the certificate %1: %2").arg(certificateFile_, takeTlsError());
  }
  // Checked against the certificate as well: a key that is not its own is refused here.
  if (SSL_CTX_use_PrivateKey_file(ctx, key.constData(), SSL_FILETYPE_PEM) != 1) {
    return QStringLiteral("cannot use the key %1: %2").arg(keyFile_, takeTlsError());
  }
  context_ = std::move(context);
  return std::nullopt;
}

std::optional<QString> TlsContext::keyWarning() const {
  struct stat status {};
  if (::stat(keyFile_.toLocal8Bit().constData(), &status) != 0) return std::nullopt;
  if ((status.st_mode & (S_IROTH | S_IWOTH)) == 0) return std::nullopt;
  return QStringLiteral("the key %1 can be read by every user of this machine; chmod 600 it").arg(keyFile_);
}

}  // namespace yarnek::server
