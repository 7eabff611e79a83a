#include "fake/fake_windows.h"

#include "ui/design_texts.h"

namespace yarnek::fake {

FakeLoginView::FakeLoginView(CallLog& log)
    : FakeWindowView(log, QStringLiteral("frmClient"), ui::design::kLoginCaption.toString()),
      nick(log, QStringLiteral("frmClient.txtNick"), ui::design::kLoginNick.toString()),
      server(log, QStringLiteral("frmClient.txtServer"), ui::design::kLoginServer.toString()),
      remember(log, QStringLiteral("frmClient.chkRemember"), ui::CheckBox::Checked),
      status(log, QStringLiteral("frmClient.Stat")) {
  status.presetPanel(1, ui::design::kLoginStatus.toString());
}

FakeRoomsView::FakeRoomsView(CallLog& log)
    : FakeWindowView(log, QStringLiteral("frmRooms"), ui::design::kRoomsCaption.toString()),
      rooms(log, QStringLiteral("frmRooms.lstRooms")) {}

FakeChatView::FakeChatView(CallLog& log, ui::ChatWindowEvents* events)
    : FakeWindowView(log, QStringLiteral("frmChat"), ui::design::kChatCaption.toString()),
      transcript(log, QStringLiteral("frmChat.txtChat")),
      users(log, QStringLiteral("frmChat.lstUsers")),
      compose(log, QStringLiteral("frmChat.txtSend")),
      send(log, QStringLiteral("frmChat.cmdSend"), false) {
  compose.onChange = [events] {
    if (events) events->sendBoxChanged();
  };
}

FakeMessageView::FakeMessageView(CallLog& log, int number, ui::MessageWindowEvents& events)
    : FakeWindowView(log, QStringLiteral("frmMessage#%1").arg(number), ui::design::kMessageCaption.toString()),
      events(events),
      transcript(log, QStringLiteral("frmMessage#%1.txtChat").arg(number)),
      compose(log, QStringLiteral("frmMessage#%1.txtSend").arg(number)),
      send(log, QStringLiteral("frmMessage#%1.cmdSend").arg(number), false),
      status(log, QStringLiteral("frmMessage#%1.Stat").arg(number)) {
  compose.onChange = [this] { this->events.sendBoxChanged(); };
}

}  // namespace yarnek::fake
