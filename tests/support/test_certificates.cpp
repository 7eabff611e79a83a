#include "test_certificates.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace yarnek::test {
namespace {

// Elliptic-curve keys: made at once, where RSA ones take a noticeable while each.
const QStringList kNewKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

QString subjectNames(const QString& address) {
  return QStringLiteral("subjectAltName=IP:%1,DNS:localhost").arg(address);
}

}  // namespace

TestCertificates::TestCertificates() : folder_(std::make_unique<QTemporaryDir>()) {
  authority_ = {path(QStringLiteral("authority.pem")), path(QStringLiteral("authority.key"))};
  run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kNewKey +
      QStringList{QStringLiteral("-keyout"), authority_.key, QStringLiteral("-out"), authority_.certificate,
                  QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                  QStringLiteral("/CN=Yarnek Test Authority")});
}

TestCertificates::~TestCertificates() = default;

CertificateFiles TestCertificates::issued(const QString& name, const QString& address) {
  const CertificateFiles files{path(name + QStringLiteral(".pem")), path(name + QStringLiteral(".key"))};
  const QString request = path(name + QStringLiteral(".csr"));
  const QString extensions = path(name + QStringLiteral(".ext"));
  QFile extensionFile(extensions);
  if (!extensionFile.open(QIODevice::WriteOnly) || extensionFile.write(subjectNames(address).toUtf8() + '\n') < 0) {
    error_ = QStringLiteral("cannot write ") + extensions;
    return files;
  }
  extensionFile.close();
  if (!run(QStringList{QStringLiteral("req")} + kNewKey +
           QStringList{QStringLiteral("-keyout"), files.key, QStringLiteral("-out"), request, QStringLiteral("-subj"),
                       QStringLiteral("/CN=") + address}))
    return files;
  run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request, QStringLiteral("-CA"),
       authority_.certificate, QStringLiteral("-CAkey"), authority_.key, QStringLiteral("-CAcreateserial"),
       QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"), extensions, QStringLiteral("-out"),
       files.certificate});
  return files;
}

CertificateFiles TestCertificates::selfSigned(const QString& name, const QString& address) {
  const CertificateFiles files{path(name + QStringLiteral(".pem")), path(name + QStringLiteral(".key"))};
  run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kNewKey +
      QStringList{QStringLiteral("-keyout"), files.key, QStringLiteral("-out"), files.certificate,
                  QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                  QStringLiteral("/CN=") + address, QStringLiteral("-addext"), subjectNames(address)});
  return files;
}

bool TestCertificates::run(const QStringList& arguments) {
  if (!ok()) return false;
  QProcess openssl;
  openssl.setProcessChannelMode(QProcess::MergedChannels);
  openssl.start(QStringLiteral("openssl"), arguments);
  if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
    error_ = QStringLiteral("openssl %1: %2").arg(arguments.join(u' '), QString::fromLocal8Bit(openssl.readAll()));
    return false;
  }
  return true;
}

QString TestCertificates::path(const QString& file) const { return folder_->filePath(file); }

}  // namespace yarnek::test
