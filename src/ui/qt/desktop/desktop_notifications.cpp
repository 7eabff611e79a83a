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
  auto [entry, added] = shown_.try_emplace(&window);
  Shown& shown = entry->second;
  if (added) {
    shown.window = &window;
    connect(&window, &QObject::destroyed, this, [this, key = &window] { shown_.erase(key); });
  }
  shown.next = Content{summary, message};
  if (shown.callPending) return;  // goes out once the call under way is answered
  if (readsMarkup_) {
    send(window);
  } else {
    askCapabilitiesThenSend(window);
  }
}

// Whether the service reads markup decides how the body is written, so the
// first notification waits for the answer; no answer means no service, and
// nothing is shown.
void DesktopNotifications::askCapabilitiesThenSend(QtWindowBase& window) {
  call(window, notificationsCall(QStringLiteral("GetCapabilities")),
       [this](QtWindowBase& target, Shown& shown, const QDBusMessage& reply) {
         if (reply.type() != QDBusMessage::ReplyMessage) {
           shown.next.reset();
           return;
         }
         readsMarkup_ = reply.arguments().value(0).toStringList().contains(QStringLiteral("body-markup"));
         send(target);
       });
}

void DesktopNotifications::send(QtWindowBase& window) {
  Shown& shown = shown_[&window];
  if (!shown.next) return;
  const Content content = *std::exchange(shown.next, std::nullopt);

  QDBusMessage message = notificationsCall(QStringLiteral("Notify"));
  const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry},
                          {QStringLiteral("category"), QStringLiteral("im.received")}};
  const bool readsMarkup = readsMarkup_.value_or(true);
  message << QStringLiteral("Yarnek Chat") << shown.id << kDesktopEntry
          << notificationSummary(content.summary) << notificationBody(content.message, readsMarkup)
          << QStringList{kDefaultAction, QStringLiteral("Open")} << hints << kServiceChoosesTimeout;

  call(window, message, [this](QtWindowBase& target, Shown& shown, const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage) shown.id = reply.arguments().value(0).toUInt();
    if (shown.next) send(target);
  });
}

void DesktopNotifications::call(QtWindowBase& window, const QDBusMessage& message, Answered answered) {
  shown_[&window].callPending = true;
  auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this,
          [this, target = QPointer<QtWindowBase>(&window), answered = std::move(answered)](
              QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            if (!target) return;
            const auto entry = shown_.find(target.data());
            if (entry == shown_.end()) return;
            entry->second.callPending = false;
            answered(*target, entry->second, finished->reply());
          });
}

DesktopNotifications::Shown* DesktopNotifications::shownFor(uint id) {
  if (id == 0) return nullptr;
  for (auto& [window, shown] : shown_) {
    if (shown.id == id) return &shown;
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
