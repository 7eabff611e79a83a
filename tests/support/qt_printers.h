#pragma once
// Readable Qt text in GoogleTest failure messages (found by argument lookup,
// so they live in the global namespace beside the Qt types). Long values are
// cut short.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
  constexpr qsizetype kShown = 160;
  *os << '"' << text.first(std::min(text.size(), kShown)).toStdString() << '"';
  if (text.size() > kShown) *os << "... (" << text.size() << " characters)";
}

inline void PrintTo(const QUrl& url, std::ostream* os) { *os << url.toString(QUrl::FullyEncoded).toStdString(); }

inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
  constexpr qsizetype kShown = 80;
  *os << bytes.first(std::min(bytes.size(), kShown)).toHex(' ').toStdString();
  if (bytes.size() > kShown) *os << " ... (" << bytes.size() << " bytes)";
}
