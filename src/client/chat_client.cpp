#include "client/chat_client.h"

#include "chat/history_notices.h"
#include "chat/ignored_nicknames.h"
#include "chat/line_keeper.h"
#include "chat/notices.h"
#include "chat/room_chat.h"
#include "client/reconnection.h"
#include "chat/unread_messages.h"
#include "login/session.h"
#include "private/conversation_table.h"
#include "protocol/dispatcher.h"
#include "rooms/room_list.h"

#include <QRandomGenerator>

namespace yarnek {

// The parts in the order they depend on each other; the parts themselves are
// the packet router, handing each branch of the dispatcher to its owner, and
// hand a request for a window to the part that holds it.
struct ChatClient::Parts final : PacketReceiver, ui::WindowRequestEvents, ui::IgnoreEvents,
                                 ui::WindowActivationEvents {
  Parts(ui::Toolkit& toolkit, ui::Socket& socket, ClientSettings settings)
      : toolkit(toolkit),
        session(toolkit, socket, std::move(settings.defaultServer), *this),
        roomChat(toolkit, session),
        roomList(toolkit, session, roomChat),
        conversations(toolkit, session),
        reconnection(toolkit, session, roomList, roomChat, conversations, settings.retry,
                     settings.chance ? std::move(settings.chance)
                                     : [] { return QRandomGenerator::global()->generateDouble(); }),
        unread(toolkit),
        keeper(toolkit),
        historyNotices(toolkit, [this](const QString& notice) {
          const bool inRoom = roomChat.tellNotice(notice);
          const bool inConversations = conversations.tellNotice(notice);
          return inRoom || inConversations;
        }) {
    roomChat.setPrivateChatOpener([this](const QString& nickname) { conversations.OpenPrivateChat(nickname); });
    roomChat.setPresence(&reconnection);
    roomChat.setUnreadMessages(&unread);
    conversations.setUnreadMessages(&unread);
    roomChat.setLineKeeper(&keeper);
    conversations.setLineKeeper(&keeper);
    session.setConnectionListener(&reconnection);
    toolkit.setEventSinks({&session.loginWindowEvents(), &roomList, &roomChat, this, this, this});
  }

  ~Parts() override { session.setConnectionListener(nullptr); }

  void roomListArrived(QStringView rooms) override {
    session.loginAnswered();
    switch (reconnection.roomListArrived(rooms)) {
      case Reconnection::RoomListUse::Taken:
        return;
      case Reconnection::RoomListUse::ShowWithoutActivating:
        roomList.roomListArrived(rooms, RoomList::Showing::WithoutActivating);
        return;
      case Reconnection::RoomListUse::Show:
        roomList.roomListArrived(rooms);
        return;
    }
  }
  void userListArrived(QStringView users) override {
    reconnection.userListArrived();
    roomChat.userListArrived(users);
  }
  // What an ignored nickname writes stops here, before any window, so it is
  // neither shown, nor notified, nor counted, nor kept.
  void roomMessageArrived(QStringView sender, QStringView text, QStringView room) override {
    if (!ignored.holds(sender)) roomChat.roomMessageArrived(sender, text, room);
  }
  void userJoinedArrived(QStringView nickname, QStringView room) override {
    roomChat.userJoinedArrived(nickname, room);
  }
  void leaveRoomArrived(QStringView nickname, QStringView room) override {
    roomChat.leaveRoomArrived(nickname, room);
  }
  void privateMessageArrived(QStringView sender, QStringView text) override {
    if (!ignored.holds(sender)) conversations.privateMessageArrived(sender, text);
  }
  void typingNoticeArrived(QStringView sender) override {
    if (!ignored.holds(sender)) conversations.typingNoticeArrived(sender);
  }

  void windowActivated(const ui::Window& window) override {
    unread.windowActivated(window);
    if (&window == &toolkit.loginWindow()) session.loginWindowActivated();
  }

  void windowRequested(const ui::Window& window) override {
    if (!conversations.windowRequested(window)) roomChat.windowRequested(window);
  }

  // ui::IgnoreEvents
  Offer ignoreOffer(const QString& nickname) const override {
    if (nickname.isEmpty() || nickname.toLower() == session.MyNick().toLower()) return Offer::Nothing;
    return ignored.holds(nickname) ? Offer::Unignore : Offer::Ignore;
  }
  // Told where the person is seen: the room the user is in and their conversation.
  void ignoreChosen(const QString& nickname, bool ignore) override {
    if (ignoreOffer(nickname) != (ignore ? Offer::Ignore : Offer::Unignore)) return;
    ignored.setIgnored(nickname, ignore);
    const QString notice = ignore ? notices::ignoring(nickname) : notices::noLongerIgnoring(nickname);
    roomChat.tellNotice(notice);
    conversations.tellNoticeTo(nickname, notice);
  }

  ui::Toolkit& toolkit;
  Session session;
  RoomChat roomChat;
  RoomList roomList;
  ConversationTable conversations;
  Reconnection reconnection;
  UnreadMessages unread;
  LineKeeper keeper;
  HistoryNotices historyNotices;
  IgnoredNicknames ignored;  // nobody until the program starts
};

ChatClient::ChatClient(ui::Toolkit& toolkit, ui::Socket& socket, ClientSettings settings)
    : parts_(std::make_unique<Parts>(toolkit, socket, std::move(settings))) {}

// Defaulted here, not in the header, because unique_ptr can delete Parts only where its definition
// is complete.
ChatClient::~ChatClient() = default;

void ChatClient::start() {
  parts_->ignored = IgnoredNicknames(IgnoredNicknames::filePath(parts_->toolkit.userDataFolder()));
  parts_->session.start();
}

void ChatClient::keepHistoryIn(history::HistoryStore* store) {
  // The store may outlive the client: nothing of it is called back once unset.
  if (history::HistoryStore* before = parts_->keeper.store()) before->setConditionListener({});
  parts_->keeper.setStore(store);
  if (!store) return;
  store->setConditionListener([parts = parts_.get()](history::HistoryCondition condition) {
    parts->historyNotices.conditionChanged(condition);
  });
}

void ChatClient::keepHistoryAs(const history::HistorySettings* settings) { parts_->keeper.setSettings(settings); }

}  // namespace yarnek
