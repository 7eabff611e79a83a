#pragma once
// The one Windows-1252 codec: everything that turns text into wire or file
// bytes, or back, goes through here. One byte is one character both ways.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace yarnek {

// Every byte decodes to exactly one character; the five bytes Windows-1252
// leaves undefined (81 8D 8F 90 9D) become the control characters of the same
// number, so any byte sequence survives a decode/encode round trip.
QString decodeWindows1252(QByteArrayView bytes);
void appendDecodedWindows1252(QByteArrayView bytes, QString& out);

// A character with no Windows-1252 byte becomes "?" (a surrogate pair counts
// as one character).
QByteArray encodeWindows1252(QStringView text);

// The text exactly as encodeWindows1252 would put it on the wire and a
// reader would get it back: what the user's own transcript line shows.
QString windows1252RoundTrip(QStringView text);

// True when every character of text has its own Windows-1252 byte.
bool isWindows1252Encodable(QStringView text);

}  // namespace yarnek
