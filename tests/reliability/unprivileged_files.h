#pragma once
// File permissions as an ordinary user sees them. Root reads and writes
// whatever the modes say, so a test of an unreadable file or a read-only
// folder would prove nothing as root: while an UnprivilegedFiles lives, this
// thread's file accesses (Linux checks them against the filesystem user id)
// are made as the user "nobody", without root's capabilities, so the files a
// test prepares as root must be given to that user. For anyone else it
// changes nothing.

#include <QString>

#include <sys/types.h>

namespace yarnek::test {

class UnprivilegedFiles {
 public:
  static constexpr uid_t kNobody = 65534;

  UnprivilegedFiles();
  ~UnprivilegedFiles();
  UnprivilegedFiles(const UnprivilegedFiles&) = delete;
  UnprivilegedFiles& operator=(const UnprivilegedFiles&) = delete;

  // False when permissions cannot be made to count (root, and the switch
  // failed); then why not.
  bool effective() const { return error_.isEmpty(); }
  QString error() const { return error_; }

 private:
  bool switched_ = false;
  QString error_;
};

}  // namespace yarnek::test
