#include "client/retry_schedule.h"

#include "program/environment_numbers.h"

#include <QtGlobal>

#include <algorithm>

namespace yarnek {

std::chrono::milliseconds RetrySchedule::delay(int attempt, double chance) const {
  // Doubling stops at the longest wait, long before the count could overflow.
  std::chrono::milliseconds nominal = first;
  for (int i = 0; i < attempt && nominal < longest; ++i) nominal *= 2;
  nominal = std::min(nominal, longest);
  const double fraction = 0.5 + 0.5 * std::clamp(chance, 0.0, 1.0);
  return std::chrono::milliseconds(qRound64(double(nominal.count()) * fraction));
}

RetrySchedule retryScheduleFromEnvironment() {
  const std::optional<QList<int>> given = positiveNumbersFromEnvironment("YARNEK_RETRY", 2);
  if (!given || (*given)[1] < (*given)[0]) return {};
  return RetrySchedule{std::chrono::milliseconds((*given)[0]), std::chrono::milliseconds((*given)[1])};
}

}  // namespace yarnek
