#include "ui/qt/desktop/notification_body.h"

namespace yarnek::qtui {
namespace {

// Markup parsers refuse the control characters that XML forbids, and would
// then show nothing or the raw text; they stand as U+FFFD instead.
bool isForbiddenInMarkup(QChar c) {
  const char16_t u = c.unicode();
  return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
}

}  // namespace

QString notificationBody(QStringView message, bool serviceReadsMarkup) {
  QStringView shown = message;
  bool cut = false;
  if (shown.size() > kNotificationBodyMaxLength) {
    qsizetype end = kNotificationBodyMaxLength;
    if (shown[end - 1].isHighSurrogate()) --end;  // never half a character
    shown = shown.first(end);
    cut = true;
  }

  QString body;
  body.reserve(shown.size() + 16);
  for (QChar c : shown) {
    if (!serviceReadsMarkup) {
      body += c;
    } else if (c == u'&') {
      body += u"&amp;";
    } else if (c == u'<') {
      body += u"&lt;";
    } else if (c == u'>') {
      body += u"&gt;";
    } else if (isForbiddenInMarkup(c)) {
      body += QChar(QChar::ReplacementCharacter);
    } else {
      body += c;
    }
  }
  if (cut) body += QChar(0x2026);  // "…"
  return body;
}

}  // namespace yarnek::qtui
