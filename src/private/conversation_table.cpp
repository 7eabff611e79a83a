#include "private/conversation_table.h"

#include "chat/transcript_writers.h"
#include "private/conversation_window.h"

#include <algorithm>
#include <vector>

namespace yarnek {
namespace {

constexpr int kStatusPanel = 1;

}  // namespace

struct ConversationTable::State {
  State(ui::Toolkit& toolkit, Session& session) : toolkit(toolkit), session(session) {}

  // The open window whose title is the nickname after lower-casing both, or nullptr.
  ConversationWindow* findWindow(QStringView nickname) const {
    const QString peer = nickname.toString().toLower();
    for (const auto& window : open) {
      ui::MessageView* view = window->view();
      if (view && view->caption().toLower() == peer) return window.get();
    }
    return nullptr;
  }
  ui::MessageView* find(QStringView nickname) const {
    ConversationWindow* window = findWindow(nickname);
    return window ? window->view() : nullptr;
  }

  // A new hidden window titled with the peer's nickname in lower case; the
  // caller shows it once it holds what it should show.
  ConversationWindow& load(QStringView nickname) {
    auto window = ConversationWindow::load(toolkit, session,
                                           [this](ConversationWindow& closed, const ui::MessageView& closedView) {
                                             if (unread) unread->windowLeft(closedView);
                                             toolkit.withdrawNotification(closedView);
                                             forget(closed);
                                           });
    window->setLineKeeper(keeper);
    ConversationWindow& loaded = *window;
    open.push_back(std::move(window));
    loaded.view()->setCaption(nickname.toString().toLower());
    loaded.offerEarlierLines();
    return loaded;
  }

  // A closed window is forgotten, so the next message or double-click for its
  // peer opens a fresh one.
  // Writing a notice lets no events run, so no window closes during the walk.
  template <class Action>
  void forEachOpen(Action action) {
    for (const auto& window : open) action(*window);
  }

  void forget(ConversationWindow& closed) {
    std::erase_if(open, [&](const auto& window) { return window.get() == &closed; });
  }

  ui::Toolkit& toolkit;
  Session& session;
  UnreadMessages* unread = nullptr;
  LineKeeper* keeper = nullptr;
  std::vector<std::shared_ptr<ConversationWindow>> open;
};

ConversationTable::ConversationTable(ui::Toolkit& toolkit, Session& session)
    : state_(std::make_unique<State>(toolkit, session)) {}

ConversationTable::~ConversationTable() = default;

void ConversationTable::OpenPrivateChat(const QString& nickname) {
  if (state_->find(nickname)) return;  // neither shown nor raised
  state_->load(nickname).view()->show();
}

void ConversationTable::privateMessageArrived(QStringView sender, QStringView text) {
  ConversationWindow* window = state_->findWindow(sender);
  const bool isNew = !window;
  if (isNew) window = &state_->load(sender);
  ui::MessageView* view = window->view();

  // The line shows the sender's nickname as it arrived; only the title is lower case.
  AddPrivateLine(window->transcript(), sender.toString(), text.toString(), false);
  QString status = QStringLiteral("Last message: ");
  status += state_->toolkit.timeOfDayText();
  status += QStringLiteral(" / ");
  status += state_->toolkit.shortDateText();
  window->typing().replaced();
  view->stat().setPanelText(kStatusPanel, status);

  // A new window appears with the message already in it, and leaves the
  // keyboard where the user is typing: what they meant for the room or
  // another peer must not go to this one.
  if (isNew) view->showWithoutActivating();

  // Unless the user is looking at this conversation, the taskbar entry
  // flashes and the desktop shows the message; a window just shown counts
  // as not looked at yet.
  if (!isNew && view->isActive()) return;
  view->requestAttention();
  state_->toolkit.notifyPrivateMessage(*view, sender.toString(), text.toString());
  if (state_->unread) state_->unread->arrived(*view);
}

void ConversationTable::setUnreadMessages(UnreadMessages* unread) { state_->unread = unread; }

void ConversationTable::setLineKeeper(LineKeeper* keeper) {
  state_->keeper = keeper;
  state_->forEachOpen([keeper](ConversationWindow& window) { window.setLineKeeper(keeper); });
}

bool ConversationTable::windowRequested(const ui::Window& window) {
  for (const auto& open : state_->open) {
    ui::MessageView* view = open->view();
    if (view && view == &window) {
      view->bringForward();
      return true;
    }
  }
  return false;
}

void ConversationTable::typingNoticeArrived(QStringView sender) {
  ConversationWindow* window = state_->findWindow(sender);
  if (!window) return;  // a typing notice never opens a window
  window->typing().show(sender.toString().toLower() + QStringLiteral(" is typing a message..."));
}

void ConversationTable::connectionLost(bool reconnecting) {
  state_->forEachOpen([&](ConversationWindow& window) { window.connectionLost(reconnecting); });
}

void ConversationTable::markUndelivered() {
  state_->forEachOpen([](ConversationWindow& window) { window.markUndelivered(); });
}

bool ConversationTable::tellNotice(const QString& notice) {
  bool told = false;
  state_->forEachOpen([&](ConversationWindow& window) {
    if (!window.view()) return;
    AddNoticeLine(window.transcript(), notice);
    told = true;
  });
  return told;
}

void ConversationTable::tellNoticeTo(QStringView peer, const QString& notice) {
  if (ConversationWindow* window = state_->findWindow(peer)) AddNoticeLine(window->transcript(), notice);
}

void ConversationTable::connectionBack(std::chrono::seconds away) {
  state_->forEachOpen([&](ConversationWindow& window) { window.connectionBack(away); });
}

}  // namespace yarnek
