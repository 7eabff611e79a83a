#include "ui/qt/qt_toolkit.h"

#include "ui/qt/desktop/desktop_notifications.h"
#include "ui/qt/desktop/launcher_badge.h"
#include "ui/qt/desktop/network_return_watch.h"
#include "ui/qt/spelling/spell_checker.h"
#include "ui/qt/spelling/spelling_menu.h"
#include "ui/qt/windows/chat_window.h"
#include "ui/qt/windows/clock_texts.h"
#include "ui/qt/windows/control_adapters.h"
#include "ui/qt/windows/login_window.h"
#include "ui/qt/windows/message_window.h"
#include "ui/qt/windows/rooms_window.h"
#include "ui/qt/windows/security_lock.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace yarnek::qtui {
namespace {

QString withUnixLineBreaks(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

template <class T>
void forgetDeleted(std::vector<QPointer<T>>& pointers) {
  pointers.erase(std::remove_if(pointers.begin(), pointers.end(), [](const QPointer<T>& p) { return p.isNull(); }),
                 pointers.end());
}

}  // namespace

QtToolkit::QtToolkit() : gate_(std::make_shared<EventGate>()) {
  // Only the login window's close box ends the program; no other window,
  // closed or hidden, may end it by being the last one on the screen.
  QApplication::setQuitOnLastWindowClosed(false);
  activationWatch_ = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [this] { reportActivation(); });
}

QtToolkit::~QtToolkit() {
  QObject::disconnect(activationWatch_);
  gate_->programEnded = true;
  for (const QPointer<QWidget>& window : transientWindows_) delete window.data();
}

int QtToolkit::exec() {
  if (gate_->programEnded) return 0;
  running_ = true;
  const int code = QApplication::exec();
  running_ = false;
  return code;
}

void QtToolkit::setEventSinks(const ui::EventSinks& sinks) { gate_->sinks = sinks; }

ui::LoginView& QtToolkit::loginWindow() {
  if (!login_) {
    login_ = std::make_unique<LoginWindow>(gate_);
    lockIfSecure(*login_);
  }
  return *login_;
}

ui::ChatView& QtToolkit::chatWindow() {
  if (!chat_) {
    chat_ = std::make_unique<ChatWindow>(gate_);
    offerSpellingIn(*chat_);
    lockIfSecure(*chat_);
  }
  return *chat_;
}

ui::RoomsView* QtToolkit::roomsWindow() {
  return rooms_ && !rooms_->isBeingDestroyed() ? rooms_.data() : nullptr;
}

ui::RoomsView& QtToolkit::loadRoomsWindow() {
  if (ui::RoomsView* existing = roomsWindow()) return *existing;
  forgetDeleted(transientWindows_);
  auto* window = new RoomsWindow(gate_);
  rooms_ = window;
  transientWindows_.emplace_back(window);
  lockIfSecure(*window);
  return *window;
}

void QtToolkit::unloadRoomsWindow() {
  if (rooms_ && !rooms_->isBeingDestroyed()) rooms_->destroyWhenIdle();
  rooms_ = nullptr;
}

ui::MessageView& QtToolkit::loadMessageWindow(ui::MessageWindowEvents& events) {
  forgetDeleted(transientWindows_);
  auto* window = new MessageWindow(gate_, events);
  transientWindows_.emplace_back(window);
  offerSpellingIn(*window);
  lockIfSecure(*window);
  return *window;
}

DesktopNotifications& QtToolkit::notifications() {
  if (!notifications_) {
    notifications_ = std::make_unique<DesktopNotifications>(
        [this](QtWindowBase& window, const QString& activationToken) { reportRequest(window, activationToken); });
  }
  return *notifications_;
}

void QtToolkit::notifyPrivateMessage(ui::MessageView& conversation, const QString& sender,
                                     const QString& message) {
  if (gate_->programEnded) return;
  // Every conversation window is one this toolkit made.
  notifications().notify(static_cast<MessageWindow&>(conversation), sender, message);
}

void QtToolkit::notifyMention(ui::ChatView& roomWindow, const QString& room, const QString& sender,
                              const QString& message) {
  if (gate_->programEnded) return;
  notifications().notify(static_cast<ChatWindow&>(roomWindow), QStringLiteral("%1 in %2").arg(sender, room), message);
}

void QtToolkit::withdrawNotification(const ui::Window& window) {
  if (gate_->programEnded || !notifications_) return;  // none was ever shown
  if (const auto* own = dynamic_cast<const QtWindowBase*>(&window)) notifications_->withdraw(*own);
}

void QtToolkit::reportRequest(QtWindowBase& window, const QString& activationToken) {
  ui::WindowRequestEvents* requests = gate_->sinks.requests;
  const auto* asked = dynamic_cast<const ui::Window*>(&window);
  if (!requests || !asked) return;
  window.runRequestHandler(activationToken, [&] { requests->windowRequested(*asked); });
}

void QtToolkit::offerSpellingIn(QWidget& window) {
  if (!spellCheckerLoaded_) {
    spellCheckerLoaded_ = true;
    spellChecker_ = SpellChecker::load(QLocale::system(), QString::fromUtf16(SpellChecker::kSystemDictionaryFolder),
                                       userDataFolder() + QStringLiteral("/Spelling Words.txt"));
  }
  if (!spellChecker_) return;
  if (auto* box = window.findChild<QPlainTextEdit*>(QStringLiteral("txtSend"))) offerSpelling(*box, *spellChecker_);
}

void QtToolkit::showUnreadCount(int count) {
  if (gate_->programEnded) return;
  if (!launcherBadge_) launcherBadge_ = std::make_unique<LauncherBadge>();
  launcherBadge_->show(count);
}

void QtToolkit::reportActivation() {
  if (gate_->programEnded || !gate_->sinks.activation) return;
  const QWidget* active = QApplication::activeWindow();
  if (!active || !ownsWindow(active)) return;
  if (const auto* window = dynamic_cast<const ui::Window*>(active)) gate_->sinks.activation->windowActivated(*window);
}

bool QtToolkit::ownsWindow(const QWidget* window) const {
  if (window == login_.get() || window == chat_.get()) return true;
  return std::any_of(transientWindows_.begin(), transientWindows_.end(),
                     [window](const QPointer<QWidget>& own) { return own.data() == window; });
}

int QtToolkit::runDialog(QDialog& dialog) {
  if (gate_->programEnded) return QDialog::Rejected;
  forgetDeleted(openDialogs_);
  openDialogs_.emplace_back(&dialog);
  const int result = dialog.exec();
  return gate_->programEnded ? int(QDialog::Rejected) : result;
}

QString QtToolkit::inputBox(const QString& prompt, const QString& title, const QString& initialText) {
  QInputDialog dialog;
  dialog.setWindowTitle(title);
  dialog.setLabelText(prompt);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextValue(initialText);
  for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  return runDialog(dialog) == QDialog::Accepted ? dialog.textValue() : QString();
}

void QtToolkit::messageBox(const QString& prompt) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf16(kProgramTitle), withUnixLineBreaks(prompt),
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  // A short prompt makes a narrow box whose title bar cuts the program's title.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    QFont titleFont = box.font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    constexpr int kTitleBarButtons = 110;
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  runDialog(box);
}

bool QtToolkit::confirmCertificate(const QString& question) {
  QMessageBox box(QMessageBox::Warning, QString::fromUtf16(kProgramTitle), withUnixLineBreaks(question),
                  QMessageBox::NoButton);
  box.setObjectName(QStringLiteral("dlgCertificate"));
  box.setTextFormat(Qt::PlainText);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QPushButton* trust = box.addButton(QStringLiteral("&Trust this server"), QMessageBox::AcceptRole);
  trust->setObjectName(QStringLiteral("cmdTrust"));
  QPushButton* decline = box.addButton(QMessageBox::Cancel);
  decline->setObjectName(QStringLiteral("cmdCancel"));
  // Enter or Escape by habit must not trust a stranger's key.
  box.setDefaultButton(decline);
  box.setEscapeButton(decline);
  runDialog(box);
  return !gate_->programEnded && box.clickedButton() == trust;
}

void QtToolkit::showSecureSession(const std::optional<QString>& description) {
  secureSession_ = description;
  if (login_) showSecurityLock(*login_, description);
  if (chat_) showSecurityLock(*chat_, description);
  forgetDeleted(transientWindows_);
  for (const QPointer<QWidget>& window : transientWindows_) {
    if (window) showSecurityLock(*window, description);
  }
}

void QtToolkit::lockIfSecure(QWidget& window) {
  if (secureSession_) showSecurityLock(window, secureSession_);
}

void QtToolkit::processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtToolkit::runEventsFor(std::chrono::milliseconds duration) {
  if (gate_->programEnded) return;
  // QTimer measures on the monotonic clock, so a change of the wall clock or
  // midnight does not stretch or cut the wait.
  QEventLoop loop;
  QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

std::unique_ptr<ui::Timer> QtToolkit::createTimer(std::chrono::milliseconds interval, std::function<void()> onTick) {
  std::weak_ptr<const EventGate> gate = gate_;
  return std::make_unique<QtTimer>(interval, [gate, tick = std::move(onTick)] {
    const auto live = gate.lock();
    if (live && !live->programEnded && tick) tick();
  });
}

std::chrono::system_clock::time_point QtToolkit::wallClockNow() const { return std::chrono::system_clock::now(); }

QString QtToolkit::timeOfDayText() const { return qtui::timeOfDayText(QLocale::system(), QTime::currentTime()); }

QString QtToolkit::shortDateText() const { return qtui::shortDateText(QLocale::system(), QDate::currentDate()); }

QString QtToolkit::programFolder() const {
  if (!programFolder_.isEmpty()) return programFolder_;
  QString folder = QCoreApplication::applicationDirPath();
  while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  return folder;
}

QString QtToolkit::userDataFolder() const {
  if (!userDataFolder_.isEmpty()) return userDataFolder_;
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void QtToolkit::watchNetworkReturn(std::function<void()> onChance) {
  networkReturn_.reset();
  if (!onChance) return;
  networkReturn_ = std::make_unique<NetworkReturnWatch>([gate = gate_, onChance = std::move(onChance)] {
    if (!gate->programEnded) onChance();
  });
}

void QtToolkit::closeLoginWindow() {
  if (!gate_->programEnded) static_cast<LoginWindow&>(loginWindow()).requestUnload();
}

void QtToolkit::endProgram() {
  if (gate_->programEnded) return;
  gate_->programEnded = true;
  for (const QPointer<QDialog>& dialog : openDialogs_)
    if (dialog) dialog->reject();
  if (login_) login_->QWidget::hide();
  if (chat_) chat_->QWidget::hide();
  for (const QPointer<QWidget>& window : transientWindows_)
    if (window) window->hide();
  if (socket_) socket_->close();
  // exit, not quit: quit first asks every window to close, and the login
  // window refuses (its close is what ended the program in the first place).
  // Outside the application's loop, exit would make every later event loop
  // return at once, so it is left alone there.
  if (running_) QCoreApplication::exit(0);
}

}  // namespace yarnek::qtui
