#pragma once
// What the server does with each packet a client sends, and with a client
// that goes away. The server speaks for a client only by the nickname it
// logged in with, and only about the room it is in; nothing a client writes
// into a packet can make it speak for another user or into another room.
// Nicknames are unique as a reader tells them apart (foldedName), and a
// client whose login is refused is told so the only way the protocol
// allows: its connection is closed.

#include "server/client_session.h"
#include "server/protocol/client_packets.h"
#include "server/room_registry.h"

#include <QHash>

#include <functional>

namespace yarnek::server {

class PacketRouter {
 public:
  using Logger = std::function<void(const QString& line)>;

  PacketRouter(RoomRegistry& rooms, const QHash<SessionId, ClientSession*>& sessions, Logger log);

  void route(ClientSession& from, const ClientPacket& packet);
  // The client is gone: the others in its room see it leave.
  void sessionClosed(ClientSession& session);

 private:
  void logIn(ClientSession& from, const QString& nickname);
  void createRoom(ClientSession& from, const QString& room);
  void joinRoom(ClientSession& from, const QString& room);
  void sayInRoom(ClientSession& from, const QString& text, const QString& room);
  void leaveRoom(ClientSession& from, const QString& room);
  void sendPrivate(ClientSession& from, const QString& recipient, const QString& packet);
  void refuseLogin(ClientSession& from, const QString& nickname, const QString& why);
  // The client asked for a room the server cannot make: the log says so, and
  // the client gets the room list, without that room, in its place.
  void answerRoomNotMade(ClientSession& from, const QString& room, RoomRegistry::AddResult why);

  // Leaves the user's room, if any, and tells the others there.
  void leaveCurrentRoom(ClientSession& user);
  void sendLeaveRoom(const ClientSession& user, const QString& room);
  void sendRoomList(ClientSession& to);
  // The packet for a member, made from the room's name as that member knows it.
  using PacketForRoom = std::function<QString(const QString& roomAs)>;
  void sendToRoom(const QString& room, SessionId except, const PacketForRoom& makePacket);

  RoomRegistry& rooms_;
  const QHash<SessionId, ClientSession*>& sessions_;
  QHash<QString, ClientSession*> byNickname_;  // folded nickname -> its logged-in session
  Logger log_;
};

}  // namespace yarnek::server
