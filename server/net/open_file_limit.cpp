#include "server/net/open_file_limit.h"

#include "server/net/errno_text.h"

#include <sys/resource.h>

#include <cerrno>

namespace yarnek::server {

std::optional<QString> raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return errnoText(errno);
  if (limit.rlim_cur == limit.rlim_max) return std::nullopt;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return errnoText(errno);
  return std::nullopt;
}

}  // namespace yarnek::server
