#include "login/certificate_words.h"

#include <QLocale>
#include <QStringList>

namespace yarnek {
namespace {

QString plainDate(const QDateTime& when) { return QLocale().toString(when.toUTC().date(), QLocale::LongFormat); }

QString forgetHint(const QString& host) {
  return QStringLiteral("If you know why (the server's owner tells you so), make the client forget what it knows "
                        "of this server by running:\n    yarnek-chat --forget-server %1")
      .arg(host);
}

// Two rows of sixteen pairs, each short enough not to be wrapped in the dialog
// at an arbitrary colon, so the eye can compare it row by row.
QString fingerprintRows(const QString& fingerprint) {
  QStringList pairs = fingerprint.split(u':');
  QStringList rows;
  while (!pairs.isEmpty()) {
    rows << pairs.mid(0, 16).join(u':');
    pairs = pairs.mid(16);
  }
  return rows.join(u'\n');
}

}  // namespace

CertificateVerdict judgeCertificate(const ui::ServerCertificate& certificate, const std::optional<KnownServer>& known) {
  if (known && !known->pinned.isEmpty()) {
    return known->pinned == certificate.publicKeyDigest ? CertificateVerdict::Trusted : CertificateVerdict::Refused;
  }
  return certificate.vouchedFor ? CertificateVerdict::Trusted : CertificateVerdict::Ask;
}

QString certificateQuestion(const ui::ServerCertificate& certificate, const QDateTime& now) {
  QString dates;
  if (now < certificate.validFrom) {
    dates = QStringLiteral("It is not valid yet: it is valid from %1 until %2.");
  } else if (now > certificate.validUntil) {
    dates = QStringLiteral("It has expired: it was valid from %1 until %2.");
  } else {
    dates = QStringLiteral("It is valid from %1 until %2.");
  }
  dates = dates.arg(plainDate(certificate.validFrom), plainDate(certificate.validUntil));
  return QStringLiteral(
             "The server %1 proves who it is with a certificate that no authority this computer trusts "
             "vouches for. What the check found: %2\n\n"
             "A server that made its own certificate shows this; so would someone on the network pretending "
             "to be the server. Nothing has been sent to it yet.\n\n"
             "The certificate's SHA-256 fingerprint:\n%3\n\n%4\n\n"
             "Compare the fingerprint with the one the server's owner gives. If you trust the server, this "
             "computer remembers its key: it will not ask again, and it will refuse to connect if the key "
             "ever changes.")
      .arg(certificate.host, certificate.problems, fingerprintRows(certificate.fingerprint), dates);
}

QString changedKeyMessage(const QString& host) {
  return QStringLiteral(
             "The server %1 showed a different key from the one you trusted for it, so the client did not "
             "connect and sent nothing.\n\n"
             "Someone on the network may be pretending to be the server, or the server's owner may have "
             "replaced its certificate. %2")
      .arg(host, forgetHint(host));
}

QString plainRefusedMessage(const QString& host) {
  return QStringLiteral(
             "The server %1 has spoken to this client over an encrypted connection before, so the client "
             "will not connect to it in plain text, where anyone on the network could read and change what "
             "is said. Write tls://%1 in the server field to connect encrypted.\n\n%2")
      .arg(host, forgetHint(host));
}

QString secureSessionDescription(const ui::ServerCertificate& certificate) {
  return QStringLiteral("Encrypted connection to %1\nCertificate SHA-256: %2")
      .arg(certificate.host, certificate.fingerprint);
}

}  // namespace yarnek
