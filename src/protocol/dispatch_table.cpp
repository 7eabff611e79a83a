/*
 * Looks up a packet's entry by comparing fields 2 and 4 against the two parts of each key, without
 * joining them first.
 */
#include "protocol/dispatch_table.h"

namespace yarnek {

const DispatchEntry* findDispatchEntry(QStringView field2, QStringView field4) {
  const qsizetype length = field2.size() + field4.size();
  for (const DispatchEntry& entry : kDispatchTable) {
    if (entry.key.size() == length && entry.key.first(field2.size()) == field2 &&
        entry.key.sliced(field2.size()) == field4) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace yarnek
