#pragma once
// The operation layer on Qt Widgets: the four windows, dialogs, the event
// pump, timers, clock texts, folders and the program's end.
//
// Every window carries its design name as objectName (frmClient, frmRooms,
// frmChat, frmMessage) and so does each of its controls, so tests find them
// with QApplication::topLevelWidgets() and findChild().

#include "ui/qt/windows/event_gate.h"
#include "ui/socket.h"
#include "ui/toolkit.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QDialog;
class QWidget;

namespace yarnek::qtui {

class ChatWindow;
class DesktopNotifications;
class LauncherBadge;
class SpellChecker;
class LoginWindow;
class NetworkReturnWatch;
class QtWindowBase;
class RoomsWindow;

// The program's title: what dialogs without a title of their own show.
inline constexpr char16_t kProgramTitle[] = u"Yarnek Chat-Client";

class QtToolkit final : public ui::Toolkit {
 public:
  QtToolkit();
  ~QtToolkit() override;
  QtToolkit(const QtToolkit&) = delete;
  QtToolkit& operator=(const QtToolkit&) = delete;

  // The socket that the program's end closes.
  void setSocket(ui::Socket* socket) { socket_ = socket; }
  // Keeps the remembered login in these folders instead of the program's own
  // and the user's data folder (tests use temporary folders).
  void setFolders(QString programFolder, QString userDataFolder) {
    programFolder_ = std::move(programFolder);
    userDataFolder_ = std::move(userDataFolder);
  }
  // What the room window's History item and Ctrl+Shift+F in the room and
  // conversation windows do.
  void setHistoryOpener(std::function<void()> open) { gate_->openHistory = std::move(open); }
  // Runs the application's event loop until endProgram(); returns its exit code.
  // endProgram() stops only this loop: called anywhere else (a test's own
  // event loop) it ends the program's windows without stopping that loop.
  int exec();

  void setEventSinks(const ui::EventSinks& sinks) override;
  ui::LoginView& loginWindow() override;
  ui::ChatView& chatWindow() override;
  ui::RoomsView* roomsWindow() override;
  ui::RoomsView& loadRoomsWindow() override;
  void unloadRoomsWindow() override;
  ui::MessageView& loadMessageWindow(ui::MessageWindowEvents& events) override;

  QString inputBox(const QString& prompt, const QString& title, const QString& initialText) override;
  void messageBox(const QString& prompt) override;
  bool confirmCertificate(const QString& question) override;
  void showSecureSession(const std::optional<QString>& description) override;
  void notifyPrivateMessage(ui::MessageView& conversation, const QString& sender, const QString& message) override;
  void notifyMention(ui::ChatView& roomWindow, const QString& room, const QString& sender,
                     const QString& message) override;
  void withdrawNotification(const ui::Window& window) override;
  void showUnreadCount(int count) override;

  void processEvents() override;
  void runEventsFor(std::chrono::milliseconds duration) override;
  std::unique_ptr<ui::Timer> createTimer(std::chrono::milliseconds interval, std::function<void()> onTick) override;

  void watchNetworkReturn(std::function<void()> onChance) override;

  std::chrono::steady_clock::time_point monotonicNow() const override { return std::chrono::steady_clock::now(); }
  std::chrono::system_clock::time_point wallClockNow() const override;
  QString timeOfDayText() const override;
  QString shortDateText() const override;
  QString programFolder() const override;
  QString userDataFolder() const override;

  void endProgram() override;
  bool programEnded() const { return gate_->programEnded; }
  // Does what the login window's close box does (the login is saved, the
  // program ends), whether the window is shown or not.
  void closeLoginWindow();

 private:
  int runDialog(QDialog& dialog);
  DesktopNotifications& notifications();
  // Tells the logic that the user asked for the window by clicking its notification.
  void reportRequest(QtWindowBase& window, const QString& activationToken);
  // Tells the logic that the user came to one of this toolkit's windows.
  void reportActivation();
  bool ownsWindow(const QWidget* window) const;
  // Underlines misspelt words in the window's compose box, where a dictionary is installed.
  void offerSpellingIn(QWidget& window);
  // A window made now shows the session's lock, if it has one.
  void lockIfSecure(QWidget& window);

  std::shared_ptr<EventGate> gate_;
  ui::Socket* socket_ = nullptr;
  QString programFolder_;   // empty: the program's own
  QString userDataFolder_;  // empty: the user's data folder
  bool running_ = false;
  // Loaded with the first compose box; outlives every window.
  bool spellCheckerLoaded_ = false;
  std::unique_ptr<SpellChecker> spellChecker_;
  std::unique_ptr<LoginWindow> login_;
  std::unique_ptr<ChatWindow> chat_;
  QPointer<RoomsWindow> rooms_;
  // Room lists and conversation windows; each deletes itself once closed.
  std::vector<QPointer<QWidget>> transientWindows_;
  std::vector<QPointer<QDialog>> openDialogs_;
  std::unique_ptr<DesktopNotifications> notifications_;  // made by the first notification
  std::unique_ptr<NetworkReturnWatch> networkReturn_;
  std::unique_ptr<LauncherBadge> launcherBadge_;          // made by the first count
  QMetaObject::Connection activationWatch_;
  std::optional<QString> secureSession_;  // what the windows' lock tells; nothing: no lock
};

}  // namespace yarnek::qtui
