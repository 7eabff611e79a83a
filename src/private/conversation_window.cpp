#include "private/conversation_window.h"

#include "chat/transcript_writers.h"
#include "protocol/packets.h"
#include "protocol/windows1252.h"

namespace yarnek {
namespace {

constexpr int kStatusPanel = 1;

// The separator would split the message into extra fields of the packet, so
// such a message is refused and left in the compose box for editing.
const QString kSeparatorRefused = QStringLiteral(
    "Not sent: a message may not contain the characters \u00A5\u20AC. Please remove them and send again.");
const QString kNotSentNotice = QStringLiteral("The message above was not sent: not connected to the server.");

}  // namespace

std::shared_ptr<ConversationWindow> ConversationWindow::load(ui::Toolkit& toolkit, Session& session,
                                                             ClosedHandler onClosed) {
  std::shared_ptr<ConversationWindow> window(new ConversationWindow(session, std::move(onClosed)));
  window->view_ = &toolkit.loadMessageWindow(*window);
  return window;
}

ConversationWindow::ConversationWindow(Session& session, ClosedHandler onClosed)
    : session_(session), onClosed_(std::move(onClosed)) {}

void ConversationWindow::sendClicked() { send(); }

void ConversationWindow::sendBoxKeyDown(int& keyCode, int /*shift*/) {
  // Enter sends whatever modifiers are held, and never reaches the box as a line break.
  if (keyCode != ui::KeyEnter) return;
  keyCode = 0;
  send();
}

void ConversationWindow::send() {
  if (!view_ || sending_) return;
  const QString composed = view_->txtSend().text();
  if (composed.isEmpty()) return;
  if (containsFieldSeparator(composed)) {
    view_->stat().setPanelText(kStatusPanel, kSeparatorRefused);
    return;
  }
  if (view_->stat().panelText(kStatusPanel) == kSeparatorRefused) view_->stat().setPanelText(kStatusPanel, QString());

  // Characters without a Windows-1252 byte go out as "?": the own line shows
  // the message as the peer will get it.
  const QString message = windows1252RoundTrip(composed);
  const QString myNick = session_.MyNick();
  AddPrivateLine(view_->txtChat(), myNick, message, true);

  const auto self = shared_from_this();  // the user may close the window while the send lets events run
  sending_ = true;
  const bool sent = session_.SendToServer(MakePrivateMessagePacket(myNick, view_->caption(), message));
  sending_ = false;
  if (!view_) return;

  if (!sent) AddNoticeLine(view_->txtChat(), kNotSentNotice);
  view_->txtSend().setText(QString());  // raises Change, which disables cmdSend
  view_->tmrType().setEnabled(true);    // the next message composed gets its own typing notice
}

void ConversationWindow::sendBoxChanged() {
  if (!view_) return;
  view_->cmdSend().setEnabled(view_->txtSend().textLength() > 0);
}

void ConversationWindow::typingTimerTick() {
  if (!view_ || sendingTypingNotice_) return;
  if (view_->txtSend().textLength() == 0) return;  // stays armed until something is typed

  const auto self = shared_from_this();
  sendingTypingNotice_ = true;
  session_.SendToServer(MakeTypingPacket(session_.MyNick(), view_->caption()));
  sendingTypingNotice_ = false;
  if (!view_) return;
  view_->tmrType().setEnabled(false);
}

void ConversationWindow::closed() {
  if (!view_) return;
  view_ = nullptr;
  const auto self = shared_from_this();  // the handler may drop the last other reference
  if (onClosed_) onClosed_(*this);
}

}  // namespace yarnek
