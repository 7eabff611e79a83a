#include "rooms/room_list.h"

#include "chat/slash_list.h"
#include "protocol/packets.h"
#include "protocol/windows1252.h"

#include <optional>

namespace yarnek {
namespace {

const QString kCreatePrompt = QStringLiteral("Please type the name of the room you want to create:");
const QString kCreateTitle = QStringLiteral("Create a room");
// The separator would split the name into extra fields on the wire.
// A join that never went out would show a room the server does not have the
// user in, with nobody in it and nothing said there reaching anyone.
const QString kNotConnected = QStringLiteral(
    "You have not entered the room: there is no connection to the server. Log in again to see the rooms.");
const QString kNameHoldsSeparator = QStringLiteral(
    "The room was not created: a room name cannot contain the characters \"\u00A5\u20AC\" together.\r\n"
    "Please click Create Room again and choose another name.");

// An entry reads "name (users)"; the name is the text before the first " (".
QStringView roomNameOf(QStringView entry) {
  const qsizetype at = entry.indexOf(QStringView(u" ("));
  return at < 0 ? entry : entry.first(at);
}

}  // namespace

bool roomListHolds(QStringView rooms, QStringView room) {
  for (QStringView entry : slashTerminatedEntries(rooms)) {
    if (roomNameOf(entry) == room) return true;
  }
  return false;
}

RoomList::RoomList(ui::Toolkit& toolkit, Session& session, RoomChat& roomChat)
    : toolkit_(toolkit), session_(session), roomChat_(roomChat) {}

void RoomList::roomListArrived(QStringView rooms, Showing showing) {
  ui::RoomsView& window = toolkit_.loadRoomsWindow();
  ui::TreeList& list = window.lstRooms();
  list.clear();
  for (QStringView entry : slashTerminatedEntries(rooms)) list.add(entry.toString());
  if (showing == Showing::WithoutActivating) {
    window.showWithoutActivating();
  } else {
    window.show();
  }
}

void RoomList::connectionEnded() {
  if (toolkit_.roomsWindow()) toolkit_.unloadRoomsWindow();
}

void RoomList::createRoomClicked() {
  QString answer = toolkit_.inputBox(kCreatePrompt, kCreateTitle, QString());
  // A refused name is offered again as typed, for editing, as the compose
  // boxes keep refused text; Cancel or an empty answer ends it.
  while (containsFieldSeparator(answer)) {
    toolkit_.messageBox(kNameHoldsSeparator);
    answer = toolkit_.inputBox(kCreatePrompt, kCreateTitle, answer);
  }
  if (answer.isEmpty()) return;
  // Characters without a Windows-1252 byte go out as "?"; the entry shows the name the server got.
  const QString name = windows1252RoundTrip(answer);
  session_.SendToServer(MakeCreateRoomPacket(name));
  // The input box and the send both let events run: the user may have closed
  // the list meanwhile, and a closed list is not brought back for this entry.
  if (ui::RoomsView* window = toolkit_.roomsWindow()) window->lstRooms().add(name + QStringLiteral(" (0)"));
}

void RoomList::roomsDoubleClicked() {
  const QString room = selectedRoom();
  // An empty piece of a room list, or an entry like " (3)", names no room to join.
  if (room.isEmpty()) return;
  // The send lets events run: the list may be replaced, closed or created anew
  // meanwhile, so nothing below holds on to it.
  if (!session_.SendToServer(MakeJoinRoomPacket(room, session_.MyNick()))) {
    // Closed first: the message box lets events run, and a list that
    // arrives meanwhile is a live one.
    toolkit_.unloadRoomsWindow();
    toolkit_.messageBox(kNotConnected);
    return;
  }
  roomChat_.enterRoom(room);
  toolkit_.unloadRoomsWindow();
  toolkit_.loginWindow().hide();
}

QString RoomList::selectedRoom() {
  ui::RoomsView* window = toolkit_.roomsWindow();
  if (window == nullptr) return QString();
  const std::optional<QString> entry = window->lstRooms().selectedItem();
  return entry ? roomNameOf(*entry).toString() : QString();
}

}  // namespace yarnek
