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
  // The client asked for a room the server cannot make, or for a room by
  // another spelling than its one: the log says so, and the client gets the
  // room list, without that room or with its spelling, in its place.
  // `spelt` is the room's spelling, for SpeltOtherwise.
  void answerRoomNotMade(ClientSession& from, const QString& room, RoomRegistry::AddResult why,
                         const QString& spelt = {});

  // Leaves the user's room, if any, and tells the others there.
  void leaveCurrentRoom(ClientSession& user);
  void sendLeaveRoom(const ClientSession& user, const QString& room);
  void sendRoomList(ClientSession& to);
  void sendToRoom(const QString& room, SessionId except, const QString& packet);

  RoomRegistry& rooms_;
  const QHash<SessionId, ClientSession*>& sessions_;
  QHash<QString, ClientSession*> byNickname_;  // folded nickname -> its logged-in session
  Logger log_;
};

}  // namespace yarnek::server
