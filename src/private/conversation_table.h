#pragma once
// The open private conversations: one window per peer, found by its title,
// which is the peer's nickname in lower case. The table grows as needed and
// forgets a window when the user closes it.

#include "chat/line_keeper.h"
#include "chat/unread_messages.h"
#include "login/session.h"
#include "ui/toolkit.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <memory>

namespace yarnek {

class ConversationTable {
 public:
  ConversationTable(ui::Toolkit& toolkit, Session& session);
  ~ConversationTable();
  ConversationTable(const ConversationTable&) = delete;
  ConversationTable& operator=(const ConversationTable&) = delete;

  // Opens a window for the peer unless one is open (then nothing happens).
  void OpenPrivateChat(const QString& nickname);
  // Where messages the user is not looking at are counted.
  void setUnreadMessages(UnreadMessages* unread);
  // Where the lines of every conversation window are kept.
  void setLineKeeper(LineKeeper* keeper);
  // The user asked for `window` (clicked its notification): an open
  // conversation comes forward. False when it is none of the open ones.
  bool windowRequested(const ui::Window& window);
  // Branches of the dispatcher.
  void privateMessageArrived(QStringView sender, QStringView text);
  void typingNoticeArrived(QStringView sender);

  // Told to every open window (see ConversationWindow).
  void connectionLost(bool reconnecting);
  void markUndelivered();
  void connectionBack(std::chrono::seconds away);
  // A notice of the client's own for every open window; true if there was one.
  bool tellNotice(const QString& notice);
  // The same for the peer's window alone, if it is open.
  void tellNoticeTo(QStringView peer, const QString& notice);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace yarnek
