#include "program/environment_numbers.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace yarnek {

std::optional<QList<int>> positiveNumbersFromEnvironment(const char* name, qsizetype count) {
  const QStringList parts = qEnvironmentVariable(name).trimmed().split(u',');
  if (parts.size() != count) return std::nullopt;
  QList<int> numbers;
  for (const QString& part : parts) {
    bool ok = false;
    const int number = part.trimmed().toInt(&ok);
    if (!ok || number < 1) return std::nullopt;
    numbers << number;
  }
  return numbers;
}

}  // namespace yarnek
