#pragma once
// The four windows as recording fakes, in their design states.

#include "fake/fake_controls.h"
#include "ui/windows.h"

namespace yarnek::fake {

// A window view whose window operations are those of its recording FakeWindow.
template <typename View>
class FakeWindowView : public View {
 public:
  FakeWindowView(CallLog& log, QString name, QString designCaption)
      : window(log, std::move(name), std::move(designCaption)) {}
  QString caption() const override { return window.caption(); }
  void setCaption(const QString& caption) override { window.setCaption(caption); }
  void show() override { window.show(); }
  void showWithoutActivating() override { window.showWithoutActivating(); }
  void hide() override { window.hide(); }
  bool isVisible() const override { return window.isVisible(); }
  bool isActive() const override { return window.isActive(); }
  void requestAttention() override { window.requestAttention(); }
  void bringForward() override { window.bringForward(); }

  FakeWindow window;
};

class FakeLoginView : public FakeWindowView<ui::LoginView> {
 public:
  explicit FakeLoginView(CallLog& log);
  ui::TextBox& txtNick() override { return nick; }
  ui::TextBox& txtServer() override { return server; }
  ui::CheckBox& chkRemember() override { return remember; }
  ui::StatusBar& stat() override { return status; }

  FakeTextBox nick, server;
  FakeCheckBox remember;
  FakeStatusBar status;
};

class FakeRoomsView : public FakeWindowView<ui::RoomsView> {
 public:
  explicit FakeRoomsView(CallLog& log);
  ui::TreeList& lstRooms() override { return rooms; }

  FakeTreeList rooms;
};

// What a transcript offers above its lines; kept out of the log, which
// records what the logic writes into the transcript itself.
class FakeEarlierTranscript : public ui::EarlierTranscript {
 public:
  void setEarlierAvailable(bool available) override {
    this->available = available;
    ++told;
  }
  void setEarlierRequestHandler(std::function<void()> handler) override { onRequest = std::move(handler); }
  void showEarlier(const std::vector<ui::EarlierLine>& page, bool moreAvailable) override {
    pages.push_back(page);
    available = moreAvailable;
  }
  // The user clicks "Show earlier messages".
  void userAsks() {
    if (available && onRequest) onRequest();
  }

  bool available = false;
  int told = 0;  // how often availability was set
  std::function<void()> onRequest;
  std::vector<std::vector<ui::EarlierLine>> pages;  // as shown, the newest page first
};

class FakeChatView : public FakeWindowView<ui::ChatView> {
 public:
  FakeChatView(CallLog& log, ui::ChatWindowEvents* events);
  ui::RichTextBox& txtChat() override { return transcript; }
  ui::EarlierTranscript& earlierLines() override { return earlier; }
  ui::TreeList& lstUsers() override { return users; }
  ui::ComposeBox& txtSend() override { return compose; }
  ui::Button& cmdSend() override { return send; }

  FakeRichTextBox transcript;
  FakeEarlierTranscript earlier;
  FakeTreeList users;
  FakeRichTextBox compose;
  FakeButton send;
};

class FakeMessageView : public FakeWindowView<ui::MessageView> {
 public:
  // `number` tells instances apart in the log: "frmMessage#1", "frmMessage#2"...
  FakeMessageView(CallLog& log, int number, ui::MessageWindowEvents& events);
  ui::RichTextBox& txtChat() override { return transcript; }
  ui::EarlierTranscript& earlierLines() override { return earlier; }
  ui::ComposeBox& txtSend() override { return compose; }
  ui::Button& cmdSend() override { return send; }
  ui::StatusBar& stat() override { return status; }

  ui::MessageWindowEvents& events;
  FakeRichTextBox transcript;
  FakeEarlierTranscript earlier;
  FakeRichTextBox compose;
  FakeButton send;
  FakeStatusBar status;
};

}  // namespace yarnek::fake
