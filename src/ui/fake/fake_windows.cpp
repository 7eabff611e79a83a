#include "ui/fake/fake_windows.h"

namespace yarnek::fake {

FakeLoginView::FakeLoginView(CallLog& log)
    : FakeWindowView(log, QStringLiteral("frmClient"), QStringLiteral("Yarnek Chat - Login")),
      nick(log, QStringLiteral("frmClient.txtNick"), QStringLiteral("Yarnek")),
      server(log, QStringLiteral("frmClient.txtServer"), QStringLiteral("Enter Server IP here")),
      remember(log, QStringLiteral("frmClient.chkRemember"), ui::CheckBox::Checked),
      status(log, QStringLiteral("frmClient.Stat")) {
  status.presetPanel(1, QStringLiteral("Offline"));
}

FakeRoomsView::FakeRoomsView(CallLog& log)
    : FakeWindowView(log, QStringLiteral("frmRooms"), QStringLiteral("Yarnek Chat - Rooms")),
      rooms(log, QStringLiteral("frmRooms.lstRooms")) {}

FakeChatView::FakeChatView(CallLog& log, ui::ChatWindowEvents* events)
    : FakeWindowView(log, QStringLiteral("frmChat"), QStringLiteral("YarnekChat -Chat Window")),
      transcript(log, QStringLiteral("frmChat.txtChat")),
      users(log, QStringLiteral("frmChat.lstUsers")),
      compose(log, QStringLiteral("frmChat.txtSend")),
      send(log, QStringLiteral("frmChat.cmdSend"), false) {
  compose.onChange = [events] {
    if (events) events->sendBoxChanged();
  };
}

FakeMessageView::FakeMessageView(CallLog& log, int number, ui::MessageWindowEvents& events)
    : FakeWindowView(log, QStringLiteral("frmMessage#%1").arg(number), QStringLiteral("Yarnek Chat- PM")),
      events(events),
      transcript(log, QStringLiteral("frmMessage#%1.txtChat").arg(number)),
      compose(log, QStringLiteral("frmMessage#%1.txtSend").arg(number)),
      send(log, QStringLiteral("frmMessage#%1.cmdSend").arg(number), false),
      status(log, QStringLiteral("frmMessage#%1.Stat").arg(number)) {
  compose.onChange = [this] { this->events.sendBoxChanged(); };
}

}  // namespace yarnek::fake
