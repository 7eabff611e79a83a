#pragma once
// One line a room window or a conversation window showed, as it is kept.

#include <QString>

#include <cstdint>

namespace yarnek::history {

// A room on one server is not the same room on another, and a conversation
// with a peer is not the room of the same name.
enum class ConversationKind : std::uint8_t { Room = 0, Peer = 1 };

struct Conversation {
  QString server;
  ConversationKind kind = ConversationKind::Room;
  QString name;

  // Host names compare without case; a room's name is the server's, kept as
  // it came.
  static Conversation room(const QString& server, const QString& room);
  // A conversation window is matched to its peer by nickname after
  // lower-casing, so its history is too.
  static Conversation peer(const QString& server, const QString& nickname);

  friend bool operator==(const Conversation&, const Conversation&) = default;
};

// What the window wrote the line as. Stored as a number: the values never
// change meaning, new kinds take new numbers.
enum class LineKind : std::uint8_t { Message = 0, Join = 1, Leave = 2, Notice = 3 };

struct KeptLine {
  // The store's own number for the line, rising in the order lines were
  // appended; 0 for a line not yet stored. Pages are asked for before one.
  std::int64_t id = 0;
  // When the window showed it, in milliseconds since the epoch (UTC).
  std::int64_t shownAt = 0;
  Conversation conversation;
  QString nickname;  // empty on a notice the client wrote
  bool own = false;  // the user's own line
  LineKind kind = LineKind::Message;
  QString text;  // exactly as shown

  friend bool operator==(const KeptLine&, const KeptLine&) = default;
};

// A line to keep as the window has it, borrowed for the call: a line shown
// costs its bytes in the store's block and no copy of its strings.
struct KeptLineRef {
  std::int64_t shownAt;
  const Conversation& conversation;
  const QString& nickname;
  bool own;
  LineKind kind;
  const QString& text;

  static KeptLineRef of(const KeptLine& line) {
    return {line.shownAt, line.conversation, line.nickname, line.own, line.kind, line.text};
  }
};

}  // namespace yarnek::history
