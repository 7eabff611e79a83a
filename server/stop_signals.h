#pragma once
// Turns SIGINT and SIGTERM into a Qt signal on the main thread: the handler
// only writes a byte into a pipe, and a socket notifier reads it there.

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace yarnek::server {

class StopSignals : public QObject {
  Q_OBJECT

 public:
  // One instance per process; false from install() when the pipe or the
  // handlers could not be set up.
  explicit StopSignals(QObject* parent = nullptr);
  ~StopSignals() override;
  bool install();

 signals:
  void stopRequested(int signalNumber);

 private:
  void readPipe();

  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace yarnek::server
