// The remembered-login file: its reader on arbitrary bytes, and the writer's
// round trip on values made from the input and on whatever the reader found.
//
// Input: one control byte, then bytes that are both a whole file for the
// reader and, Windows-1252 decoded, the source of two values.
//   control bits 0-6: where the text is cut into the nickname and the server
//                     (as a share of its length);
//   control bit 7:    the values keep their line ends (the writer promises
//                     them too, though the login window's boxes are one line).

#include "login/remembered_login.h"
#include "protocol/windows1252.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char* what, const QString& value, const std::optional<QString>& read) {
  std::fprintf(stderr, "%s: wrote \"%s\", read %s\n", what, qPrintable(value),
               read ? qPrintable(QStringLiteral("\"%1\"").arg(*read)) : "nothing");
  std::abort();
}

// What the writer promises for one value: it reads back unchanged, except
// that a value which must be quoted (a comma, a line end or trailing spaces)
// cannot keep its double quotes, and reads back with apostrophes instead.
QString expectedReadBack(const QString& value) {
  const bool quoted = value.contains(u',') || value.contains(u'\r') || value.contains(u'\n') || value.endsWith(u' ');
  if (!quoted) return value;
  return QString(value).replace(u'"', u'\'');
}

void checkRoundTrip(const QString& nick, const QString& server) {
  const yarnek::RememberedLogin read = yarnek::parseRememberedLogin(yarnek::formatRememberedLogin(nick, server));
  if (read.nick != expectedReadBack(nick)) fail("nickname", nick, read.nick);
  if (read.server != expectedReadBack(server)) fail("server", server, read.server);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t control = data[0];
  const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

  // Any file at all reads without harm, and what it yields writes back.
  const yarnek::RememberedLogin found = yarnek::parseRememberedLogin(bytes);
  checkRoundTrip(found.nick.value_or(QString()), found.server.value_or(QString()));

  QString text = yarnek::decodeWindows1252(bytes);
  if (!(control & 0x80)) {
    text.remove(u'\r');
    text.remove(u'\n');
  }
  const qsizetype cut = text.size() * (control & 0x7F) / 0x7F;
  checkRoundTrip(text.first(cut), text.sliced(cut));
  return 0;
}
