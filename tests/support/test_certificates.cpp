#include "test_certificates.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>

#include <cstdio>

namespace yarnek::test {
namespace {

bool runOpenssl(const QStringList& arguments) {
  QProcess process;
  process.setProgram(QStringLiteral("openssl"));
  process.setArguments(arguments);
  process.start();
  if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    std::fprintf(stderr, "openssl %s failed: %s\n", arguments.join(u' ').toLocal8Bit().constData(),
                 process.readAllStandardError().constData());
    return false;
  }
  return true;
}

QString alternativeName(const QString& host) {
  return (QHostAddress(host).isNull() ? QStringLiteral("DNS:") : QStringLiteral("IP:")) + host;
}

// An EC key on P-256: quick to make, and what servers use today.
bool makeKey(const QString& file) {
  if (!runOpenssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("EC"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-out"),
                   file})) {
    return false;
  }
  return QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

TestCertificate makeSelfSignedCertificate(const QString& folder, const QString& name, const QString& host) {
  const TestCertificate made{QDir(folder).filePath(name + QStringLiteral(".crt")),
                             QDir(folder).filePath(name + QStringLiteral(".key"))};
  if (!makeKey(made.keyFile)) return {};
  const bool ok = runOpenssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-key"), made.keyFile,
                              QStringLiteral("-out"), made.certificateFile, QStringLiteral("-days"),
                              QStringLiteral("30"), QStringLiteral("-subj"), QStringLiteral("/CN=") + host,
                              QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + alternativeName(host)});
  return ok ? made : TestCertificate{};
}

TestAuthority makeAuthorityAndCertificate(const QString& folder, const QString& name, const QString& host) {
  const QDir dir(folder);
  TestAuthority made{{dir.filePath(name + QStringLiteral("-ca.crt")), dir.filePath(name + QStringLiteral("-ca.key"))},
                     {dir.filePath(name + QStringLiteral(".crt")), dir.filePath(name + QStringLiteral(".key"))}};
  const QString request = dir.filePath(name + QStringLiteral(".csr"));
  const QString extensions = dir.filePath(name + QStringLiteral(".ext"));
  QFile extensionFile(extensions);
  if (!extensionFile.open(QIODevice::WriteOnly)) return {};
  extensionFile.write("subjectAltName=" + alternativeName(host).toUtf8() +
                      "\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n");
  extensionFile.close();
  const bool ok =
      makeKey(made.authority.keyFile) && makeKey(made.issued.keyFile) &&
      runOpenssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-key"), made.authority.keyFile,
                  QStringLiteral("-out"), made.authority.certificateFile, QStringLiteral("-days"), QStringLiteral("30"),
                  QStringLiteral("-subj"), QStringLiteral("/CN=Yarnek test authority ") + name}) &&
      runOpenssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-key"), made.issued.keyFile,
                  QStringLiteral("-out"), request, QStringLiteral("-subj"), QStringLiteral("/CN=") + host}) &&
      runOpenssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                  QStringLiteral("-CA"), made.authority.certificateFile, QStringLiteral("-CAkey"),
                  made.authority.keyFile, QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                  QStringLiteral("30"), QStringLiteral("-extfile"), extensions, QStringLiteral("-out"),
                  made.issued.certificateFile});
  return ok ? made : TestAuthority{};
}

}  // namespace yarnek::test
