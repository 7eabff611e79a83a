#pragma once
// The whole client behind the windows: owns the subsystems' logic, connects
// them to the toolkit's windows and the socket, and routes every arrived packet.

#include "client/retry_schedule.h"
#include "history/history_settings.h"
#include "ui/socket.h"
#include "ui/toolkit.h"

#include <QString>

#include <functional>
#include <memory>

namespace yarnek {

struct ClientSettings {
  QString defaultServer;  // what "Connect to Yarnek" places in the server field
  RetrySchedule retry{};  // the waits before connecting again after a lost session
  // Where each wait falls in its range, a number in [0, 1); random unless a test sets it.
  std::function<double()> chance{};
};

class ChatClient {
 public:
  ChatClient(ui::Toolkit& toolkit, ui::Socket& socket, ClientSettings settings);
  ~ChatClient();
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  // Program start: fills the login window from the remembered login and shows it.
  void start();
  // Every line a room or conversation window shows from now on is kept in
  // `store` (nullptr: none is); the store outlives the client or is unset first.
  void keepHistoryIn(history::HistoryStore* store);
  // Only what `settings` keep is kept, and only for as long (nullptr:
  // everything, for ever); the settings outlive the client or are unset first.
  void keepHistoryAs(const history::HistorySettings* settings);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace yarnek
