#pragma once
// frmChat, the room chat window: created hidden by its first use, only ever hidden after.

#include "ui/qt/windows/control_adapters.h"
#include "ui/qt/windows/flat_tree_list.h"
#include "ui/qt/windows/qt_window.h"
#include "ui/qt/windows/rich_text_box.h"
#include "ui/qt/transcript/transcript_view.h"
#include "ui/windows.h"

class QMenuBar;
class QPushButton;

namespace yarnek::qtui {

class ChatWindow final : public QtWindow<ui::ChatView> {
 public:
  explicit ChatWindow(std::shared_ptr<const EventGate> eventGate);

  ui::RichTextBox& txtChat() override { return *txtChat_; }
  ui::EarlierTranscript& earlierLines() override { return *txtChat_; }
  ui::TreeList& lstUsers() override { return users_; }
  ui::ComposeBox& txtSend() override { return *txtSend_; }
  ui::Button& cmdSend() override { return send_; }

 protected:
  // The logic may refuse the close; a close it does not refuse only hides the window.
  void closeEvent(QCloseEvent* event) override;

 private:
  QMenuBar* buildMenus();
  ui::ChatWindowEvents* events() const { return gate().sinks.chat; }

  TranscriptView* txtChat_;
  FlatListWidget* lstUsers_;
  QtRichTextBox* txtSend_;
  QPushButton* cmdSend_;
  QtTreeList users_;
  QtButton send_;
};

}  // namespace yarnek::qtui
