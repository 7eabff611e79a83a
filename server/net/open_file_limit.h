#pragma once
// Every client takes a file descriptor, and the usual soft limit (1024) is far
// below the thousands a server should hold; the hard limit is what the
// administrator allows.

#include <QString>

#include <optional>

namespace yarnek::server {

// Raises the soft limit on open files to the hard limit; what went wrong, if anything.
std::optional<QString> raiseOpenFileLimit();

// The soft limit on open files: no descriptor the process opens reaches it.
qint64 openFileLimit();

}  // namespace yarnek::server
