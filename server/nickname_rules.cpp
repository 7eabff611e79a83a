/*
 * The checks run in order and the first that fails gives the reason, so a nickname of tabs is
 * refused for its control characters, not as blank.
 */
#include "server/nickname_rules.h"

#include "protocol/packets.h"

#include <algorithm>

namespace yarnek::server {

std::optional<QString> nicknameRefusal(const QString& nickname) {
  if (nickname.isEmpty()) return QStringLiteral("empty");
  // size() counts UTF-16 units, so a character outside the basic plane counts twice: 17 emoji of
  // two units make 34 and are refused.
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
  return std::nullopt;
}

}  // namespace yarnek::server
