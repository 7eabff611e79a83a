#include "server/process_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace yarnek::server {
namespace {

int pipeFds[2] = {-1, -1};
constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onSignal(int signalNumber) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  // A full pipe already holds a request; the stop or the reading it asks for happens anyway.
  [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

ProcessSignals::ProcessSignals(QObject* parent) : QObject(parent) {}

ProcessSignals::~ProcessSignals() {
  if (pipeFds[0] < 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int handled : kHandled) ::sigaction(handled, &action, nullptr);
  notifier_.reset();
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

bool ProcessSignals::install(bool withReload) {
  if (pipeFds[0] >= 0) return false;
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &ProcessSignals::readPipe);

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int handled : kHandled) {
    if (handled == SIGHUP && !withReload) continue;
    if (::sigaction(handled, &action, nullptr) != 0) return false;
  }
  return true;
}

void ProcessSignals::readPipe() {
  unsigned char byte = 0;
  int stop = 0;
  bool reload = false;
  while (::read(pipeFds[0], &byte, 1) == 1) {
    if (byte == SIGHUP) {
      reload = true;
    } else {
      stop = byte;
    }
  }
  if (stop != 0) {
    emit stopRequested(stop);
  } else if (reload) {
    emit reloadRequested();
  }
}

}  // namespace yarnek::server
