#include "ui/qt/transcript/spoken_notice.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace yarnek::qtui {

// Every notice waiting, in the order each first had something to tell, and
// how long the reader is held by the last one told.
class NoticePacer final : public QObject {
 public:
  static NoticePacer& instance() {
    static NoticePacer* pacer = new NoticePacer;  // lives as long as the program's notices
    return *pacer;
  }

  void waitToTell(SpokenNotice* notice) {
    if (!queue_.contains(notice)) queue_.append(notice);
    // Told once the turn is over, with whatever else it brings.
    if (!timer_.isActive()) timer_.start(0);
  }
  void forget(SpokenNotice* notice) { queue_.removeAll(notice); }

 private:
  NoticePacer() {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { tellNext(); });
  }

  void tellNext() {
    while (!queue_.isEmpty()) {
      SpokenNotice* notice = queue_.takeFirst();
      if (!notice || notice->waiting_.isEmpty()) continue;
      timer_.start(notice->tellWaiting());
      return;
    }
  }

  QList<QPointer<SpokenNotice>> queue_;
  QTimer timer_;
};

namespace {

// A notification of its owner's, with no children: the text it tells is its
// name, which a reader speaks as the notice shows.
class NoticeAccessible final : public QAccessibleObject {
 public:
  explicit NoticeAccessible(SpokenNotice* notice) : QAccessibleObject(notice) {}

  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(object()->parent()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text which) const override {
    return which == QAccessible::Name ? static_cast<const SpokenNotice*>(object())->told() : QString();
  }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override { return {}; }
};

QAccessibleInterface* noticeFactory(const QString&, QObject* object) {
  // It has no meta-object of its own, so it is known by its C++ type.
  if (auto* notice = dynamic_cast<SpokenNotice*>(object)) return new NoticeAccessible(notice);
  return nullptr;
}

// A reader speaks about fifteen characters a second at its usual rate; a
// short notice still holds it a moment, and a long one no longer than a
// listener waits for the next.
constexpr int kCharactersPerSecond = 15;
constexpr int kShortestMs = 800;
constexpr int kLongestMs = 6000;

}  // namespace

SpokenNotice::SpokenNotice(QWidget* owner, Held held) : QObject(owner), held_(held) { install(); }

SpokenNotice::~SpokenNotice() { NoticePacer::instance().forget(this); }

void SpokenNotice::install() {
  static const bool installed = (QAccessible::installFactory(&noticeFactory), true);
  (void)installed;
}

QWidget& SpokenNotice::owner() const { return *static_cast<QWidget*>(parent()); }

void SpokenNotice::say(const QString& text) {
  if (!QAccessible::isActive() || text.isEmpty()) return;
  if (held_ == Held::Latest) waiting_.clear();
  waiting_.append(text);
  if (waiting_.size() > kMostTold) waiting_.remove(0, waiting_.size() - kMostTold);
  NoticePacer::instance().waitToTell(this);
}

int SpokenNotice::speakingMs(const QString& text) {
  return std::clamp(int(text.size() * 1000 / kCharactersPerSecond), kShortestMs, kLongestMs);
}

int SpokenNotice::tellWaiting() {
  told_ = waiting_.join(u'\n');
  waiting_.clear();
  // The name changes first, so a reader that keeps names reads the new one.
  QAccessibleEvent renamed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&renamed);
  QAccessibleEvent shown(this, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
  return speakingMs(told_);
}

}  // namespace yarnek::qtui
