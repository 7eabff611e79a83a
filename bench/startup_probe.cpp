// Linked into a program to time its start: once the first window is exposed
// on the screen it notes the moment (CLOCK_MONOTONIC, comparable with the
// clock of the process that started it), lets the program sit idle for a
// while, then prints
//   STARTUP shown_ns=<ns> cpu_ms=<CPU until shown> idle_rss_kib=<KiB>
// and ends the process. The program itself is not changed: the probe starts
// with the application object.

#include "process_stats.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kIdleMs = 1000;

class StartupProbe : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Expose) {
      auto* window = qobject_cast<QWindow*>(watched);
      if (window && window->isVisible()) {
        seen_ = true;
        shownNs_ = yarnek::bench::monotonicNanoseconds();
        cpuMs_ = yarnek::bench::cpuSeconds() * 1000.0;
        QTimer::singleShot(kIdleMs, this, [this] { report(); });
      }
    }
    return false;
  }

 private:
  void report() const {
    std::printf("STARTUP shown_ns=%lld cpu_ms=%.2f idle_rss_kib=%ld\n", static_cast<long long>(shownNs_), cpuMs_,
                yarnek::bench::residentKiB());
    std::fflush(stdout);
    _exit(0);
  }

  bool seen_ = false;
  std::int64_t shownNs_ = 0;
  double cpuMs_ = 0;
};

void installProbe() {
  auto* probe = new StartupProbe;
  probe->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
