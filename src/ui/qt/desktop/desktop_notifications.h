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
  // still on screen. Both are plain text, escaped where the service reads markup.
  void notify(QtWindowBase& window, const QString& summary, const QString& message);

 private slots:
  void activationToken(uint id, const QString& token);
  void actionInvoked(uint id, const QString& actionKey);
  void notificationClosed(uint id, uint reason);

 private:
  struct Content {
    QString summary;
    QString message;
  };
  // What one window has on screen, or on its way there.
  struct Shown {
    QPointer<QtWindowBase> window;
    uint id = 0;                  // the service's id, 0 while none is known
    bool callPending = false;     // a Notify for it awaits its reply
    std::optional<Content> next;  // arrived meanwhile: sent once the reply names the id to replace
    QString activationToken;      // from the service, just before it reports the click
  };

  bool connectToBus();
  void askCapabilitiesThenSend(QtWindowBase& window);
  void send(QtWindowBase& window);
  // Calls the service for the window's notification; `answered` runs with the
  // reply (or error) while the window is still open.
  using Answered = std::function<void(QtWindowBase& window, Shown& shown, const QDBusMessage& reply)>;
  void call(QtWindowBase& window, const QDBusMessage& message, Answered answered);
  Shown* shownFor(uint id);

  ClickHandler onClick_;
  bool busChecked_ = false;
  bool busAvailable_ = false;
  std::optional<bool> readsMarkup_;  // known once the service has answered GetCapabilities
  std::map<QtWindowBase*, Shown> shown_;
};

}  // namespace yarnek::qtui
