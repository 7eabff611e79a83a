#pragma once
// Certificates made at test time with the openssl program, in a folder the
// test owns: a self-signed one, or an authority and one it issued. Keys are
// written readable by their owner alone, as a real server's would be.

#include <QString>

namespace yarnek::test {

struct TestCertificate {
  QString certificateFile;  // PEM
  QString keyFile;          // PEM, no passphrase, mode 600
  bool isValid() const { return !certificateFile.isEmpty(); }
};

// For `host` (an IP address or a DNS name, put in the subject's common name
// and alternative name), good for 30 days.
// Files are `folder`/`name`.crt and .key. Invalid (empty) on failure, with
// openssl's complaint on stderr.
TestCertificate makeSelfSignedCertificate(const QString& folder, const QString& name, const QString& host);

// An authority (a self-signed CA certificate) and a certificate for `host`
// that it signed, in `folder`/`name`-ca.crt and `folder`/`name`.crt/.key.
struct TestAuthority {
  TestCertificate authority;
  TestCertificate issued;
};
TestAuthority makeAuthorityAndCertificate(const QString& folder, const QString& name, const QString& host);

}  // namespace yarnek::test
