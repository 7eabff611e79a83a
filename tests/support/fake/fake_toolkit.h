#pragma once

#include "fake/fake_windows.h"
#include "ui/toolkit.h"

#include <deque>
#include <memory>
#include <vector>

namespace yarnek::fake {

// A toolkit that records every call into one CallLog and lets a test play the
// user and the event loop: events that "arrive" while the logic pumps events
// are queued with duringNextPump().
class FakeToolkit : public ui::Toolkit {
 public:
  FakeToolkit();
  ~FakeToolkit() override;

  CallLog log;

  // --- ui::Toolkit
  void setEventSinks(const ui::EventSinks& sinks) override { sinks_ = sinks; }
  ui::LoginView& loginWindow() override { return *login_; }
  ui::ChatView& chatWindow() override;
  ui::RoomsView* roomsWindow() override { return rooms_.get(); }
  ui::RoomsView& loadRoomsWindow() override;
  void unloadRoomsWindow() override;
  ui::MessageView& loadMessageWindow(ui::MessageWindowEvents& events) override;
  void showUnreadCount(int count) override { unreadCounts.push_back(count); }
  QString inputBox(const QString& prompt, const QString& title, const QString& initialText) override;
  void messageBox(const QString& prompt) override;
  bool confirmCertificate(const QString& question) override;
  void showSecureSession(const std::optional<QString>& description) override { secureSession = description; }
  void notifyPrivateMessage(ui::MessageView& conversation, const QString& sender, const QString& message) override {
    notifications.push_back({&conversation, sender, message});
  }
  void notifyMention(ui::ChatView& roomWindow, const QString& room, const QString& sender,
                     const QString& message) override {
    mentionNotifications.push_back({&roomWindow, room, sender, message});
  }
  void withdrawNotification(const ui::Window& window) override { withdrawnNotifications.push_back(&window); }
  void processEvents() override;
  void runEventsFor(std::chrono::milliseconds duration) override;
  std::unique_ptr<ui::Timer> createTimer(std::chrono::milliseconds interval, std::function<void()> onTick) override;
  void watchNetworkReturn(std::function<void()> onChance) override { networkReturn_ = std::move(onChance); }
  std::chrono::steady_clock::time_point monotonicNow() const override { return clock; }
  std::chrono::system_clock::time_point wallClockNow() const override { return wallClock; }
  QString timeOfDayText() const override { return timeOfDay; }
  QString shortDateText() const override { return shortDate; }
  QString programFolder() const override { return programDir; }
  QString userDataFolder() const override { return userDataDir; }
  void endProgram() override;

  // --- what a test sets
  std::chrono::steady_clock::time_point clock{};  // monotonicNow(); moved only by advanceClock()
  std::chrono::system_clock::time_point wallClock{std::chrono::milliseconds(1797000000000)};  // wallClockNow()
  QString timeOfDay = QStringLiteral("12:34:56");
  QString shortDate = QStringLiteral("15/12/2026");
  QString programDir = QStringLiteral("/dev/null/program");
  QString userDataDir = QStringLiteral("/dev/null/userdata");
  std::deque<QString> inputBoxAnswers;  // answers in order; "" once they run out
  std::deque<bool> certificateAnswers;  // the certificate dialog's answers in order; declined once they run out

  // --- what the logic asked of the desktop, kept out of the log
  struct Notification {
    ui::MessageView* conversation;
    QString sender;
    QString message;
  };
  std::vector<Notification> notifications;
  struct MentionNotification {
    ui::ChatView* roomWindow;
    QString room;
    QString sender;
    QString message;
  };
  std::vector<MentionNotification> mentionNotifications;
  std::vector<const ui::Window*> withdrawnNotifications;  // each window whose notification was withdrawn, in order
  std::vector<int> unreadCounts;  // each count the launcher was given, in order
  std::optional<QString> secureSession;  // what the windows' lock tells now; nothing: no lock

  // Runs `action` inside the next processEvents()/runEventsFor()/modal dialog, as
  // if the event had been waiting then. Actions queued from inside an action
  // wait for the pump after.
  void duringNextPump(std::function<void()> action) { pumpActions_.push_back(std::move(action)); }

  // --- what a test reads or does as the user
  FakeLoginView& login() { return *login_; }
  FakeChatView* chat() { return chat_.get(); }  // nullptr before first use
  FakeRoomsView* rooms() { return rooms_.get(); }
  // Open conversation windows, in the order they were loaded.
  std::vector<FakeMessageView*> messageWindows() const;
  // The user comes to a window: the desktop makes it the active one.
  template <class View>
  void userActivates(FakeWindowView<View>& view) {
    view.window.active = true;
    if (sinks_.activation) sinks_.activation->windowActivated(view);
  }
  // The user clicks the notification about a window, however old it is.
  void userClicksNotification(const ui::Window& window) {
    if (sinks_.requests) sinks_.requests->windowRequested(window);
  }
  // The user closes a window with its close box.
  void userClosesRoomsWindow();
  void userClosesMessageWindow(FakeMessageView& view);
  // Moves the clock on by `duration`, firing each enabled timer whenever its
  // interval has passed since it was enabled, given an interval or last fired.
  void advanceClock(std::chrono::milliseconds duration);
  const ui::EventSinks& sinks() const { return sinks_; }
  // The machine wakes from sleep or the network is reported reachable.
  void networkMayBeBack() { if (networkReturn_) networkReturn_(); }
  bool ended() const { return ended_; }

 private:
  class OwnedTimer;
  void pump();

  ui::EventSinks sinks_;
  std::unique_ptr<FakeLoginView> login_;
  std::unique_ptr<FakeChatView> chat_;
  std::unique_ptr<FakeRoomsView> rooms_;
  std::vector<std::unique_ptr<FakeMessageView>> messages_;
  // Destroyed windows stay allocated until the toolkit goes, as a real
  // toolkit's deferred delete keeps them until control returns to the main loop.
  std::vector<std::unique_ptr<ui::Window>> destroyed_;
  std::vector<OwnedTimer*> timers_;
  std::deque<std::function<void()>> pumpActions_;
  std::function<void()> networkReturn_;
  int messageWindowsLoaded_ = 0;
  int timersCreated_ = 0;
  bool ended_ = false;
};

}  // namespace yarnek::fake
