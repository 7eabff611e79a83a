#pragma once
// Tells when the network may work again: logind's PrepareForSleep(false) on
// the system bus (the machine woke up) and Qt's network information backend
// reporting the network reachable. Either may be missing (no system bus, no
// backend); then it simply never tells.

#include <QObject>

#include <functional>

namespace yarnek::qtui {

class NetworkReturnWatch final : public QObject {
  Q_OBJECT

 public:
  explicit NetworkReturnWatch(std::function<void()> onChance);

 private slots:
  void prepareForSleep(bool sleeping);

 private:
  std::function<void()> onChance_;
};

}  // namespace yarnek::qtui
