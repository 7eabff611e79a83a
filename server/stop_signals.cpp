/*
 * Carries a signal number from the handler to the event loop through a process-wide pipe.
 * install() opens the pipe before it sets the handlers, and readPipe() runs when bytes wait. The
 * handler has no object to work with, so the descriptors sit at file level.
 */
#include "server/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace yarnek::server {
namespace {

int pipeFds[2] = {-1, -1};

extern "C" void onStopSignal(int signalNumber) {
  // write() may change errno, which the interrupted code may be about to read.
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  // A full pipe already holds a stop request; nothing is lost.
  [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {}

StopSignals::~StopSignals() {
  if (pipeFds[0] < 0) return;
  // Handlers go first, so no later signal writes to a closed descriptor.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  notifier_.reset();
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

bool StopSignals::install() {
  if (pipeFds[0] >= 0) return false;
  // Non-blocking, so the handler cannot stall on a full pipe and readPipe() stops at an empty one.
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignals::readPipe);

  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void StopSignals::readPipe() {
  unsigned char byte = 0;
  // Signals that queued up together give one emit: bytes 2, 15 leave 15.
  int last = 0;
  while (::read(pipeFds[0], &byte, 1) == 1) last = byte;
  if (last != 0) emit stopRequested(last);
}

}  // namespace yarnek::server
