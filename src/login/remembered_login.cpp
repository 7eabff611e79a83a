/*
 * Converts the remembered nickname and server to and from Windows-1252 text made of items that end
 * at a comma or line end. Writing puts a value in quotes when the reader would otherwise split or
 * trim it. Reading cuts the text into items, then picks the fields by how each item begins. The
 * two directions must agree: what readsBackAsPlainItem() accepts, readCommaDelimitedItems() has to
 * return unchanged.
 */
#include "login/remembered_login.h"

#include "protocol/windows1252.h"

namespace yarnek {
namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kComma = u',';
constexpr QChar kCR = u'\r';
constexpr QChar kLF = u'\n';
constexpr QStringView kNickPrefix = u"Nick=";
constexpr QStringView kServPrefix = u"Serv=";

bool isLineEnd(QChar c) { return c == kCR || c == kLF; }

// Consumes the line end at `pos` (CR LF counts as one); returns the position after it.
qsizetype skipLineEnd(QStringView text, qsizetype pos) {
  if (text[pos] == kCR && pos + 1 < text.size() && text[pos + 1] == kLF) return pos + 2;
  return pos + 1;
}

// Consumes the comma or line end at `pos`, if any.
qsizetype skipDelimiter(QStringView text, qsizetype pos) {
  if (pos >= text.size()) return pos;
  if (text[pos] == kComma) return pos + 1;
  return skipLineEnd(text, pos);
}

QString withoutLeading(QStringView item, QStringView prefix) {
  return (item.startsWith(prefix) ? item.sliced(prefix.size()) : item).toString();
}

// Leading spaces and quotes do no harm, since the prefix stands before them; trailing spaces would
// be trimmed on reading.
bool readsBackAsPlainItem(QStringView value) {
  for (QChar c : value) {
    if (c == kComma || isLineEnd(c)) return false;
  }
  return !value.endsWith(u' ');
}

void appendLine(QString& out, QStringView prefix, const QString& value) {
  if (readsBackAsPlainItem(value)) {
    out += prefix;
    out += value;
  } else {
    // A quoted item ends at the next double quote, with no escape, so inner ones become
    // apostrophes: a,"b" reads back as a,'b'.
    QString quotable = value;
    quotable.replace(kQuote, u'\'');
    out += kQuote;
    out += prefix;
    out += quotable;
    out += kQuote;
  }
  out += u"\r\n";
}

}  // namespace

QStringList readCommaDelimitedItems(QStringView text) {
  QStringList items;
  qsizetype pos = 0;
  const qsizetype end = text.size();
  // Empty items are kept between delimiters but not after the last one: "a,,b" gives a, "" and b,
  // while "a," gives only a.
  while (pos < end) {
    while (pos < end && text[pos] == u' ') ++pos;
    if (pos < end && text[pos] == kQuote) {
      const qsizetype open = pos + 1;
      qsizetype close = text.indexOf(kQuote, open);
      // An unclosed quote takes the rest of the text, line ends included.
      if (close < 0) close = end;
      items.append(text.sliced(open, close - open).toString());
      pos = qMin(close + 1, end);
      while (pos < end && text[pos] != kComma && !isLineEnd(text[pos])) ++pos;
      pos = skipDelimiter(text, pos);
      continue;
    }
    const qsizetype start = pos;
    while (pos < end && text[pos] != kComma && !isLineEnd(text[pos])) ++pos;
    qsizetype itemEnd = pos;
    while (itemEnd > start && text[itemEnd - 1] == u' ') --itemEnd;
    items.append(text.sliced(start, itemEnd - start).toString());
    pos = skipDelimiter(text, pos);
  }
  return items;
}

RememberedLogin parseRememberedLogin(QByteArrayView bytes) {
  RememberedLogin out;
  const QString text = decodeWindows1252(bytes);
  // Order does not matter, a later item replaces an earlier one of its kind, and a field without
  // an item stays unset.
  for (const QString& item : readCommaDelimitedItems(text)) {
    if (item.startsWith(u"Nick")) {
      out.nick = withoutLeading(item, kNickPrefix);
    } else if (item.startsWith(u"Serv")) {
      out.server = withoutLeading(item, kServPrefix);
    }
  }
  return out;
}

QByteArray formatRememberedLogin(const QString& nick, const QString& server) {
  QString text;
  appendLine(text, kNickPrefix, nick);
  appendLine(text, kServPrefix, server);
  return encodeWindows1252(text);
}

}  // namespace yarnek
