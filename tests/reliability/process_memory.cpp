/*
 * Finds the process's resident size in the kernel's status text and sets how far it may grow, with
 * a higher limit when the build has AddressSanitizer.
 */
#include "process_memory.h"

#include <QFile>

namespace yarnek::test {

std::int64_t residentBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  // QFile::readLine does not work on /proc files read in pieces: read it whole.
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("VmRSS:")) continue;
    // A line "VmRSS:    2048 kB" loses its six-character label and padding, leaving "2048", so the
    // result is 2097152.
    const QByteArray kilobytes = line.mid(6).trimmed().split(' ').value(0);
    return kilobytes.toLongLong() * 1024;
  }
  return 0;
}

std::int64_t toleratedGrowthBytes() {
  constexpr std::int64_t kMegabyte = 1024 * 1024;
#if defined(__SANITIZE_ADDRESS__)
  return 200 * kMegabyte + 256 * kMegabyte;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return 200 * kMegabyte + 256 * kMegabyte;
#else
  return 200 * kMegabyte;
#endif
#else
  return 200 * kMegabyte;
#endif
}

}  // namespace yarnek::test
