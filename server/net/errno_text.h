#pragma once
// The text of an errno value, as the log shows it.

#include <QString>

#include <cstring>

namespace yarnek::server {

inline QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace yarnek::server
