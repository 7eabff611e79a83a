#pragma once
// What the logic needs of the window toolkit as a whole: the windows'
// lifecycles, dialogs, the event pump, clock texts, folders and the program's end.

#include "ui/window_activation.h"
#include "ui/windows.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace yarnek::ui {

struct EventSinks {
  LoginWindowEvents* login = nullptr;
  RoomsWindowEvents* rooms = nullptr;
  ChatWindowEvents* chat = nullptr;
  WindowActivationEvents* activation = nullptr;  // for every window of the program
  WindowRequestEvents* requests = nullptr;       // clicks on the windows' notifications
  IgnoreEvents* ignoring = nullptr;              // Ignore and Unignore in the context menus
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // Where the events of the single-instance windows go; set once, before any window is used.
  virtual void setEventSinks(const EventSinks& sinks) = 0;

  virtual LoginView& loginWindow() = 0;
  // Created hidden, in its design state, by its first use.
  virtual ChatView& chatWindow() = 0;
  // The room list if it exists now, else nullptr.
  virtual RoomsView* roomsWindow() = 0;
  // The room list, created hidden and empty if it does not exist.
  virtual RoomsView& loadRoomsWindow() = 0;
  // Destroys the room list, if it exists.
  virtual void unloadRoomsWindow() = 0;
  // A new conversation window, hidden, in its design state; the toolkit owns
  // it until the user closes it (events.closed()).
  virtual MessageView& loadMessageWindow(MessageWindowEvents& events) = 0;

  // Tells the user, through the desktop's notifications, that `sender` wrote
  // `message` in `conversation`; a click on the notification is a request
  // for that window (EventSinks::requests). Returns at once; nothing happens
  // where the desktop shows no notifications.
  virtual void notifyPrivateMessage(MessageView& conversation, const QString& sender, const QString& message) = 0;
  // The same for a line of `sender` in `room` that names the user; the room
  // window has one such notification at a time, the newest.
  virtual void notifyMention(ChatView& roomWindow, const QString& room, const QString& sender,
                             const QString& message) = 0;
  // Takes the window's notification away, on the screen or on its way there:
  // the user has left what it told of. Nothing happens where it has none.
  virtual void withdrawNotification(const Window& window) = 0;

  // The count of unread messages on the program's launcher (dock, task
  // manager); 0 takes it away. Nothing happens where the desktop shows none.
  virtual void showUnreadCount(int count) = 0;

  // Modal, its field holding `initialText` at first; "" for Cancel or a
  // closed dialog. Other events may run meanwhile.
  virtual QString inputBox(const QString& prompt, const QString& title, const QString& initialText) = 0;
  // Modal, OK only; the title bar shows the program's title.
  virtual void messageBox(const QString& prompt) = 0;
  // Modal: whether to trust a server's certificate, which `question`
  // describes in plain words. True only for the button that trusts it;
  // Escape and the close box decline. Other events may run meanwhile.
  virtual bool confirmCertificate(const QString& question) = 0;

  // Every window of the program, those opened later too, shows that the
  // session runs over TLS (a lock), and tells `description` when the user
  // points at it. Nothing: no window shows anything of it.
  virtual void showSecureSession(const std::optional<QString>& description) = 0;

  // Handles every event already waiting, then returns.
  virtual void processEvents() = 0;
  // Returns once `duration` has passed on a monotonic clock, handling events
  // all the while, without busy waiting.
  virtual void runEventsFor(std::chrono::milliseconds duration) = 0;
  // A repeating timer on the GUI thread, created disabled.
  virtual std::unique_ptr<Timer> createTimer(std::chrono::milliseconds interval,
                                             std::function<void()> onTick) = 0;

  // Calls `onChance` whenever the network may work again after it did not:
  // the machine woke from sleep, or the system reports the network reachable.
  // Where the system tells neither, it is never called. Another call
  // replaces it; an empty function stops the watch.
  virtual void watchNetworkReturn(std::function<void()> onChance) = 0;

  // A monotonic clock: what the logic measures waits with.
  virtual std::chrono::steady_clock::time_point monotonicNow() const = 0;
  // The calendar's time now: when a kept line was shown.
  virtual std::chrono::system_clock::time_point wallClockNow() const = 0;

  // The current local time of day (with seconds) and date, in the system's
  // regional time and short date formats.
  virtual QString timeOfDayText() const = 0;
  virtual QString shortDateText() const = 0;

  // The folder that holds the program, without a trailing separator.
  virtual QString programFolder() const = 0;
  // The user's own data folder for this program, for when the program's folder is not writable.
  virtual QString userDataFolder() const = 0;

  // Closes every window and the socket at once; no window's unload handling runs.
  virtual void endProgram() = 0;
};

}  // namespace yarnek::ui
