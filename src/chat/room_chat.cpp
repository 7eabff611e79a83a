#include "chat/room_chat.h"

#include "chat/nickname_mention.h"
#include "chat/notices.h"
#include "chat/slash_list.h"
#include "chat/transcript_writers.h"
#include "protocol/packets.h"

#include <optional>
#include <utility>

namespace yarnek {
namespace {

constexpr QStringView kRoomTitlePrefix = u"Chat Room -- ";
constexpr QStringView kRoomSeparator = u" -- ";
const QString kAboutText = QStringLiteral("About Yarnek Chat\r\n\r\nName: Mira Halden");

// The room named by the title: the text after its first " -- ", or nothing
// while the window has never been in a room (its design title holds none).
// The join writes "Chat Room -- " and the room, so this is the room joined
// last, and the one place the title is read back.
std::optional<QStringView> roomInTitle(QStringView title) {
  const qsizetype at = title.indexOf(kRoomSeparator);
  if (at < 0) return std::nullopt;
  return title.sliced(at + kRoomSeparator.size());
}

}  // namespace

RoomChat::RoomChat(ui::Toolkit& toolkit, Session& session)
    : toolkit_(toolkit),
      session_(session),
      kept_([this]() -> const history::Conversation* {
        // What a hidden window is written nobody sees.
        if (!keptAs_ || !toolkit_.chatWindow().isVisible()) return nullptr;
        return &*keptAs_;
      }),
      earlier_(toolkit),
      composeSender_(
          session, OwnLine::AfterSending,
          [this]() -> std::optional<ComposeBoxes> {
            return ComposeBoxes{toolkit_.chatWindow().txtSend(), transcript()};
          },
          [&session](Transcript transcript, const QString& message) {
            AddChatLine(transcript, session.MyNick(), message, true);
          }) {}

void RoomChat::enterRoom(const QString& room) {
  ui::ChatView& chat = toolkit_.chatWindow();
  QString title = kRoomTitlePrefix.toString();
  title += room;
  chat.setCaption(title);
  chat.txtChat().setText(QString());
  lossTold_ = false;
  chat.lstUsers().clear();
  AddRoomBanner(chat.txtChat(), room, QStringLiteral("Chat with new people, Enjoy!"));
  // Opened empty, as ever; what the room said before shows when the user asks.
  keptAs_ = history::Conversation::room(session_.server(), room);
  earlier_.open(chat.earlierLines(), *keptAs_);
  if (presence_) presence_->userEntered(room);
  chat.show();
}

// --- packets

void RoomChat::userListArrived(QStringView users) {
  ui::TreeList& list = toolkit_.chatWindow().lstUsers();
  for (QStringView nickname : slashTerminatedEntries(users)) list.add(nickname.toString());
}

void RoomChat::roomMessageArrived(QStringView sender, QStringView text, QStringView room) {
  if (!isJoinedRoom(room) || !isSomeoneElse(sender)) return;
  ui::ChatView& chat = toolkit_.chatWindow();
  AddChatLine(transcript(), sender.toString(), text.toString(), false);
  // A line that names the user while they work elsewhere: the taskbar entry
  // flashes and the desktop shows the line, and the window stays where it is.
  // A window the user left is hidden, and nobody can come to it.
  if (holdsRoomOpen() && !chat.isActive() && mentionsNickname(text, session_.MyNick())) {
    chat.requestAttention();
    toolkit_.notifyMention(chat, room.toString(), sender.toString(), text.toString());
    if (unread_) unread_->arrived(chat);
  }
}

void RoomChat::userJoinedArrived(QStringView nickname, QStringView room) {
  if (!isJoinedRoom(room) || !isSomeoneElse(nickname)) return;
  ui::ChatView& chat = toolkit_.chatWindow();
  const QString name = nickname.toString();
  chat.lstUsers().add(name);
  AddPresenceLine(transcript(), name, true);
}

// No self test: the server confirming that the user left is shown like anyone's leaving.
void RoomChat::leaveRoomArrived(QStringView nickname, QStringView room) {
  if (!isJoinedRoom(room)) return;
  RemoveUser(nickname);
  AddPresenceLine(transcript(), nickname.toString(), false);
}

void RoomChat::RemoveUser(QStringView nickname) {
  ui::TreeList& list = toolkit_.chatWindow().lstUsers();
  const QString wanted = nickname.toString().toLower();
  const int count = list.count();
  for (int i = 1; i <= count; ++i) {
    if (list.itemText(i).toLower() == wanted) {
      list.remove(i);
      return;
    }
  }
}

bool RoomChat::isJoinedRoom(QStringView room) {
  const QString title = toolkit_.chatWindow().caption();
  const std::optional<QStringView> joined = roomInTitle(title);
  return joined && *joined == room;
}

bool RoomChat::isSomeoneElse(QStringView nickname) const {
  return nickname.toString().toLower() != session_.MyNick().toLower();
}

// --- the window's events

void RoomChat::sendClicked() { send(); }

void RoomChat::sendBoxChanged() {
  ui::ChatView& chat = toolkit_.chatWindow();
  chat.cmdSend().setEnabled(chat.txtSend().textLength() > 0);
}

// Enter sends whatever modifier is held, and never reaches the box as a line break.
void RoomChat::sendBoxKeyDown(int& keyCode, int /*shift*/) {
  if (keyCode != ui::KeyEnter) return;
  send();
  keyCode = 0;
}

void RoomChat::usersDoubleClicked() {
  const std::optional<QString> nickname = toolkit_.chatWindow().lstUsers().selectedItem();
  if (!nickname || !openPrivateChat_) return;
  openPrivateChat_(*nickname);
}

void RoomChat::aboutClicked() { toolkit_.messageBox(kAboutText); }

void RoomChat::logoutClicked() { leaveRoom(); }

void RoomChat::changeRoomsClicked() {
  leaveRoom();
  session_.SendToServer(MakeLoginPacket(session_.MyNick()));
  // Fetched only now: the send let events run, and the list may have come or gone meanwhile.
  toolkit_.loadRoomsWindow().show();
}

void RoomChat::unloadRequested(bool& cancel) {
  // The window only ever hides: it keeps the room's title for packets still arriving.
  cancel = true;
  leaveRoom();
}

std::optional<QString> RoomChat::shownRoom() {
  ui::ChatView& chat = toolkit_.chatWindow();
  if (!chat.isVisible()) return std::nullopt;
  const QString title = chat.caption();
  const std::optional<QStringView> room = roomInTitle(title);
  if (!room) return std::nullopt;
  return room->toString();
}

void RoomChat::windowRequested(const ui::Window& window) {
  ui::ChatView& chat = toolkit_.chatWindow();
  if (&window == &chat && holdsRoomOpen()) chat.bringForward();
}

bool RoomChat::holdsRoomOpen() { return shownRoom().has_value(); }

void RoomChat::connectionLost(bool reconnecting) {
  ui::ChatView& chat = toolkit_.chatWindow();
  if (!chat.isVisible()) return;  // hidden, it was emptied when the user left
  composeSender_.markUndelivered(transcript());
  AddNoticeLine(transcript(), reconnecting ? notices::ConnectionLostReconnecting : notices::ConnectionLost);
  chat.lstUsers().clear();
  lossTold_ = reconnecting;
}

void RoomChat::markUndelivered() {
  ui::ChatView& chat = toolkit_.chatWindow();
  if (chat.isVisible()) composeSender_.markUndelivered(transcript());
}

void RoomChat::connectionBack(std::chrono::seconds away) {
  if (!std::exchange(lossTold_, false)) return;
  ui::ChatView& chat = toolkit_.chatWindow();
  if (chat.isVisible()) AddNoticeLine(transcript(), notices::connectionBack(away));
}

bool RoomChat::tellNotice(const QString& notice) {
  if (!shownRoom()) return false;
  AddNoticeLine(transcript(), notice);
  return true;
}

void RoomChat::roomGone(const QString& room) {
  ui::ChatView& chat = toolkit_.chatWindow();
  if (chat.isVisible()) AddNoticeLine(transcript(), notices::roomGone(room));
}

Transcript RoomChat::transcript() { return {toolkit_.chatWindow().txtChat(), &kept_}; }

// --- Send and leaving

void RoomChat::send() {
  composeSender_.send([this](const QString& message) -> std::optional<QString> {
    const QString title = toolkit_.chatWindow().caption();
    const std::optional<QStringView> room = roomInTitle(title);
    // Sent to a room the server does not have the user in, it would go
    // nowhere: it is written as not sent instead.
    if (!room || (presence_ && !presence_->inRoom())) return std::nullopt;
    return MakeRoomMessagePacket(session_.MyNick(), message, room->toString());
  });
}

void RoomChat::leaveRoom() {
  // First: the LeaveRoom lets events run, and a room list arriving meanwhile
  // must not take the session back into the room being left.
  if (presence_) presence_->userLeaving();
  ui::ChatView& chat = toolkit_.chatWindow();
  // A window that was never in a room has nobody to tell.
  const QString title = chat.caption();
  if (const std::optional<QStringView> room = roomInTitle(title)) {
    session_.SendToServer(MakeLeaveRoomPacket(session_.MyNick(), room->toString()));
  }
  toolkit_.loginWindow().show();
  chat.hide();
  if (unread_) unread_->windowLeft(chat);
  toolkit_.withdrawNotification(chat);
  earlier_.close();
  keptAs_.reset();
  chat.txtChat().setText(QString());
  lossTold_ = false;
  chat.lstUsers().clear();
  session_.SetStatus(QStringLiteral("Offline"));
}

}  // namespace yarnek
