#pragma once

#include <QString>
#include <QStringList>

namespace yarnek::fake {

// Every recorded call, in order, as "owner.control.Operation=value"
// (e.g. "frmChat.txtChat.SelBold=true"). Shared by every fake of one toolkit.
class CallLog {
 public:
  void record(const QString& call) { calls_.append(call); }
  const QStringList& calls() const { return calls_; }
  void clear() { calls_.clear(); }
  // The calls recorded since `mark` (an earlier calls().size()).
  QStringList since(qsizetype mark) const { return calls_.mid(mark); }
  // Only the calls that start with `prefix`.
  QStringList matching(const QString& prefix) const;

 private:
  QStringList calls_;
};

}  // namespace yarnek::fake
