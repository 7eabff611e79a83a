#pragma once
// Turns SIGINT and SIGTERM (stop) and SIGHUP (read the certificate again)
// into Qt signals on the main thread: the handler only writes a byte into a
// pipe, and a socket notifier reads it there.

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace yarnek::server {

class ProcessSignals : public QObject {
  Q_OBJECT

 public:
  // One instance per process; false from install() when the pipe or the
  // handlers could not be set up. SIGHUP is taken only `withReload`.
  explicit ProcessSignals(QObject* parent = nullptr);
  ~ProcessSignals() override;
  bool install(bool withReload);

 signals:
  void stopRequested(int signalNumber);
  void reloadRequested();

 private:
  void readPipe();

  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace yarnek::server
