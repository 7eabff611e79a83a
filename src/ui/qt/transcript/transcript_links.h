#pragma once
// Web addresses in a transcript line: "http://…", "https://…" and "www.…",
// the scheme and "www." in any letter case and at the beginning of a word.
// The transcript view underlines them and opens them in the browser on a
// click. They are found when a line is laid out, and only shown lines ever
// are, so a flood of lines costs nothing more.
//
// An address ends where a reader would say it ends: at whitespace, a control
// or formatting character, or a character that cannot stand in an address
// ('<', '>', '"'); at a closing ')' or ']' that has no opening one inside it;
// and without the punctuation that ends the sentence around it (".", ",",
// "!", "?", ":", ";", quotes). Only http and https addresses are ever found,
// so a click never opens anything else.

#include <QString>
#include <QStringView>
#include <QUrl>

#include <vector>

namespace yarnek::qtui {

struct TranscriptLink {
  qsizetype start = 0;   // in the text searched, in characters
  qsizetype length = 0;
  QUrl url;              // what a click opens: http or https, "www." read as "http://www."
};

// The addresses that lie wholly within text[from, to), in order. The
// character before `from`, if any, still decides whether a word begins at
// `from`: a run of one look is searched within its line.
std::vector<TranscriptLink> findLinks(QStringView text, qsizetype from, qsizetype to);
inline std::vector<TranscriptLink> findLinks(QStringView text) { return findLinks(text, 0, text.size()); }

}  // namespace yarnek::qtui
