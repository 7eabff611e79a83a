/*
 * Both functions work on the limit of the whole process, so openFileLimit sees what
 * raiseOpenFileLimit has set.
 */
#include "server/net/open_file_limit.h"

#include "server/net/errno_text.h"

#include <sys/resource.h>

#include <cerrno>
#include <climits>

namespace yarnek::server {

std::optional<QString> raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return errnoText(errno);
  if (limit.rlim_cur == limit.rlim_max) return std::nullopt;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return errnoText(errno);
  return std::nullopt;
}

qint64 openFileLimit() {
  rlimit limit{};
  // An unreadable or infinite limit counts as INT_MAX, since a descriptor is an int.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INT_MAX;
  return static_cast<qint64>(limit.rlim_cur);
}

}  // namespace yarnek::server
