// Finding web addresses in transcript lines: where each begins and ends, and
// what a click on it opens; and that nothing else is ever one.

#include "ui/qt/transcript/transcript_links.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace yarnek::qtui {
namespace {

using namespace Qt::StringLiterals;

// An address as the reader sees it in the line, and the URL it opens (as
// the browser gets it: encoded, the host in ASCII).
struct Found {
  // Cut from the searched line itself by found(), so a wrong start or length shows up here even
  // when the URL is right.
  QString text;
  // Held as a string, not a QUrl, so that the comparison is on the exact encoded characters and a
  // failure prints them.
  QString url;
  // Compares text and url, character for character. EXPECT_EQ on two vectors of Found rests on
  // this, so a missing link, an extra one or a different order fails as well.
  bool operator==(const Found&) const = default;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Found.
// Without it a failed comparison would print the raw bytes of the two strings.
void PrintTo(const Found& found, std::ostream* os) {
  *os << "{\"" << found.text.toStdString() << "\" -> " << found.url.toStdString() << "}";
}

// Runs findLinks on the part [from, to) of the line and turns its positions into strings to
// compare with the table. The checks inside are EXPECTs, so a link that breaks one is still added
// and the caller's comparison also reports it.
std::vector<Found> found(const QString& text, qsizetype from, qsizetype to) {
  std::vector<Found> out;
  // Where the previous link ended. It begins at from, so the first link is held to the start of
  // the range by the same check as the later ones.
  qsizetype before = from;
  for (const TranscriptLink& link : findLinks(text, from, to)) {
    // In order, inside [from, to), none overlapping the one before.
    EXPECT_GE(link.start, before) << text.toStdString();
    // An empty link would pass both the order check and the end check, so it needs its own.
    EXPECT_GT(link.length, 0);
    // The end is exclusive: a link may reach right up to to, as an address at the end of a line
    // does.
    EXPECT_LE(link.start + link.length, to);
    // The next link may begin exactly here; touching is allowed, sharing a character is not.
    before = link.start + link.length;
    // Positions count from the beginning of text, not from from: for a run that begins at 7, a
    // link at the run's first character has start 7.
    out.push_back({text.sliced(link.start, link.length), link.url.toString(QUrl::FullyEncoded)});
  }
  return out;
}

// One row of the table: the whole of text is searched, and links lists what must come back, from
// left to right.
struct Case {
  const char* what;
  QString text;
  // Empty when nothing in the text may be taken for an address. The URLs may be written readably,
  // with characters beyond ASCII, because encoded() converts them before the comparison.
  std::vector<Found> links;
};

// For the rows that are about what surrounds an address rather than the address itself: whatever
// stands next to it, exactly these 18 characters must be found.
const Found kExample{u"http://example.com"_s, u"http://example.com"_s};

// Built at the first call and kept, so the reference stays valid for the whole run.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      // Schemes, and letter case in them
      {"http", u"see http://example.com now"_s, {kExample}},
      {"https with path, query and fragment", u"https://example.com/a/b?c=1&d=%20#top"_s,
       {{u"https://example.com/a/b?c=1&d=%20#top"_s, u"https://example.com/a/b?c=1&d=%20#top"_s}}},
      {"www. opens over http", u"www.example.com"_s, {{u"www.example.com"_s, u"http://www.example.com"_s}}},
      {"upper-case scheme", u"HTTP://x"_s, {{u"HTTP://x"_s, u"http://x"_s}}},
      {"mixed-case scheme and www", u"HtTpS://Example.com/Path WwW.Example.org"_s,
       {{u"HtTpS://Example.com/Path"_s, u"https://example.com/Path"_s},
        {u"WwW.Example.org"_s, u"http://www.example.org"_s}}},
      {"port and user", u"http://user@example.com:8080/x"_s,
       {{u"http://user@example.com:8080/x"_s, u"http://user@example.com:8080/x"_s}}},
      {"www. after a scheme is one address", u"http://www.example.com"_s,
       {{u"http://www.example.com"_s, u"http://www.example.com"_s}}},

      // Nothing else is ever an address
      {"other schemes",
       u"javascript:alert(1) file:///etc/passwd ftp://example.com mailto:a@example.com data:text/html,x"_s, {}},
      {"only the www. part after another scheme", u"javascript:www.example.com"_s,
       {{u"www.example.com"_s, u"http://www.example.com"_s}}},
      {"scheme or www inside a word", u"xhttp://example.com awww.example.com _www.example.com 9http://x"_s, {}},
      {"inside a word of other scripts",
       u"\u00e9www.example.com e\u0301www.example.com \U0001D400http://example.com \u4e2dhttp://x"_s, {}},
      {"nothing after the prefix", u"http:// https:// www. HTTP://"_s, {}},
      {"only punctuation after the prefix", u"http://. www.. https://),"_s, {}},
      {"no host", u"http:///etc/passwd http://@ http://:80/"_s, {}},
      {"an address no browser could read", u"http://[::1"_s, {}},
      {"scheme without //", u"http:example.com http:/example.com"_s, {}},
      {"www without its dot", u"www wwwexample.com wwww.example.com"_s, {}},
      {"letters that fold to ASCII are not ASCII", u"http\u017F://example.com \u1E98ww.example.com"_s, {}},

      // Ends
      {"at line start and end", u"http://example.com"_s, {kExample}},
      {"sentence punctuation after it",
       u"http://a.org. http://b.org, http://c.org! http://d.org? http://e.org: http://f.org;"_s,
       {{u"http://a.org"_s, u"http://a.org"_s},
        {u"http://b.org"_s, u"http://b.org"_s},
        {u"http://c.org"_s, u"http://c.org"_s},
        {u"http://d.org"_s, u"http://d.org"_s},
        {u"http://e.org"_s, u"http://e.org"_s},
        {u"http://f.org"_s, u"http://f.org"_s}}},
      {"several marks after it", u"look: http://example.com...!?"_s, {kExample}},
      {"punctuation inside it stays", u"http://example.com/a.html?x=1,2;y=3!z"_s,
       {{u"http://example.com/a.html?x=1,2;y=3!z"_s, u"http://example.com/a.html?x=1,2;y=3!z"_s}}},
      {"quotes around it", u"'http://example.com' \"http://example.com\" `http://example.com`"_s,
       {kExample, kExample, kExample}},
      {"angle brackets around it", u"<http://example.com>"_s, {kExample}},
      {"a quote or angle bracket inside ends it", u"http://example.com\"onclick http://example.com<b>"_s,
       {kExample, kExample}},
      {"quotes and marks of other scripts",
       u"\u00abhttp://example.com\u00bb \u201chttp://example.com\u201d http://example.com\u3002 "
       u"http://example.com\u2026 \u300chttp://example.com\u300d"_s,
       {kExample, kExample, kExample, kExample, kExample}},

      // Parentheses and brackets
      {"in parentheses", u"(see http://example.com/x)"_s,
       {{u"http://example.com/x"_s, u"http://example.com/x"_s}}},
      {"with its own parentheses", u"http://en.wikipedia.org/wiki/Foo_(bar)"_s,
       {{u"http://en.wikipedia.org/wiki/Foo_(bar)"_s, u"http://en.wikipedia.org/wiki/Foo_(bar)"_s}}},
      {"its own inside a sentence's", u"(http://en.wikipedia.org/wiki/Foo_(bar))."_s,
       {{u"http://en.wikipedia.org/wiki/Foo_(bar)"_s, u"http://en.wikipedia.org/wiki/Foo_(bar)"_s}}},
      {"in square brackets", u"[www.example.com/x]"_s, {{u"www.example.com/x"_s, u"http://www.example.com/x"_s}}},
      {"an IPv6 host keeps its brackets", u"http://[::1]:8080/"_s,
       {{u"http://[::1]:8080/"_s, u"http://[::1]:8080/"_s}}},
      {"an unopened parenthesis ends it", u"(http://example.com),next"_s, {kExample}},

      // Characters beyond Latin-1
      {"international host and path", u"\u898b\u3066 http://\u4f8b\u3048.jp/\u30d1\u30b9 \u3067\u3059"_s,
       {{u"http://\u4f8b\u3048.jp/\u30d1\u30b9"_s, u"http://\u4f8b\u3048.jp/\u30d1\u30b9"_s}}},
      {"an emoji (a surrogate pair) inside", u"http://example.com/\U0001F600 ok"_s,
       {{u"http://example.com/\U0001F600"_s, u"http://example.com/\U0001F600"_s}}},
      {"a surrogate without its pair ends it", u"http://example.com\xD800x http://example.com\xDC00"_s,
       {kExample, kExample}},
      {"a direction override ends it", u"http://example.com\u202Emoc.live"_s, {kExample}},
      {"a zero-width space ends it", u"http://example.com\u200Bx"_s, {kExample}},
      {"non-breaking and ideographic spaces end it", u"http://example.com\u00A0x http://example.com\u3000x"_s,
       {kExample, kExample}},

      // Control characters
      {"a control character ends it", u"http://example.com\x01javascript:x http://example.com\x7F"_s,
       {kExample, kExample}},
      {"NUL ends it", u"http://example.com\0rest"_s, {kExample}},
      {"tab and line-ending characters end it", u"http://example.com\tx http://example.com\u0085 www.example.com\u2028"_s,
       {kExample, kExample, {u"www.example.com"_s, u"http://www.example.com"_s}}},
      {"after a control character a word begins", u"\x01http://example.com \x7Fwww.example.com"_s,
       {kExample, {u"www.example.com"_s, u"http://www.example.com"_s}}},
      {"only a control character after the prefix", u"http://\x01 www.\x1B"_s, {}},

      // Several on a line
      {"three, of each kind", u"http://a.org and www.b.org and https://c.org/"_s,
       {{u"http://a.org"_s, u"http://a.org"_s},
        {u"www.b.org"_s, u"http://www.b.org"_s},
        {u"https://c.org/"_s, u"https://c.org/"_s}}},
      {"right after a word that was none", u"http://)http://example.com"_s, {kExample}},
  };
  return all;
}

// The table's URLs as the browser gets them.
std::vector<Found> encoded(std::vector<Found> links) {
  // Expected and found URLs are written out by the same QUrl call, so only real differences count.
  // A URL that strict parsing rejects becomes an empty string, so a mistyped row fails instead of
  // being repaired quietly. The list is a copy; the shared table stays as it is.
  for (Found& link : links) link.url = QUrl(link.url, QUrl::StrictMode).toString(QUrl::FullyEncoded);
  return links;
}

TEST(TranscriptLinks, FindsAddressesWhereAReaderSeesThem) {
  // EXPECT rather than ASSERT, so one failing row does not hide the rows after it; c.what tells
  // which it was.
  for (const Case& c : cases()) EXPECT_EQ(found(c.text, 0, c.text.size()), encoded(c.links)) << c.what;
}

// A line is searched run by run: an address stays inside its run, and the
// run's first character begins a word only if the line's character before it
// ends one.
TEST(TranscriptLinks, AnAddressLiesWithinItsRun) {
  const QString line = u"alice: http://example.com/path"_s;
  // The character before the run, at 6, is a space, so a word may begin at 7.
  EXPECT_EQ(found(line, 7, line.size()), encoded({{u"http://example.com/path"_s, u"http://example.com/path"_s}}));
  EXPECT_EQ(found(line, 7, 25), encoded({kExample})) << "the run ends before the path";
  // This run stops just where the address begins: nothing at or beyond to may be reported.
  EXPECT_EQ(found(line, 0, 7), std::vector<Found>{});

  const QString joined = u"bobhttp://example.com"_s;  // a nickname run without its ": "
  // The range begins exactly at "http", but the "b" at 2 continues the word. This is why findLinks
  // gets the whole line with a range: given only the run's own text, it could not tell this from
  // an address at the start of a line.
  EXPECT_EQ(found(joined, 3, joined.size()), std::vector<Found>{});
}

}  // namespace
}  // namespace yarnek::qtui
