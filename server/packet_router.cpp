#include "server/packet_router.h"

#include "protocol/packets.h"
#include "server/log_escaping.h"
#include "server/nickname_rules.h"
#include "server/protocol/server_packets.h"

namespace yarnek::server {
namespace {

// "the nickname "x"", or, for a name too long to take, "a nickname of 300
// characters": too long to take is too long to write out in full, too.
QString nameForLog(const QString& kind, const QString& name, qsizetype maxLength) {
  return name.size() > maxLength ? QStringLiteral("a %1 of %2 characters").arg(kind).arg(name.size())
                                 : QStringLiteral("the %1 %2").arg(kind, quotedForLog(name));
}

}  // namespace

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

void PacketRouter::sessionClosed(ClientSession& session) {
  const std::optional<QString> left = rooms_.removeUser(session.id());
  if (left) sendLeaveRoom(session, *left);
  if (session.isLoggedIn()) {
    const auto entry = byNickname_.constFind(foldedName(session.nickname()));
    if (entry != byNickname_.cend() && *entry == &session) byNickname_.erase(entry);
  }
}

void PacketRouter::logIn(ClientSession& from, const QString& nickname) {
  if (const std::optional<QString> why = nicknameRefusal(nickname)) {
    refuseLogin(from, nickname, *why);
    return;
  }
  const QString key = foldedName(nickname);
  const ClientSession* holder = byNickname_.value(key);
  if (holder != nullptr && holder != &from) {
    refuseLogin(from, nickname, QStringLiteral("already in use"));
    return;
  }
  // A client logs in again to see the rooms (after leaving one); should it
  // still be in a room, it leaves it, since the room knows it by its old name.
  leaveCurrentRoom(from);
  if (from.isLoggedIn()) {
    const auto old = byNickname_.constFind(foldedName(from.nickname()));
    if (old != byNickname_.cend() && *old == &from) byNickname_.erase(old);
  }
  if (!from.isLoggedIn() || from.nickname() != nickname) {
    if (log_) log_(QStringLiteral("#%1 logged in as %2").arg(from.id()).arg(quotedForLog(nickname)));
  }
  from.logIn(nickname);
  byNickname_.insert(key, &from);
  sendRoomList(from);
}

void PacketRouter::refuseLogin(ClientSession& from, const QString& nickname, const QString& why) {
  if (log_) {
    log_(QStringLiteral("#%1 refused %2: %3")
             .arg(from.id())
             .arg(nameForLog(QStringLiteral("nickname"), nickname, kMaxNicknameLength), why));
  }
  // The protocol has no refusal: the closed connection is what the client
  // can show ("Connection Error"), where silence would leave it waiting.
  from.close(QStringLiteral("its nickname was refused"));
}

void PacketRouter::createRoom(ClientSession& from, const QString& room) {
  const RoomRegistry::AddResult result = rooms_.createRoom(from.id(), room);
  if (result == RoomRegistry::AddResult::Full) {
    answerRoomNotMade(from, room, result);
    return;
  }
  // The creator's list shows the room it typed; the server's list, refused
  // names left out, replaces it.
  sendRoomList(from);
}

void PacketRouter::joinRoom(ClientSession& from, const QString& room) {
  const RoomRegistry::JoinResult result = rooms_.join(from.id(), room);
  if (result.left) sendLeaveRoom(from, *result.left);
  if (!result.joined) {
    answerRoomNotMade(from, room, result.refusal, result.spelt);
    return;
  }

  QStringList nicknames;
  for (const SessionId member : rooms_.members(room)) {
    if (ClientSession* session = sessions_.value(member)) nicknames.append(session->nickname());
  }
  from.send(MakeUserListPacket(SlashTerminatedList(nicknames)));
  sendToRoom(room, from.id(), MakeUserJoinedPacket(from.nickname(), room));
}

void PacketRouter::answerRoomNotMade(ClientSession& from, const QString& room, RoomRegistry::AddResult why,
                                     const QString& spelt) {
  if (log_) {
    QString tried = QStringLiteral("make");
    QString reason = QStringLiteral("not a room name a client can join");
    if (why == RoomRegistry::AddResult::Full) {
      reason = QStringLiteral("the server holds its limit of %1 rooms").arg(rooms_.maxRooms());
    } else if (why == RoomRegistry::AddResult::SpeltOtherwise) {
      tried = QStringLiteral("join");
      reason = QStringLiteral("the room is spelt %1").arg(quotedForLog(spelt));
    }
    log_(QStringLiteral("#%1 could not %2 %3: %4")
             .arg(from.id())
             .arg(tried, nameForLog(QStringLiteral("room"), room, kMaxNameLength), reason));
  }
  // A RoomList is the one answer a client shows whatever it is doing: after
  // CreateRoom it replaces the entry the client added for itself, and after
  // JoinRoom it brings the room list up again over the empty room window,
  // so the user sees the room is not there, or how it is spelt, and can
  // pick it or another.
  sendRoomList(from);
}

void PacketRouter::sayInRoom(ClientSession& from, const QString& text, const QString& room) {
  if (!rooms_.isIn(from.id(), room)) return;
  sendToRoom(room, from.id(), MakeRoomMessagePacket(from.nickname(), text, room));
}

void PacketRouter::leaveRoom(ClientSession& from, const QString& room) {
  if (!rooms_.isIn(from.id(), room)) return;
  leaveCurrentRoom(from);
}

void PacketRouter::sendPrivate(ClientSession& from, const QString& recipient, const QString& packet) {
  ClientSession* to = byNickname_.value(foldedName(recipient));
  if (to != nullptr && to != &from) to->send(packet);
}

void PacketRouter::leaveCurrentRoom(ClientSession& user) {
  const std::optional<QString> left = rooms_.leave(user.id());
  if (left) sendLeaveRoom(user, *left);
}

void PacketRouter::sendLeaveRoom(const ClientSession& user, const QString& room) {
  sendToRoom(room, user.id(), MakeLeaveRoomPacket(user.nickname(), room));
}

void PacketRouter::sendRoomList(ClientSession& to) {
  to.send(MakeRoomListPacket(SlashTerminatedList(rooms_.roomListEntries())));
}

void PacketRouter::sendToRoom(const QString& room, SessionId except, const QString& packet) {
  // Every member is sent the one string, so it is encoded once and every
  // queue shares its bytes.
  for (const SessionId member : rooms_.members(room)) {
    if (member == except) continue;
    if (ClientSession* session = sessions_.value(member)) session->send(packet);
  }
}

}  // namespace yarnek::server
