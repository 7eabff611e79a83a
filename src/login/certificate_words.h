#pragma once
// What the client makes of a server's certificate, and what it tells the
// user about it in plain words.

#include "login/known_servers.h"
#include "ui/socket.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace yarnek {

enum class CertificateVerdict {
  Trusted,  // the pinned key, or, for a server with no pin, one the authorities vouch for
  Ask,      // no pin, and the authorities do not vouch for it
  Refused,  // a pinned server showed another key
};

// A pin outranks the authorities: a server whose key the user trusted is
// accepted with that key only, whoever vouches for another.
CertificateVerdict judgeCertificate(const ui::ServerCertificate& certificate, const std::optional<KnownServer>& known);

// The certificate dialog's question; `now` tells whether it is in date.
QString certificateQuestion(const ui::ServerCertificate& certificate, const QDateTime& now);
// Why a pinned server's connection was refused.
QString changedKeyMessage(const QString& host);
// Why a plain connection to a server that spoke TLS was refused.
QString plainRefusedMessage(const QString& host);
// What the windows' lock tells on hover.
QString secureSessionDescription(const ui::ServerCertificate& certificate);

}  // namespace yarnek
