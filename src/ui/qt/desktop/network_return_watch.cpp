#include "ui/qt/desktop/network_return_watch.h"

#include <QDBusConnection>
#include <QNetworkInformation>

namespace yarnek::qtui {

NetworkReturnWatch::NetworkReturnWatch(std::function<void()> onChance) : onChance_(std::move(onChance)) {
  QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
                                       QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                       QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
  if (QNetworkInformation::loadDefaultBackend()) {
    if (QNetworkInformation* information = QNetworkInformation::instance()) {
      // Any way to reach a server beats none: a server on the local network is enough.
      connect(information, &QNetworkInformation::reachabilityChanged, this,
              [this](QNetworkInformation::Reachability reachability) {
                if (reachability != QNetworkInformation::Reachability::Disconnected &&
                    reachability != QNetworkInformation::Reachability::Unknown)
                  onChance_();
              });
    }
  }
}

void NetworkReturnWatch::prepareForSleep(bool sleeping) {
  if (!sleeping) onChance_();
}

}  // namespace yarnek::qtui
