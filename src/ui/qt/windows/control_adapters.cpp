#include "ui/qt/windows/control_adapters.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace yarnek::qtui {

QString QtTextBox::text() const { return edit_->text(); }

void QtTextBox::setText(const QString& text) { edit_->setText(text); }

int QtCheckBox::value() const {
  switch (box_->checkState()) {
    case Qt::Checked:
      return Checked;
    case Qt::PartiallyChecked:
      return Greyed;
    case Qt::Unchecked:
      break;
  }
  return Unchecked;
}

void QtButton::setEnabled(bool enabled) { button_->setEnabled(enabled); }

bool QtButton::isEnabled() const { return button_->isEnabled(); }

QtTimer::QtTimer(std::chrono::milliseconds interval, std::function<void()> onTick)
    : tick_(std::make_shared<Tick>(Tick{std::move(onTick)})), timer_(new QTimer) {
  timer_->setInterval(interval);
  timer_->setTimerType(Qt::PreciseTimer);
  // The slot keeps the tick state alive, so the owner may destroy this timer
  // from inside the handler.
  QObject::connect(timer_, &QTimer::timeout, timer_, [tick = tick_] {
    tick->running = true;
    tick->handler();
    tick->running = false;
  });
}

QtTimer::~QtTimer() {
  timer_->stop();
  QObject::disconnect(timer_, nullptr, nullptr, nullptr);
  if (tick_->running)
    timer_->deleteLater();  // its timeout is still on the stack
  else
    delete timer_;
}

void QtTimer::setEnabled(bool enabled) {
  if (enabled)
    timer_->start();
  else
    timer_->stop();
}

bool QtTimer::isEnabled() const { return timer_->isActive(); }

void QtTimer::setInterval(std::chrono::milliseconds interval) { timer_->setInterval(interval); }

}  // namespace yarnek::qtui
