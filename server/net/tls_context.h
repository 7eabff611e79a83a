#pragma once
// The server's certificate and key, and the TLS settings every connection
// shares. Read again on demand (a renewed certificate): connections made
// before keep the settings they started with, so nobody is dropped, and a
// reading that fails leaves the settings in use as they were.

#include <QString>

#include <openssl/types.h>

#include <memory>
#include <optional>


namespace yarnek::server {

class TlsContext {
 public:
  TlsContext(QString certificateFile, QString keyFile);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  // Reads both files; on failure returns why and keeps what was read before.
  std::optional<QString> load();
  // A warning worth logging about the key file (who may read it), or none.
  std::optional<QString> keyWarning() const;

  // What new connections take; null until load() has once succeeded.
  SSL_CTX* current() const { return context_.get(); }

  const QString& certificateFile() const { return certificateFile_; }
  const QString& keyFile() const { return keyFile_; }

 private:
  struct Free {
    void operator()(SSL_CTX* context) const;
  };

  QString certificateFile_;
  QString keyFile_;
  std::unique_ptr<SSL_CTX, Free> context_;
};

// The oldest error OpenSSL holds for this thread, in its words, and clears them all.
QString takeTlsError();

}  // namespace yarnek::server
