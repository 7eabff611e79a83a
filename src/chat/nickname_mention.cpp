#include "chat/nickname_mention.h"

namespace yarnek {
namespace {

// Letters, digits and "_" make words, in every script; anything else
// (spaces, punctuation, symbols) stands between them.
bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

bool mentionsNickname(QStringView text, QStringView nickname) {
  if (nickname.trimmed().isEmpty()) return false;
  for (qsizetype at = text.indexOf(nickname, 0, Qt::CaseInsensitive); at >= 0;
       at = text.indexOf(nickname, at + 1, Qt::CaseInsensitive)) {
    const qsizetype end = at + nickname.size();
    // A nickname that itself begins or ends with punctuation is bounded by it.
    const bool boundedBefore = at == 0 || !isWordCharacter(text[at - 1]) || !isWordCharacter(nickname.front());
    const bool boundedAfter = end == text.size() || !isWordCharacter(text[end]) || !isWordCharacter(nickname.back());
    if (boundedBefore && boundedAfter) return true;
  }
  return false;
}

}  // namespace yarnek
