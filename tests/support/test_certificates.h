#pragma once
// Certificates made for a test, in a folder of its own, with the openssl
// tool: an authority of the test's own, certificates it issues, and
// certificates that vouch for themselves. Each for a loopback address (and
// "localhost"), valid for a month.

#include <QString>

#include <memory>

class QTemporaryDir;

namespace yarnek::test {

struct CertificateFiles {
  QString certificate;  // PEM
  QString key;          // PEM, unencrypted
};

class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  // False, with why in error(), when the tool failed.
  bool ok() const { return error_.isEmpty(); }
  const QString& error() const { return error_; }

  // The authority's certificate: what SSL_CERT_FILE names for a test that trusts it.
  const QString& authority() const { return authority_.certificate; }
  // Each call makes a new key. `name` tells the files apart.
  CertificateFiles issued(const QString& name, const QString& address);
  CertificateFiles selfSigned(const QString& name, const QString& address);

 private:
  bool run(const QStringList& arguments);
  QString path(const QString& file) const;

  std::unique_ptr<QTemporaryDir> folder_;
  CertificateFiles authority_;
  QString error_;
};

}  // namespace yarnek::test
