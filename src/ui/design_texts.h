#pragma once
// What the four windows show before the logic changes anything: their
// captions, the initial text of their text boxes and status panels. The Qt
// windows are built with these and the recording fakes start in them, so
// the logic meets the same windows in the program and in its tests.

#include <QStringView>

namespace yarnek::ui::design {

// frmClient
inline constexpr QStringView kLoginCaption = u"Yarnek Chat - Login";
inline constexpr QStringView kLoginNick = u"Yarnek";                  // txtNick
inline constexpr QStringView kLoginServer = u"Enter Server IP here";  // txtServer
inline constexpr QStringView kLoginStatus = u"Offline";               // Stat, panel 1

// frmRooms
inline constexpr QStringView kRoomsCaption = u"Yarnek Chat - Rooms";

// frmChat
inline constexpr QStringView kChatCaption = u"YarnekChat -Chat Window";

// frmMessage
inline constexpr QStringView kMessageCaption = u"Yarnek Chat- PM";

}  // namespace yarnek::ui::design
