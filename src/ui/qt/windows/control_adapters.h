#pragma once
// The simple controls of the operation layer on their Qt widgets.

#include "ui/controls.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace yarnek::qtui {

class QtTextBox final : public ui::TextBox {
 public:
  explicit QtTextBox(QLineEdit* edit) : edit_(edit) {}
  QString text() const override;
  void setText(const QString& text) override;

 private:
  QLineEdit* edit_;
};

class QtCheckBox final : public ui::CheckBox {
 public:
  explicit QtCheckBox(QCheckBox* box) : box_(box) {}
  int value() const override;

 private:
  QCheckBox* box_;
};

class QtButton final : public ui::Button {
 public:
  explicit QtButton(QPushButton* button) : button_(button) {}
  void setEnabled(bool enabled) override;
  bool isEnabled() const override;

 private:
  QPushButton* button_;
};

// A repeating GUI-thread timer. It may be destroyed from inside its own tick.
class QtTimer final : public ui::Timer {
 public:
  QtTimer(std::chrono::milliseconds interval, std::function<void()> onTick);
  ~QtTimer() override;
  QtTimer(const QtTimer&) = delete;
  QtTimer& operator=(const QtTimer&) = delete;

  void setEnabled(bool enabled) override;
  bool isEnabled() const override;
  void setInterval(std::chrono::milliseconds interval) override;

 private:
  struct Tick {
    std::function<void()> handler;
    bool running = false;
  };
  std::shared_ptr<Tick> tick_;
  QTimer* timer_;
};

}  // namespace yarnek::qtui
