#pragma once
// Login and connection: the nickname logged in with, the one send operation,
// the login window's status text, the socket's events and the program's start
// and end. The other subsystems reach the connection only through this.

#include "protocol/dispatcher.h"
#include "ui/socket.h"
#include "ui/toolkit.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace yarnek {

// Where a sent packet ends in its connection's byte stream: enough to ask,
// once the connection is lost, whether the server's machine got all of it.
struct StreamMark {
  quint64 connection = 0;
  qint64 end = 0;
};

// Told what becomes of the connection.
class ConnectionListener {
 public:
  virtual ~ConnectionListener() = default;
  // An established connection ended without the client closing it (the
  // server closed it, or it failed); `wasLoggedIn`: the server had answered
  // its Login with a room list.
  virtual void connectionLost(bool wasLoggedIn) = 0;
  // A connect that never got through.
  virtual void connectFailed() = 0;
  // A connect got through; the Login goes out right after, and what the
  // server answers may arrive while it does.
  virtual void connected() = 0;
  // The user clicked Login: a new connection of the user's own begins.
  virtual void loginClicked() = 0;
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
  // The server field's text the last connect went to, as typed.
  const QString& server() const;

  // Sends the packet if the socket is connected, then lets pending events run
  // (so packets may be dispatched before it returns). Dropped otherwise.
  bool SendToServer(const QString& packet) override;
  // The same send; the mark tells where the packet ends on the connection,
  // nothing when it was dropped.
  std::optional<StreamMark> sendMarked(const QString& packet);
  // The packet up to `mark` is known not to have arrived: its connection was
  // lost before the server's machine acknowledged all of it, or before the
  // server answered the connection's Login (then it dropped what followed).
  bool isUndelivered(const StreamMark& mark) const;
  // The packet up to `mark` went out on the connection that is still up,
  // and the server's machine has not acknowledged all of it yet.
  bool awaitsAcknowledgement(const StreamMark& mark) const;

  // The server answered the Login with its room list: this connection is logged in.
  void loginAnswered();
  // Connects again, without the login pause, to the server of the last
  // Login, and logs in with the same nickname once connected.
  void reconnect();
  // Gives up on the connection or the connect under way, which the client
  // made itself: it is closed, nothing more of it is raised, and what was
  // sent on it counts as for a connection lost (isUndelivered).
  void abandonConnection();
  // The number of the connection that is up now, nothing while none is.
  std::optional<quint64> liveConnection() const;
  // When the server was last heard from on the current (or the last)
  // connection: its last arrival, or the connect while nothing has arrived.
  // A connection that goes silent is noticed as lost only once the kernel
  // gives up on it, seconds later, and the time away counts from here.
  std::chrono::steady_clock::time_point lastHeardFrom() const;

  // The user came to the login window: a certificate question or a refusal
  // that arose during a reconnection, held back until then, is put now.
  void loginWindowActivated();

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
