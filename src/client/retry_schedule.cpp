#include "client/retry_schedule.h"

#include <QStringList>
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
  RetrySchedule schedule;
  const QStringList parts = qEnvironmentVariable("YARNEK_RETRY").split(u',');
  if (parts.size() != 2) return schedule;
  bool firstOk = false;
  bool longestOk = false;
  const int first = parts[0].toInt(&firstOk);
  const int longest = parts[1].toInt(&longestOk);
  if (!firstOk || !longestOk || first < 1 || longest < first) return schedule;
  return RetrySchedule{std::chrono::milliseconds(first), std::chrono::milliseconds(longest)};
}

}  // namespace yarnek
