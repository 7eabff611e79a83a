#include "history/kept_line.h"

namespace yarnek::history {

Conversation Conversation::room(const QString& server, const QString& room) {
  return {server.toLower(), ConversationKind::Room, room};
}

Conversation Conversation::peer(const QString& server, const QString& nickname) {
  return {server.toLower(), ConversationKind::Peer, nickname.toLower()};
}

}  // namespace yarnek::history
