#pragma once
// The whole client behind the windows: owns the subsystems' logic, connects
// them to the toolkit's windows and the socket, and routes every arrived packet.

#include "ui/socket.h"
#include "ui/toolkit.h"

#include <QString>

#include <memory>

namespace yarnek {

struct ClientSettings {
  QString defaultServer;  // what "Connect to Yarnek" places in the server field
};

class ChatClient {
 public:
  ChatClient(ui::Toolkit& toolkit, ui::Socket& socket, ClientSettings settings);
  ~ChatClient();
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  // Program start: fills the login window from the remembered login and shows it.
  void start();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace yarnek
