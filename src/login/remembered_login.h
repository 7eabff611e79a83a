#pragma once
// The remembered-login file's contents: parsing its bytes into the two
// remembered values and producing the bytes to write. No file access here.
//
// The file is Windows-1252 text of comma-delimited items; an item that starts
// with "Nick" sets the nickname, one that starts with "Serv" the server (case
// sensitive), the last such item winning. Only a leading "Nick="/"Serv=" is
// removed, so a value that holds those letters elsewhere reads back whole.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace yarnek {

struct RememberedLogin {
  std::optional<QString> nick;    // absent: the file holds no nickname item
  std::optional<QString> server;  // absent: the file holds no server item
  bool operator==(const RememberedLogin&) const = default;
};

// Reads one comma-delimited item after another until the text ends:
//  - spaces before an item are skipped;
//  - an item opening with a double quote runs to the next double quote (line
//    ends and commas included; to the end when none follows); whatever
//    follows the closing quote up to the next comma or line end is skipped;
//  - any other item runs to the next comma or line end, or the end, and loses
//    its trailing spaces; a double quote inside it is an ordinary character;
//  - a line end is CR LF, and for hand-edited files also a lone CR or LF;
//  - the comma or line end that ends an item is consumed.
QStringList readCommaDelimitedItems(QStringView text);

// The remembered values in the file's bytes.
RememberedLogin parseRememberedLogin(QByteArrayView bytes);

// The two lines "Nick=<nick>" and "Serv=<server>", each ending in CR LF. A
// line that would not read back unchanged as a plain item (a comma, a line
// end or trailing spaces in the value) is written as a quoted item. A value
// that also holds a double quote cannot be quoted: its double quotes are
// written as apostrophes, which keeps every other character and keeps the
// line from spilling into items of its own.
QByteArray formatRememberedLogin(const QString& nick, const QString& server);

}  // namespace yarnek
