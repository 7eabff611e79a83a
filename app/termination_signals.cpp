#include "termination_signals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace yarnek::app {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
volatile sig_atomic_t wakeFd = -1;

void wakeTheLoop(int) {
  const int saved = errno;
  const char byte = 1;
  if (wakeFd >= 0) {
    // Only a full pipe refuses the byte, and then the loop is woken already.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> answer) : answer_(std::move(answer)) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep their default action
  wakeFd = wake_[1];
  // Read through Qt's file: the program itself then calls no read() that
  // its fortified build could not check.
  woken_.open(wake_[0], QIODevice::ReadOnly | QIODevice::Unbuffered);
  notifier_ = std::make_unique<QSocketNotifier>(wake_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    woken_.readAll();  // every wake-up so far: one answer is enough
    if (answer_) answer_();
  });
  struct sigaction action = {};
  action.sa_handler = wakeTheLoop;
  sigemptyset(&action.sa_mask);
  // Once answered, the default again: a program that hangs on its way out
  // still ends on the next signal.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (notifier_) {
    for (int signal : kSignals) ::signal(signal, SIG_DFL);
    wakeFd = -1;
  }
  notifier_.reset();
  woken_.close();
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

}  // namespace yarnek::app
