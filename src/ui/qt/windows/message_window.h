#pragma once
// frmMessage, one private conversation: the toolkit owns it until the user
// closes it; it is then destroyed once none of its handlers is running.

#include "ui/qt/windows/control_adapters.h"
#include "ui/qt/windows/panel_status_bar.h"
#include "ui/qt/windows/qt_window.h"
#include "ui/qt/windows/rich_text_box.h"
#include "ui/qt/transcript/transcript_view.h"
#include "ui/windows.h"

class QPushButton;

namespace yarnek::qtui {

class MessageWindow final : public QtWindow<ui::MessageView> {
 public:
  MessageWindow(std::shared_ptr<const EventGate> eventGate, ui::MessageWindowEvents& events);

  ui::RichTextBox& txtChat() override { return *txtChat_; }
  ui::EarlierTranscript& earlierLines() override { return *txtChat_; }
  ui::ComposeBox& txtSend() override { return *txtSend_; }
  ui::Button& cmdSend() override { return send_; }
  ui::StatusBar& stat() override { return *stat_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  ui::MessageWindowEvents& events_;
  TranscriptView* txtChat_;
  QtRichTextBox* txtSend_;
  QPushButton* cmdSend_;
  PanelStatusBar* stat_;
  QtButton send_;
};

}  // namespace yarnek::qtui
