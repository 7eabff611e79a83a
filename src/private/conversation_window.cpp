#include "private/conversation_window.h"

#include "chat/notices.h"
#include "chat/transcript_writers.h"
#include "protocol/packets.h"

#include <utility>

namespace yarnek {

std::shared_ptr<ConversationWindow> ConversationWindow::load(ui::Toolkit& toolkit, Session& session,
                                                             ClosedHandler onClosed) {
  std::shared_ptr<ConversationWindow> window(new ConversationWindow(toolkit, session, std::move(onClosed)));
  window->view_ = &toolkit.loadMessageWindow(*window);
  return window;
}

ConversationWindow::ConversationWindow(ui::Toolkit& toolkit, Session& session, ClosedHandler onClosed)
    : session_(session),
      onClosed_(std::move(onClosed)),
      kept_([this] { return keptAs(); }),
      earlier_(toolkit),
      composeSender_(
          session, OwnLine::BeforeSending,
          [this]() -> std::optional<ComposeBoxes> {
            if (!view_) return std::nullopt;
            return ComposeBoxes{view_->txtSend(), transcript()};
          },
          [&session](Transcript transcript, const QString& message) {
            AddPrivateLine(transcript, session.MyNick(), message, true);
          }),
      typing_(toolkit, [this]() -> ui::StatusBar* { return view_ ? &view_->stat() : nullptr; }) {}

Transcript ConversationWindow::transcript() { return {view_->txtChat(), &kept_}; }

const history::Conversation* ConversationWindow::keptAs() {
  if (!view_) return nullptr;
  // Made again only when the server or the peer's spelling changed.
  const QString caption = view_->caption();
  if (!keptAs_ || caption != keptCaption_ || session_.server() != keptServer_) {
    keptServer_ = session_.server();
    keptCaption_ = caption;
    keptAs_ = history::Conversation::peer(keptServer_, keptCaption_);
  }
  return &*keptAs_;
}

void ConversationWindow::offerEarlierLines() {
  if (const history::Conversation* conversation = keptAs()) earlier_.open(view_->earlierLines(), *conversation);
}

void ConversationWindow::sendClicked() { send(); }

void ConversationWindow::sendBoxKeyDown(int& keyCode, int /*shift*/) {
  // Enter sends whatever modifiers are held, and never reaches the box as a line break.
  if (keyCode != ui::KeyEnter) return;
  keyCode = 0;
  send();
}

void ConversationWindow::send() {
  if (!view_) return;
  const auto self = shared_from_this();  // the user may close the window while the send lets events run
  const QString peer = view_->caption();
  const bool taken = composeSender_.send([&](const QString& message) -> std::optional<QString> {
    return MakePrivateMessagePacket(session_.MyNick(), peer, message);
  });
  if (!taken || !view_) return;
  typingNoticeDue_ = true;   // the next message composed gets its own typing notice
  tellPeerIfTypingBegan();  // keys typed while the message went out already began it
}

void ConversationWindow::sendBoxChanged() {
  if (!view_) return;
  view_->cmdSend().setEnabled(view_->txtSend().textLength() > 0);
  tellPeerIfTypingBegan();
}

// Driven by the compose box's changes: an idle window costs nothing. Emptying
// the box by hand does not make the notice due again; only a send does.
void ConversationWindow::tellPeerIfTypingBegan() {
  if (!typingNoticeDue_ || view_->txtSend().textLength() == 0) return;
  typingNoticeDue_ = false;  // first: a change handled inside the send finds the notice gone out
  const auto self = shared_from_this();
  session_.SendToServer(MakeTypingPacket(session_.MyNick(), view_->caption()));
}

void ConversationWindow::closed() {
  if (!view_) return;
  earlier_.close();  // before the view goes
  const ui::MessageView& closedView = *std::exchange(view_, nullptr);
  const auto self = shared_from_this();  // the handler may drop the last other reference
  if (onClosed_) onClosed_(*this, closedView);
}

void ConversationWindow::connectionLost(bool reconnecting) {
  if (!view_) return;
  typing_.withdraw();  // the peer's client can no longer say anything
  composeSender_.markUndelivered(transcript());
  AddNoticeLine(transcript(), reconnecting ? notices::ConnectionLostReconnecting : notices::ConnectionLost);
  lossTold_ = reconnecting;
}

void ConversationWindow::markUndelivered() {
  if (view_) composeSender_.markUndelivered(transcript());
}

void ConversationWindow::connectionBack(std::chrono::seconds away) {
  if (std::exchange(lossTold_, false) && view_) AddNoticeLine(transcript(), notices::connectionBack(away));
}

}  // namespace yarnek
