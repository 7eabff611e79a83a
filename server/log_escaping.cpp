#include "server/log_escaping.h"

namespace yarnek::server {
namespace {

// Controls (C0, DEL, C1), and the two separators some terminals and viewers
// break lines at; the backslash too, so an escape in the log is always ours.
bool needsEscape(char16_t c) {
  return QChar::category(char32_t(c)) == QChar::Other_Control || c == u'\\' || c == 0x2028 || c == 0x2029;
}

void appendHex(QString& out, char16_t c, int digits) {
  out += QString::number(c, 16).rightJustified(digits, u'0');
}

}  // namespace

QString escapeForLog(QStringView text) {
  qsizetype first = 0;
  while (first < text.size() && !needsEscape(text[first].unicode())) ++first;
  if (first == text.size()) return text.toString();  // the usual line: nothing to do

  QString out;
  out.reserve(text.size() + 16);
  out += text.first(first);
  for (const QChar ch : text.sliced(first)) {
    const char16_t c = ch.unicode();
    if (!needsEscape(c)) {
      out += ch;
      continue;
    }
    switch (c) {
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
  return out;
}

}  // namespace yarnek::server
