#include "ui/qt/desktop/desktop_notifications.h"

#include "ui/qt/desktop/application_identity.h"
#include "ui/qt/desktop/notification_body.h"
#include "ui/qt/desktop/session_bus.h"
#include "ui/qt/windows/qt_window.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace yarnek::qtui {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a service invokes when the user clicks the notification itself.
const QString kDefaultAction = QStringLiteral("default");
// The service finds the program's name and icon by its menu entry.
const QString kDesktopEntry = QString::fromUtf16(kDesktopEntryName);
constexpr qint32 kServiceChoosesTimeout = -1;

QDBusMessage notificationsCall(const QString& method) {
  return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

DesktopNotifications::DesktopNotifications(ClickHandler onClick) : onClick_(std::move(onClick)) {}
DesktopNotifications::~DesktopNotifications() = default;

bool DesktopNotifications::connectToBus() {
  if (busChecked_) return busAvailable_;
  busChecked_ = true;
  if (!sessionBusAdvertised()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // Only the service's own signals count: another program on the bus cannot
  // bring a window forward by naming a notification's id.
  bus.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
              SLOT(activationToken(uint, QString)));
  bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
              SLOT(actionInvoked(uint, QString)));
  bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
              SLOT(notificationClosed(uint, uint)));
  busAvailable_ = true;
  return true;
}

void DesktopNotifications::notify(QtWindowBase& window, const QString& summary, const QString& message) {
  if (!connectToBus()) return;
  std::shared_ptr<Shown>& entry = shown_[&window];
  if (!entry) {
    entry = std::make_shared<Shown>();
    entry->window = &window;
    connect(&window, &QObject::destroyed, this, [this, key = &window] { shown_.erase(key); });
  }
  const std::shared_ptr<Shown> shown = entry;
  shown->next = Content{summary, message};
  if (shown->callPending) return;  // goes out once the call under way is answered
  if (readsMarkup_) {
    send(shown);
  } else {
    askCapabilitiesThenSend(shown);
  }
}

void DesktopNotifications::withdraw(const QtWindowBase& window) {
  const auto entry = shown_.find(&window);
  if (entry == shown_.end()) return;
  Shown& shown = *entry->second;
  shown.next.reset();
  shown.activationToken.clear();
  close(std::exchange(shown.id, 0));
  shown.withdrawnUnderWay = shown.callPending;
}

// Whether the service reads markup decides how the body is written, so the
// first notification waits for the answer; no answer means no service, and
// nothing is shown.
void DesktopNotifications::askCapabilitiesThenSend(const std::shared_ptr<Shown>& shown) {
  call(shown, notificationsCall(QStringLiteral("GetCapabilities")),
       [this](const std::shared_ptr<Shown>& asked, const QDBusMessage& reply) {
         asked->withdrawnUnderWay = false;  // nothing was on the screen yet, and withdrawing dropped what was to go
         if (reply.type() != QDBusMessage::ReplyMessage) {
           asked->next.reset();
           return;
         }
         readsMarkup_ = reply.arguments().value(0).toStringList().contains(QStringLiteral("body-markup"));
         send(asked);
       });
}

void DesktopNotifications::send(const std::shared_ptr<Shown>& shown) {
  if (!shown->next || !shown->window) return;
  const Content content = *std::exchange(shown->next, std::nullopt);

  QDBusMessage message = notificationsCall(QStringLiteral("Notify"));
  const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry},
                          {QStringLiteral("category"), QStringLiteral("im.received")}};
  const bool readsMarkup = readsMarkup_.value_or(true);
  message << QStringLiteral("Yarnek Chat") << shown->id << kDesktopEntry << notificationSummary(content.summary)
          << notificationBody(content.message, readsMarkup) << QStringList{kDefaultAction, QStringLiteral("Open")}
          << hints << kServiceChoosesTimeout;

  call(shown, message, [this](const std::shared_ptr<Shown>& sent, const QDBusMessage& reply) {
    const bool withdrawn = std::exchange(sent->withdrawnUnderWay, false);
    if (reply.type() == QDBusMessage::ReplyMessage) {
      const uint id = reply.arguments().value(0).toUInt();
      if (withdrawn) {
        close(id);
      } else {
        sent->id = id;
      }
    }
    send(sent);  // what arrived meanwhile
  });
}

void DesktopNotifications::call(const std::shared_ptr<Shown>& shown, const QDBusMessage& message,
                                Answered answered) {
  shown->callPending = true;
  auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this,
          [shown, answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            shown->callPending = false;
            answered(shown, finished->reply());
          });
}

void DesktopNotifications::close(uint id) {
  if (id == 0) return;
  QDBusMessage message = notificationsCall(QStringLiteral("CloseNotification"));
  message << id;
  QDBusConnection::sessionBus().send(message);  // nothing to wait for: the notification goes or is gone
}

DesktopNotifications::Shown* DesktopNotifications::shownFor(uint id) {
  if (id == 0) return nullptr;
  for (auto& [window, shown] : shown_) {
    if (shown->id == id) return shown.get();
  }
  return nullptr;
}

void DesktopNotifications::actionInvoked(uint id, const QString& actionKey) {
  if (actionKey != kDefaultAction) return;
  Shown* shown = shownFor(id);
  if (!shown || !shown->window || !onClick_) return;
  onClick_(*shown->window, std::exchange(shown->activationToken, QString()));
}

void DesktopNotifications::activationToken(uint id, const QString& token) {
  if (Shown* shown = shownFor(id)) shown->activationToken = token;
}

// A notification the user dismissed is not replaced: the next message gets a new one.
void DesktopNotifications::notificationClosed(uint id, uint /*reason*/) {
  if (Shown* shown = shownFor(id)) shown->id = 0;
}

}  // namespace yarnek::qtui
