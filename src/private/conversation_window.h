#pragma once
// The logic of one open conversation window: it sends what the user composes
// to the peer named by the window's title, and tells the peer once per
// composed message that the user is typing.
//
// Sending lets pending events run, and the user may close this very window
// in the middle of it; every handler therefore holds a reference to itself
// while it runs and never touches the view once the window is closed.

#include "chat/compose_box_sender.h"
#include "chat/earlier_history.h"
#include "chat/line_keeper.h"
#include "login/session.h"
#include "private/typing_status.h"
#include "ui/toolkit.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace yarnek {

class ConversationWindow : public ui::MessageWindowEvents,
                           public std::enable_shared_from_this<ConversationWindow> {
 public:
  // Called once, when the user has closed the window, with the view going away.
  using ClosedHandler = std::function<void(ConversationWindow&, const ui::MessageView& closedView)>;

  // Loads a new window, hidden and in its design state.
  static std::shared_ptr<ConversationWindow> load(ui::Toolkit& toolkit, Session& session, ClosedHandler onClosed);

  ConversationWindow(const ConversationWindow&) = delete;
  ConversationWindow& operator=(const ConversationWindow&) = delete;

  // The window, or nullptr once the user has closed it.
  ui::MessageView* view() const { return view_; }
  // Its transcript, the lines kept under the peer; only while view() is not null.
  Transcript transcript();
  void setLineKeeper(LineKeeper* keeper) {
    kept_.setKeeper(keeper);
    earlier_.setKeeper(keeper);
  }
  // The window now names its peer: what was said with them before is offered.
  void offerEarlierLines();
  // The peer's typing notice in the status bar.
  TypingStatus& typing() { return typing_; }

  // As the room window: the messages that did not arrive, and one notice
  // at the loss and one at the return.
  void connectionLost(bool reconnecting);
  void markUndelivered();
  void connectionBack(std::chrono::seconds away);

  // --- ui::MessageWindowEvents
  void sendClicked() override;
  void sendBoxChanged() override;
  void sendBoxKeyDown(int& keyCode, int shift) override;
  void closed() override;

 private:
  ConversationWindow(ui::Toolkit& toolkit, Session& session, ClosedHandler onClosed);
  void send();
  void tellPeerIfTypingBegan();
  // The conversation the window's lines are kept in, nullptr before it is loaded.
  const history::Conversation* keptAs();

  Session& session_;
  ClosedHandler onClosed_;
  ui::MessageView* view_ = nullptr;
  std::optional<history::Conversation> keptAs_;
  QString keptServer_;
  QString keptCaption_;
  KeptWindowLines kept_;
  EarlierHistory earlier_;
  ComposeBoxSender composeSender_;
  TypingStatus typing_;
  // The message being composed has not been announced to the peer yet. Set
  // at load and after each send; cleared by the notice, before it goes out.
  bool typingNoticeDue_ = true;
  bool lossTold_ = false;  // the transcript holds a loss notice not yet followed by a return
};

}  // namespace yarnek
