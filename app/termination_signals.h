#pragma once
// SIGTERM (the desktop session ending, `kill`) and SIGINT (Ctrl+C in the
// terminal) end the program as closing the login window does, so that the
// remembered login is saved first. The signal only wakes the event loop,
// where the answer runs like any other event; a second signal, while the
// first is still being answered, ends the program at once, as it would have.

#include <QFile>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace yarnek::app {

class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> answer);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  std::function<void()> answer_;
  int wake_[2] = {-1, -1};  // read end, written end
  QFile woken_;             // the read end
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace yarnek::app
