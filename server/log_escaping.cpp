#include "server/log_escaping.h"

namespace yarnek::server {
namespace {

// Controls (C0, DEL, C1), the two separators some terminals and viewers
// break lines at, and invisible format characters, which hide in a line or
// turn the rest of it around (a right-to-left override).
bool forgesOrDrives(char16_t c) {
  const QChar::Category category = QChar::category(char32_t(c));
  return category == QChar::Other_Control || category == QChar::Other_Format || c == 0x2028 || c == 0x2029;
}

bool endsQuotesOrEscapes(char16_t c) { return c == u'"' || c == u'\\'; }

void appendHex(QString& out, char16_t c, int digits) {
  out += QString::number(c, 16).rightJustified(digits, u'0');
}

void appendEscaped(QString& out, char16_t c) {
  switch (c) {
    case u'"': out += QStringLiteral("\\\""); break;
    case u'\\': out += QStringLiteral("\\\\"); break;
    case u'\n': out += QStringLiteral("\\n"); break;
    case u'\r': out += QStringLiteral("\\r"); break;
    case u'\t': out += QStringLiteral("\\t"); break;
    default:
      if (c <= 0x7F) {
        out += QStringLiteral("\\x");
        appendHex(out, c, 2);
      } else {
        out += QStringLiteral("\\u");
        appendHex(out, c, 4);
      }
  }
}

template <typename NeedsEscape>
void appendEscapedText(QString& out, QStringView text, NeedsEscape needsEscape) {
  for (const QChar ch : text) {
    if (needsEscape(ch.unicode())) {
      appendEscaped(out, ch.unicode());
    } else {
      out += ch;
    }
  }
}

}  // namespace

QString quotedForLog(QStringView text) {
  QString out;
  out.reserve(text.size() + 8);
  out += u'"';
  appendEscapedText(out, text, [](char16_t c) { return forgesOrDrives(c) || endsQuotesOrEscapes(c); });
  out += u'"';
  return out;
}

QString escapeForLog(QStringView line) {
  qsizetype first = 0;
  while (first < line.size() && !forgesOrDrives(line[first].unicode())) ++first;
  if (first == line.size()) return line.toString();  // the usual line: nothing to do

  QString out;
  out.reserve(line.size() + 16);
  out += line.first(first);
  appendEscapedText(out, line.sliced(first), forgesOrDrives);
  return out;
}

}  // namespace yarnek::server
