#pragma once
// Desktop notifications through the freedesktop notification service on the
// session bus. Every call is asynchronous, so the windows never wait for the
// service; where no session bus or no service runs, nothing is shown and
// nothing is reported. Each window has at most one notification on screen:
// a newer message replaces the one before. A click on a notification is
// handed on with its window; whether the window comes forward is not decided here.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QDBusMessage;

namespace yarnek::qtui {

class QtWindowBase;

class DesktopNotifications final : public QObject {
  Q_OBJECT

 public:
  // Told of the user's click on the notification of `window`, with the
  // activation token the service handed on for the click (empty if none).
  using ClickHandler = std::function<void(QtWindowBase& window, const QString& activationToken)>;

  explicit DesktopNotifications(ClickHandler onClick);
  ~DesktopNotifications() override;

  // Shows `summary` and `message` for `window`, replacing its notification
  // still on screen. Both are plain text from the server, written for the
  // service so that they read as such (see notification_body.h).
  void notify(QtWindowBase& window, const QString& summary, const QString& message);
  // Closes the window's notification, and one still on its way to the screen
  // as soon as the service names it, whatever becomes of the window meanwhile.
  void withdraw(const QtWindowBase& window);

 private slots:
  void activationToken(uint id, const QString& token);
  void actionInvoked(uint id, const QString& actionKey);
  void notificationClosed(uint id, uint reason);

 private:
  struct Content {
    QString summary;
    QString message;
  };
  // What one window has on screen, or on its way there. Shared with the call
  // under way for it, which may be answered after the window is gone.
  struct Shown {
    QPointer<QtWindowBase> window;
    uint id = 0;                  // the service's id, 0 while none is known
    bool callPending = false;     // a call for it awaits its reply
    // Withdrawn while that call awaited its reply: the notification a Notify
    // reply names is closed as soon as it is named.
    bool withdrawnUnderWay = false;
    std::optional<Content> next;  // arrived meanwhile: sent once the reply names the id to replace
    QString activationToken;      // from the service, just before it reports the click
  };

  bool connectToBus();
  void askCapabilitiesThenSend(const std::shared_ptr<Shown>& shown);
  void send(const std::shared_ptr<Shown>& shown);
  // Calls the service for a window's notification; `answered` runs with the
  // reply (or error), whether or not the window is still open.
  using Answered = std::function<void(const std::shared_ptr<Shown>& shown, const QDBusMessage& reply)>;
  void call(const std::shared_ptr<Shown>& shown, const QDBusMessage& message, Answered answered);
  void close(uint id);
  Shown* shownFor(uint id);

  ClickHandler onClick_;
  bool busChecked_ = false;
  bool busAvailable_ = false;
  std::optional<bool> readsMarkup_;  // known once the service has answered GetCapabilities
  std::map<const QtWindowBase*, std::shared_ptr<Shown>> shown_;
};

}  // namespace yarnek::qtui
