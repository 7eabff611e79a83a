#pragma once
// Login and connection: the nickname logged in with, the one send operation,
// the login window's status text, the socket's events and the program's start
// and end. The other subsystems reach the connection only through this.

#include "protocol/dispatcher.h"
#include "ui/socket.h"
#include "ui/toolkit.h"

#include <QString>

#include <memory>

namespace yarnek {

// Told when an established connection is lost (closed by the server or failed).
class ConnectionListener {
 public:
  virtual ~ConnectionListener() = default;
  virtual void connectionLost() = 0;
};

class Session : public PacketSender {
 public:
  // `receiver` gets every arrived packet's branches except the Probe, which
  // the session answers itself.
  Session(ui::Toolkit& toolkit, ui::Socket& socket, QString defaultServer, PacketReceiver& receiver);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Program start: fills the login window from the remembered login, shows it.
  void start();

  // The nickname taken from the login window at the last Login click.
  const QString& MyNick() const;

  // Sends the packet if the socket is connected, then lets pending events run
  // (so packets may be dispatched before it returns). Dropped otherwise.
  bool SendToServer(const QString& packet) override;

  // Panel 1 of the login window's status bar.
  void SetStatus(const QString& text);

  void setConnectionListener(ConnectionListener* listener);

  // The login window's events (the toolkit delivers them here).
  ui::LoginWindowEvents& loginWindowEvents();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace yarnek
