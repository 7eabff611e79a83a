#include "chat/compose_box_sender.h"

#include "chat/notices.h"
#include "chat/transcript_writers.h"
#include "protocol/packets.h"
#include "protocol/windows1252.h"

#include <utility>

namespace yarnek {
namespace {

// Keys the user typed while the send let events run are the start of the
// next message: only the text that was sent leaves the box. If the user
// changed the sent text itself meanwhile, the box is theirs and stays as it is.
void removeSentText(ui::RichTextBox& compose, const QString& sent) {
  const QString now = compose.text();
  if (now.startsWith(sent)) compose.setText(now.sliced(sent.size()));  // raises Change, which updates cmdSend
}

}  // namespace

ComposeBoxSender::ComposeBoxSender(Session& session, OwnLine ownLine, BoxesLookup boxes, OwnLineWriter writeOwnLine)
    : session_(session), ownLine_(ownLine), boxes_(std::move(boxes)), writeOwnLine_(std::move(writeOwnLine)) {}

bool ComposeBoxSender::send(const PacketMaker& makePacket) {
  if (sending_) return false;
  const std::optional<ComposeBoxes> before = boxes_();
  if (!before) return false;
  const QString composed = before->compose.text();
  if (composed.isEmpty()) return false;
  if (containsFieldSeparator(composed)) {
    AddNoticeLine(before->transcript, notices::MessageHoldsSeparator);
    return false;  // the text stays in the compose box for editing
  }

  // What the server gets: characters without a Windows-1252 byte go out as
  // "?", and the user's own line shows exactly that.
  const QString message = windows1252RoundTrip(composed);
  if (ownLine_ == OwnLine::BeforeSending) writeOwnLine_(before->transcript, message);
  const std::optional<QString> packet = makePacket(message);

  sending_ = true;
  const std::optional<StreamMark> mark = packet ? session_.sendMarked(*packet) : std::nullopt;
  sending_ = false;

  const std::optional<ComposeBoxes> after = boxes_();
  if (!after) return true;  // the window was closed while the message went out
  if (ownLine_ == OwnLine::AfterSending) writeOwnLine_(after->transcript, message);
  if (!mark) {
    AddNoticeLine(after->transcript, notices::MessageNotSent);
  } else if (session_.isUndelivered(*mark)) {  // lost while the send let events run
    AddNoticeLine(after->transcript, notices::messageNotDelivered(message));
  } else {
    forgetAcknowledged();
    unacknowledged_.push_back({*mark, message});
  }
  // The box keeps it as typed, for Up to bring back; a message that did not
  // go out is the one the user most wants back.
  after->compose.rememberSent(composed);
  removeSentText(after->compose, composed);
  return true;
}

void ComposeBoxSender::markUndelivered(Transcript transcript) {
  for (const Sent& sent : unacknowledged_) {
    if (session_.isUndelivered(sent.mark)) AddNoticeLine(transcript, notices::messageNotDelivered(sent.message));
  }
  // Whatever is left belonged to a connection that is gone.
  unacknowledged_.clear();
}

// Bytes are acknowledged in the order they were sent, so the oldest go
// first; those of a connection this window was not told the loss of go too.
void ComposeBoxSender::forgetAcknowledged() {
  while (!unacknowledged_.empty() && !session_.awaitsAcknowledgement(unacknowledged_.front().mark))
    unacknowledged_.pop_front();
}

}  // namespace yarnek
