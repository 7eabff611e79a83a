#pragma once
// The one way a compose box's text goes out, for the room window and every
// conversation window alike: refuse the separator, send what Windows-1252 can
// carry, write the user's own line, say when it did not go out, and take the
// sent text out of the box, which keeps it for the user to call back.
//
// Sending lets pending events run, among them the user's own Enter or Send
// click in the same window; a send entered while this one waits is ignored
// here, so a message never goes out twice.
//
// A message handed to the socket is not yet a message delivered: until the
// server's machine has acknowledged its bytes, the sender keeps it, and when
// the connection is lost it says which of them never arrived.

#include "chat/transcript_writers.h"
#include "login/session.h"
#include "ui/compose_box.h"
#include "ui/controls.h"

#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace yarnek {

// Where the user's own line goes relative to the send. The room window writes
// it once the packet is out, so a room line dispatched inside the send comes
// first; a conversation window writes it before it sends.
enum class OwnLine { AfterSending, BeforeSending };

// The boxes of the window that sends.
struct ComposeBoxes {
  ui::ComposeBox& compose;
  Transcript transcript;
};

class ComposeBoxSender {
 public:
  // The window's boxes now, or nothing once the window is gone: asked again
  // after the send, since the user may close a conversation window meanwhile.
  using BoxesLookup = std::function<std::optional<ComposeBoxes>()>;
  // The packet that carries the message, or nothing when there is nowhere to
  // send it (a room window that was never in a room).
  using PacketMaker = std::function<std::optional<QString>(const QString& message)>;
  // Writes the user's own chat line for the message into the transcript.
  using OwnLineWriter = std::function<void(Transcript transcript, const QString& message)>;

  ComposeBoxSender(Session& session, OwnLine ownLine, BoxesLookup boxes, OwnLineWriter writeOwnLine);

  // Sends the compose box's text once. True when the message left the box,
  // sent or written as not sent; false when there was nothing to send, the
  // text was refused, or a send of this window is already under way.
  bool send(const PacketMaker& makePacket);

  // The connection was lost: every message sent from this window that did
  // not arrive gets a notice in the transcript, in the order they were sent.
  void markUndelivered(Transcript transcript);

 private:
  struct Sent {
    StreamMark mark;
    QString message;
  };
  // Forgets the messages that no longer wait for an acknowledgement.
  void forgetAcknowledged();

  Session& session_;
  OwnLine ownLine_;
  BoxesLookup boxes_;
  OwnLineWriter writeOwnLine_;
  bool sending_ = false;
  std::deque<Sent> unacknowledged_;  // in the order sent, which is the order on the wire
};

}  // namespace yarnek
