#include "ui/qt/transcript/transcript_links.h"

#include <QChar>

#include <algorithm>
#include <string_view>

namespace yarnek::qtui {
namespace {

// ASCII letters only: Unicode case folding would read "ſ" (long s) as "s"
// and the Kelvin sign as "k", and "httpſ://" is no web address.
bool startsWithAsciiLower(QStringView text, qsizetype at, qsizetype to, std::u16string_view lower) {
  if (to - at < qsizetype(lower.size())) return false;
  for (size_t i = 0; i < lower.size(); ++i) {
    char16_t c = text[at + qsizetype(i)].unicode();
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The character that ends just before `at`, a surrogate pair read whole.
char32_t characterBefore(QStringView text, qsizetype at) {
  const QChar last = text[at - 1];
  if (last.isLowSurrogate() && at >= 2 && text[at - 2].isHighSurrogate())
    return QChar::surrogateToUcs4(text[at - 2], last);
  return last.unicode();
}

// A word goes on through letters, digits, combining marks and '_', as a
// double-click selects one (and marks): "xhttp://…" and "awww.…" are no addresses.
bool beginsWord(QStringView text, qsizetype at) {
  if (at == 0) return true;
  const char32_t before = characterBefore(text, at);
  return !(QChar::isLetterOrNumber(before) || QChar::isMark(before) || before == U'_');
}

// The length of "https://", "http://" or "www." at `at`, or 0.
qsizetype prefixAt(QStringView text, qsizetype at, qsizetype to) {
  if (startsWithAsciiLower(text, at, to, u"https://")) return 8;
  if (startsWithAsciiLower(text, at, to, u"http://")) return 7;
  if (startsWithAsciiLower(text, at, to, u"www.")) return 4;
  return 0;
}

// Characters no address holds: whitespace, controls, formatting characters
// (which could reorder or hide what the reader sees of it), a surrogate
// without its pair, and those an address cannot hold unescaped.
bool endsAddress(QStringView text, qsizetype i) {
  const QChar c = text[i];
  if (c.isSpace() || c == u'<' || c == u'>' || c == u'"') return true;
  if (c.isHighSurrogate()) return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
  if (c.isLowSurrogate()) return i == 0 || !text[i - 1].isHighSurrogate();
  const QChar::Category category = c.category();
  return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_NotAssigned;
}

// Punctuation that closes the sentence around an address rather than the
// address: ASCII, the ellipsis, and the ideographic and full-width marks.
constexpr std::u16string_view kTrailingPunctuation =
    u".,!?:;'`\u2026\u3001\u3002\uFF01\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F";

bool isTrailingPunctuation(QChar c) {
  if (kTrailingPunctuation.find(c.unicode()) != std::u16string_view::npos) return true;
  // Quotes and closing brackets beyond ASCII (» ” 」 ）); ')' and ']' are
  // kept when the address opened them.
  const QChar::Category category = c.category();
  return c.unicode() > 0x7F && (category == QChar::Punctuation_InitialQuote ||
                                category == QChar::Punctuation_FinalQuote || category == QChar::Punctuation_Close);
}

struct Candidate {
  qsizetype end = 0;     // where the address ends
  qsizetype rawEnd = 0;  // where it would end with its trailing punctuation
};

// Where the address whose prefix ends at `body` ends, reading no further than `to`.
Candidate addressEnd(QStringView text, qsizetype body, qsizetype to) {
  qsizetype end = body;
  int parentheses = 0, brackets = 0;
  for (; end < to && !endsAddress(text, end); ++end) {
    const QChar c = text[end];
    // "(see http://example.com/a)" leaves the ")" to the sentence, and
    // "http://example.com/wiki/A_(b)" keeps its own.
    if (c == u'(') ++parentheses;
    if (c == u'[') ++brackets;
    if (c == u')' && parentheses-- == 0) break;
    if (c == u']' && brackets-- == 0) break;
  }
  const qsizetype rawEnd = end;
  while (end > body && isTrailingPunctuation(text[end - 1])) --end;
  return {end, rawEnd};
}

// The URL to open for the address, or an empty one for an address no
// browser could open (no host, say).
QUrl urlOf(QStringView address, bool wwwOnly) {
  const QString written = wwwOnly ? QStringLiteral("http://") + address.toString() : address.toString();
  QUrl url(written, QUrl::TolerantMode);
  const QString scheme = url.scheme();
  if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) return {};
  return url;
}

}  // namespace

std::vector<TranscriptLink> findLinks(QStringView text, qsizetype from, qsizetype to) {
  std::vector<TranscriptLink> links;
  qsizetype at = from;
  while (at < to) {
    // Most characters are no 'h' or 'w': one comparison each.
    const char16_t folded = text[at].unicode() | 0x20;
    const qsizetype prefix =
        (folded == u'h' || folded == u'w') && beginsWord(text, at) ? prefixAt(text, at, to) : 0;
    if (prefix == 0) {
      ++at;
      continue;
    }
    const Candidate candidate = addressEnd(text, at + prefix, to);
    if (candidate.end > at + prefix) {
      const QStringView address = text.sliced(at, candidate.end - at);
      QUrl url = urlOf(address, prefix == 4);
      if (!url.isEmpty()) {
        links.push_back({at, address.size(), std::move(url)});
        at = candidate.end;
        continue;
      }
    }
    // Nothing inside a word that is no address is one either; moving past
    // it keeps the search linear in the line's length.
    at = std::max(candidate.rawEnd, at + 1);
  }
  return links;
}

}  // namespace yarnek::qtui
