#include "server/nickname_rules.h"

#include "protocol/packets.h"

#include <QList>

#include <algorithm>

namespace yarnek::server {
namespace {

// Shows as nothing at all (Windows-1252 brings only the soft hyphen; other
// clients and codecs may bring zero-width spaces, joiners, direction marks).
bool isInvisible(char32_t c) { return QChar::category(c) == QChar::Other_Format; }

}  // namespace

std::optional<QString> nicknameRefusal(const QString& nickname) {
  if (nickname.isEmpty()) return QStringLiteral("empty");
  if (nickname.size() > kMaxNicknameLength) {
    return QStringLiteral("longer than %1 characters").arg(kMaxNicknameLength);
  }
  if (containsFieldSeparator(nickname)) return QStringLiteral("holds the field separator");
  if (std::any_of(nickname.begin(), nickname.end(), [](QChar ch) { return ch.category() == QChar::Other_Control; })) {
    return QStringLiteral("holds a control character");
  }
  if (nickname.contains(u'/')) return QStringLiteral("holds \"/\"");
  if (std::all_of(nickname.begin(), nickname.end(), [](QChar ch) { return ch.isSpace(); })) {
    return QStringLiteral("blank");
  }
  const QList<uint> codePoints = nickname.toUcs4();
  if (std::any_of(codePoints.begin(), codePoints.end(), isInvisible)) {
    return QStringLiteral("holds an invisible character");
  }
  if (QChar::isSpace(codePoints.constFirst()) || QChar::isSpace(codePoints.constLast())) {
    return QStringLiteral("begins or ends with a blank");
  }
  return std::nullopt;
}

QString foldedName(QStringView name) {
  QString folded;
  folded.reserve(name.size());
  bool blankBefore = false;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const qsizetype at = i;
    char32_t c = name[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(name[i], name[i + 1]);
      ++i;
    }
    if (QChar::isSpace(c)) {
      blankBefore = !folded.isEmpty();
    } else if (!isInvisible(c)) {
      if (blankBefore) folded += u' ';
      blankBefore = false;
      folded += name.sliced(at, i + 1 - at);
    }
  }
  return std::move(folded).toLower();
}

}  // namespace yarnek::server
