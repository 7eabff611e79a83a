#pragma once
// Log lines carry text clients chose (nicknames, room names). Written as
// they came, a CR or LF would start a forged line of its own and an escape
// sequence would drive the reader's terminal, so every log line is escaped
// once, where all of them pass, before anyone reads it.

#include <QString>
#include <QStringView>

namespace yarnek::server {

// The text with every character that could forge a line or drive a terminal
// written out: \n, \r, \t, other C0 controls and DEL as \xHH, C1 controls and
// the Unicode line and paragraph separators as \uHHHH. The backslash itself
// becomes \\, so an escape in the log always means an escaped character.
QString escapeForLog(QStringView text);

}  // namespace yarnek::server
