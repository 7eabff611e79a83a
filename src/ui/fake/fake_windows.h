#pragma once
// The four windows as recording fakes, in their design states.

#include "ui/fake/fake_controls.h"
#include "ui/windows.h"

namespace yarnek::fake {

class FakeLoginView : public ui::LoginView {
 public:
  explicit FakeLoginView(CallLog& log);
  QString caption() const override { return window.caption(); }
  void setCaption(const QString& caption) override { window.setCaption(caption); }
  void show() override { window.show(); }
  void hide() override { window.hide(); }
  bool isVisible() const override { return window.isVisible(); }
  ui::TextBox& txtNick() override { return nick; }
  ui::TextBox& txtServer() override { return server; }
  ui::CheckBox& chkRemember() override { return remember; }
  ui::StatusBar& stat() override { return status; }

  FakeWindow window;
  FakeTextBox nick, server;
  FakeCheckBox remember;
  FakeStatusBar status;
};

class FakeRoomsView : public ui::RoomsView {
 public:
  explicit FakeRoomsView(CallLog& log);
  QString caption() const override { return window.caption(); }
  void setCaption(const QString& caption) override { window.setCaption(caption); }
  void show() override { window.show(); }
  void hide() override { window.hide(); }
  bool isVisible() const override { return window.isVisible(); }
  ui::TreeList& lstRooms() override { return rooms; }

  FakeWindow window;
  FakeTreeList rooms;
};

class FakeChatView : public ui::ChatView {
 public:
  FakeChatView(CallLog& log, ui::ChatWindowEvents* events);
  QString caption() const override { return window.caption(); }
  void setCaption(const QString& caption) override { window.setCaption(caption); }
  void show() override { window.show(); }
  void hide() override { window.hide(); }
  bool isVisible() const override { return window.isVisible(); }
  ui::RichTextBox& txtChat() override { return transcript; }
  ui::TreeList& lstUsers() override { return users; }
  ui::RichTextBox& txtSend() override { return compose; }
  ui::Button& cmdSend() override { return send; }

  FakeWindow window;
  FakeRichTextBox transcript;
  FakeTreeList users;
  // The same fake class fills two roles: `transcript` goes out as a ui::RichTextBox, this one as a
  // ui::ComposeBox.
  FakeRichTextBox compose;
  FakeButton send;
};

class FakeMessageView : public ui::MessageView {
 public:
  // `number` tells instances apart in the log: "frmMessage#1", "frmMessage#2"...
  FakeMessageView(CallLog& log, int number, ui::MessageWindowEvents& events);
  QString caption() const override { return window.caption(); }
  void setCaption(const QString& caption) override { window.setCaption(caption); }
  void show() override { window.show(); }
  void hide() override { window.hide(); }
  bool isVisible() const override { return window.isVisible(); }
  ui::RichTextBox& txtChat() override { return transcript; }
  ui::RichTextBox& txtSend() override { return compose; }
  ui::Button& cmdSend() override { return send; }
  ui::StatusBar& stat() override { return status; }
  ui::Timer& tmrType() override { return typingTimer; }

  ui::MessageWindowEvents& events;
  FakeWindow window;
  FakeRichTextBox transcript;
  FakeRichTextBox compose;
  FakeButton send;
  FakeStatusBar status;
  FakeTimer typingTimer;
};

}  // namespace yarnek::fake
