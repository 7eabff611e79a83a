#include "ui/qt/desktop/notification_body.h"

namespace yarnek::qtui {
namespace {

// Markup parsers refuse the control characters that XML forbids, and would
// then show nothing or the raw text; they stand as U+FFFD instead.
bool isForbiddenInMarkup(QChar c) {
  const char16_t u = c.unicode();
  return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
}

QString notificationText(QStringView text, bool serviceReadsMarkup) {
  if (!serviceReadsMarkup) return text.toString();
  QString escaped;
  escaped.reserve(text.size() + 16);
  for (QChar c : text) {
    if (c == u'&') {
      escaped += u"&amp;";
    } else if (c == u'<') {
      escaped += u"&lt;";
    } else if (c == u'>') {
      escaped += u"&gt;";
    } else if (isForbiddenInMarkup(c)) {
      escaped += QChar(QChar::ReplacementCharacter);
    } else {
      escaped += c;
    }
  }
  return escaped;
}

bool breaksTheLine(char16_t u) {
  return u == u'\t' || u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

}  // namespace

// Cut before escaping, so that the cut never falls inside an escape.
QString notificationBody(QStringView message, bool serviceReadsMarkup) {
  if (message.size() <= kNotificationBodyMaxLength) return notificationText(message, serviceReadsMarkup);
  qsizetype end = kNotificationBodyMaxLength;
  if (message[end - 1].isHighSurrogate()) --end;  // never half a character
  return notificationText(message.first(end), serviceReadsMarkup) + QChar(0x2026);  // "…"
}

QString notificationSummary(QStringView text) {
  QString summary;
  summary.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'&') {
      summary += QChar(0xFF06);  // FULLWIDTH AMPERSAND
    } else if (u == u'<') {
      summary += QChar(0xFF1C);  // FULLWIDTH LESS-THAN SIGN
    } else if (u == u'>') {
      summary += QChar(0xFF1E);  // FULLWIDTH GREATER-THAN SIGN
    } else if (breaksTheLine(u)) {
      summary += u' ';
    } else if (c.category() == QChar::Other_Control || u == 0xFFFE || u == 0xFFFF) {
      summary += QChar(QChar::ReplacementCharacter);
    } else {
      summary += c;
    }
  }
  return summary;
}

}  // namespace yarnek::qtui
