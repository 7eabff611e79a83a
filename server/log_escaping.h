#pragma once
// Log lines carry text clients chose (nicknames, room names). Written as
// they came, a CR or LF would start a forged line of its own, an escape
// sequence would drive the reader's terminal, and a double quote would end
// a quoted name early and let the rest pass for the server's own words. So
// client text only ever enters a line quoted, and every line is escaped
// once more, where all of them pass, before anyone reads it.

#include <QString>
#include <QStringView>

namespace yarnek::server {

// The text between double quotes, with every character that could end the
// quotes or read as an escape written out, \" and \\, and those escapeForLog
// writes out written as it writes them. So a quoted name reads one way only,
// whatever it holds.
QString quotedForLog(QStringView text);

// The line with every character that could forge a line, drive a terminal or
// hide written out: \n, \r, \t, other C0 controls and DEL as \xHH; C1
// controls, the Unicode line and paragraph separators and the invisible
// format characters (soft hyphen, zero-width characters, direction controls)
// as \uHHHH. The rest stays as it is: the backslashes and quotes in a line
// are the quoted names' escapes.
QString escapeForLog(QStringView line);

}  // namespace yarnek::server
