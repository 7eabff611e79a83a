#include "unprivileged_files.h"

#include <sys/fsuid.h>
#include <unistd.h>

namespace yarnek::test {
namespace {

// setfsuid() with an id it refuses changes nothing and returns the current one.
uid_t currentFsuid() { return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))); }

}  // namespace

UnprivilegedFiles::UnprivilegedFiles() {
  if (::geteuid() != 0) return;
  ::setfsuid(kNobody);
  if (currentFsuid() != kNobody) {
    error_ = QStringLiteral("running as root and cannot take another filesystem user id");
    return;
  }
  switched_ = true;
}

UnprivilegedFiles::~UnprivilegedFiles() {
  if (switched_) ::setfsuid(0);
}

}  // namespace yarnek::test
