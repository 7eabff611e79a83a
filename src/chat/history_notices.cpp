#include "chat/history_notices.h"

#include "chat/notices.h"

namespace yarnek {

void HistoryNotices::conditionChanged(history::HistoryCondition condition) {
  const std::optional<history::HistoryCondition> before = std::exchange(last_, condition);
  // Keeping as it should from the start is nothing to tell.
  if (condition == history::HistoryCondition::Writing && (!before || *before == condition)) return;
  if (before == condition) return;
  const QString notice = notices::historyCondition(condition);
  if (!tellWindows_ || !tellWindows_(notice)) toolkit_.messageBox(notice);
}

}  // namespace yarnek
