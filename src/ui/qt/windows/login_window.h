#pragma once
// frmClient, the login window: exists for the whole run; its close box ends the program.

#include "ui/qt/windows/control_adapters.h"
#include "ui/qt/windows/panel_status_bar.h"
#include "ui/qt/windows/qt_window.h"
#include "ui/windows.h"

#include <QTimer>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace yarnek::qtui {

class LoginWindow final : public QtWindow<ui::LoginView> {
 public:
  explicit LoginWindow(std::shared_ptr<const EventGate> eventGate);

  ui::TextBox& txtNick() override { return nick_; }
  ui::TextBox& txtServer() override { return server_; }
  ui::CheckBox& chkRemember() override { return remember_; }
  ui::StatusBar& stat() override { return *stat_; }

  // What the close box does, asked for from outside the window (the desktop
  // ending the program): the logic saves the login and ends the program.
  void requestUnload();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void showTimeAndWaitForNextMinute();

  QLineEdit* txtNick_;
  QLineEdit* txtServer_;
  QCheckBox* chkRemember_;
  QPushButton* cmdCancel_;
  QPushButton* cmdLogin_;
  QPushButton* cyk_;
  PanelStatusBar* stat_;
  QtTextBox nick_;
  QtTextBox server_;
  QtCheckBox remember_;
  QTimer clock_;
};

}  // namespace yarnek::qtui
