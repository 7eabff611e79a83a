/*
 * Splits a field at its slashes by one forward scan, keeping empty entries: "a//b" yields "a" and
 * "", not "b".
 */
#include "chat/slash_list.h"

namespace yarnek {

QList<QStringView> slashTerminatedEntries(QStringView field, qsizetype limit) {
  QList<QStringView> entries;
  qsizetype start = 0;
  while (entries.size() < limit) {
    const qsizetype slash = field.indexOf(u'/', start);
    if (slash < 0) break;
    entries.append(field.sliced(start, slash - start));
    start = slash + 1;
  }
  return entries;
}

}  // namespace yarnek
