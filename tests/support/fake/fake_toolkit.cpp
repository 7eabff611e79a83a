#include "fake/fake_toolkit.h"

#include <algorithm>

namespace yarnek::fake {

// Knows its interval, so that advanceClock() fires it when it is due.
class FakeToolkit::OwnedTimer : public FakeTimer {
 public:
  OwnedTimer(FakeToolkit& owner, QString name, std::chrono::milliseconds interval)
      : FakeTimer(owner.log, std::move(name), false), owner_(owner), interval_(interval) {
    owner_.timers_.push_back(this);
  }
  ~OwnedTimer() override { std::erase(owner_.timers_, this); }

  void setEnabled(bool enabled) override {
    FakeTimer::setEnabled(enabled);
    dueAt = owner_.clock + interval_;
  }
  void setInterval(std::chrono::milliseconds interval) override {
    FakeTimer::setInterval(interval);
    interval_ = interval;
    dueAt = owner_.clock + interval_;
  }
  void fired() { dueAt = owner_.clock + interval_; }

  std::chrono::steady_clock::time_point dueAt;

 private:
  FakeToolkit& owner_;
  std::chrono::milliseconds interval_;
};

FakeToolkit::FakeToolkit() : login_(std::make_unique<FakeLoginView>(log)) {}

FakeToolkit::~FakeToolkit() = default;

ui::ChatView& FakeToolkit::chatWindow() {
  if (!chat_) {
    chat_ = std::make_unique<FakeChatView>(log, sinks_.chat);
    log.record(QStringLiteral("frmChat.Load"));
  }
  return *chat_;
}

ui::RoomsView& FakeToolkit::loadRoomsWindow() {
  if (!rooms_) {
    rooms_ = std::make_unique<FakeRoomsView>(log);
    log.record(QStringLiteral("frmRooms.Load"));
  }
  return *rooms_;
}

void FakeToolkit::unloadRoomsWindow() {
  if (!rooms_) return;
  log.record(QStringLiteral("frmRooms.Unload"));
  destroyed_.push_back(std::move(rooms_));
}

ui::MessageView& FakeToolkit::loadMessageWindow(ui::MessageWindowEvents& events) {
  const int number = ++messageWindowsLoaded_;
  messages_.push_back(std::make_unique<FakeMessageView>(log, number, events));
  log.record(QStringLiteral("frmMessage#%1.Load").arg(number));
  return *messages_.back();
}

std::vector<FakeMessageView*> FakeToolkit::messageWindows() const {
  std::vector<FakeMessageView*> out;
  for (const auto& view : messages_) out.push_back(view.get());
  return out;
}

void FakeToolkit::userClosesRoomsWindow() {
  if (!rooms_) return;
  log.record(QStringLiteral("frmRooms.UserClose"));
  destroyed_.push_back(std::move(rooms_));
}

void FakeToolkit::userClosesMessageWindow(FakeMessageView& view) {
  const auto it = std::find_if(messages_.begin(), messages_.end(), [&](const auto& p) { return p.get() == &view; });
  if (it == messages_.end()) return;
  log.record(view.window.name() + QStringLiteral(".UserClose"));
  std::unique_ptr<FakeMessageView> closing = std::move(*it);
  messages_.erase(it);
  closing->window.hide();
  closing->events.closed();
  destroyed_.push_back(std::move(closing));
}

QString FakeToolkit::inputBox(const QString& prompt, const QString& title, const QString& initialText) {
  // "InputBox=prompt|title", then "|initialText" when the field does not start empty.
  QString call = QStringLiteral("InputBox=") + prompt + u'|' + title;
  if (!initialText.isEmpty()) call += u'|' + initialText;
  log.record(call);
  pump();  // a modal dialog lets other events run
  if (inputBoxAnswers.empty()) return QString();
  QString answer = inputBoxAnswers.front();
  inputBoxAnswers.pop_front();
  return answer;
}

void FakeToolkit::messageBox(const QString& prompt) {
  log.record(QStringLiteral("MsgBox=") + prompt);
  pump();
}

bool FakeToolkit::confirmCertificate(const QString& question) {
  log.record(QStringLiteral("CertificateDialog=") + question);
  pump();
  if (certificateAnswers.empty()) return false;
  const bool answer = certificateAnswers.front();
  certificateAnswers.pop_front();
  return answer;
}

void FakeToolkit::processEvents() {
  log.record(QStringLiteral("DoEvents"));
  pump();
}

void FakeToolkit::runEventsFor(std::chrono::milliseconds duration) {
  log.record(QStringLiteral("Pause=%1").arg(duration.count()));
  pump();
}

std::unique_ptr<ui::Timer> FakeToolkit::createTimer(std::chrono::milliseconds interval, std::function<void()> onTick) {
  auto timer = std::make_unique<OwnedTimer>(*this, QStringLiteral("timer#%1").arg(++timersCreated_), interval);
  timer->onTick = std::move(onTick);
  log.record(QStringLiteral("timer#%1.Create=%2").arg(timersCreated_).arg(interval.count()));
  return timer;
}

void FakeToolkit::advanceClock(std::chrono::milliseconds duration) {
  const auto until = clock + duration;
  for (;;) {
    OwnedTimer* next = nullptr;
    for (OwnedTimer* timer : timers_) {
      if (timer->isEnabled() && timer->dueAt <= until && (next == nullptr || timer->dueAt < next->dueAt)) next = timer;
    }
    if (next == nullptr) break;
    clock = std::max(clock, next->dueAt);
    next->fired();
    next->tick();
  }
  clock = until;
}

void FakeToolkit::endProgram() {
  log.record(QStringLiteral("End"));
  ended_ = true;
}

void FakeToolkit::pump() {
  std::deque<std::function<void()>> now;
  now.swap(pumpActions_);
  for (auto& action : now) action();
}

}  // namespace yarnek::fake
