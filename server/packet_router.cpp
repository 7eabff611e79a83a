#include "server/packet_router.h"

#include "protocol/packets.h"
#include "server/protocol/server_packets.h"

namespace yarnek::server {

PacketRouter::PacketRouter(RoomRegistry& rooms, const QHash<SessionId, ClientSession*>& sessions,
                           Logger log)
    : rooms_(rooms), sessions_(sessions), log_(std::move(log)) {}

void PacketRouter::route(ClientSession& from, const ClientPacket& packet) {
  if (packet.kind == PacketKind::Login) {
    logIn(from, packet.nickname);
    return;
  }
  if (!from.isLoggedIn()) return;  // nobody to speak for yet
  switch (packet.kind) {
    case PacketKind::CreateRoom:
      createRoom(from, packet.room);
      break;
    case PacketKind::JoinRoom:
      joinRoom(from, packet.room);
      break;
    case PacketKind::RoomMessage:
      sayInRoom(from, packet.text, packet.room);
      break;
    case PacketKind::LeaveRoom:
      leaveRoom(from, packet.room);
      break;
    case PacketKind::PrivateMessage:
      sendPrivate(from, packet.recipient,
                  MakePrivateMessagePacket(from.nickname(), packet.recipient.toLower(), packet.text));
      break;
    case PacketKind::TypingNotice:
      sendPrivate(from, packet.recipient,
                  MakeTypingPacket(from.nickname(), packet.recipient.toLower()));
      break;
    default:
      break;  // a Login was handled above; a ProbeReply is the session's
  }
}

void PacketRouter::sessionClosed(ClientSession& session) { leaveCurrentRoom(session); }

void PacketRouter::logIn(ClientSession& from, const QString& nickname) {
  if (nickname.size() > kMaxNameLength) {
    if (log_) log_(QStringLiteral("#%1 refused a nickname of %2 characters").arg(from.id()).arg(nickname.size()));
    return;
  }
  // A client logs in again to see the rooms (after leaving one); should it
  // still be in a room, it leaves it, since the room knows it by its old name.
  leaveCurrentRoom(from);
  if (!from.isLoggedIn() || from.nickname() != nickname) {
    if (log_) log_(QStringLiteral("#%1 logged in as \"%2\"").arg(from.id()).arg(nickname));
  }
  from.logIn(nickname);
  sendRoomList(from);
}

void PacketRouter::createRoom(ClientSession& from, const QString& room) {
  rooms_.addRoom(room);
  // The creator's list shows the room it typed; the server's list, refused
  // names left out, replaces it.
  sendRoomList(from);
}

void PacketRouter::joinRoom(ClientSession& from, const QString& room) {
  const std::optional<QString> current = rooms_.roomOf(from.id());
  if (current == room) {
    leaveCurrentRoom(from);  // a rejoin: the others see a leave and a join
  }
  const RoomRegistry::JoinResult result = rooms_.join(from.id(), room);
  if (result.left) sendToRoom(*result.left, from.id(), MakeLeaveRoomPacket(from.nickname(), *result.left));
  if (!result.joined) return;

  QStringList nicknames;
  for (SessionId member : rooms_.members(room)) {
    if (ClientSession* session = sessions_.value(member)) nicknames.append(session->nickname());
  }
  from.send(MakeUserListPacket(SlashTerminatedList(nicknames)));
  sendToRoom(room, from.id(), MakeUserJoinedPacket(from.nickname(), room));
}

void PacketRouter::sayInRoom(ClientSession& from, const QString& text, const QString& room) {
  if (rooms_.roomOf(from.id()) != room) return;
  sendToRoom(room, from.id(), MakeRoomMessagePacket(from.nickname(), text, room));
}

void PacketRouter::leaveRoom(ClientSession& from, const QString& room) {
  if (rooms_.roomOf(from.id()) != room) return;
  leaveCurrentRoom(from);
}

void PacketRouter::sendPrivate(ClientSession& from, const QString& recipient, const QString& packet) {
  const QString wanted = recipient.toLower();
  for (ClientSession* session : sessions_) {
    if (session != &from && session->isLoggedIn() && session->nickname().toLower() == wanted) {
      session->send(packet);
    }
  }
}

void PacketRouter::leaveCurrentRoom(ClientSession& user) {
  const std::optional<QString> left = rooms_.leave(user.id());
  if (left) sendToRoom(*left, user.id(), MakeLeaveRoomPacket(user.nickname(), *left));
}

void PacketRouter::sendRoomList(ClientSession& to) {
  to.send(MakeRoomListPacket(SlashTerminatedList(rooms_.roomListEntries())));
}

void PacketRouter::sendToRoom(const QString& room, SessionId except, const QString& packet) {
  for (SessionId member : rooms_.members(room)) {
    if (member == except) continue;
    if (ClientSession* session = sessions_.value(member)) session->send(packet);
  }
}

}  // namespace yarnek::server
