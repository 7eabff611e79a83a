#include "login/session.h"

#include "login/certificate_words.h"
#include "login/known_servers.h"
#include "login/login_file.h"
#include "login/server_address.h"
#include "protocol/packet_framer.h"
#include "protocol/packets.h"
#include "protocol/windows1252.h"

#include <QDateTime>

#include <chrono>
#include <optional>
#include <utility>

namespace yarnek {
namespace {

using namespace std::chrono_literals;

constexpr auto kLoginPause = 1s;
const QString kServerPort = QStringLiteral("5106");

}  // namespace

// Handlers may be entered while another waits inside a send or the login
// pause, and the session may even be destroyed meanwhile: every handler that
// lets events run checks `alive` afterwards before it touches the session.
struct Session::State final : ui::SocketEvents, ui::LoginWindowEvents {
  State(Session& owner, ui::Toolkit& toolkit, ui::Socket& socket, QString defaultServer, PacketReceiver& receiver)
      : owner(owner), toolkit(toolkit), socket(socket), defaultServer(std::move(defaultServer)), receiver(receiver) {
    std::weak_ptr<const bool> guard = alive;
    framer = std::make_shared<PacketFramer>([this, guard](QStringView packet) {
      if (!guard.expired()) HandlePacket(packet, this->owner, this->receiver);
    });
    waitTimer = toolkit.createTimer(framer->settings().quietTime, [this] { waitElapsed(); });
  }

  // --- login window
  void loginClicked() override {
    const QString nick = windows1252RoundTrip(toolkit.loginWindow().txtNick().text());
    if (containsFieldSeparator(nick)) {
      owner.SetStatus(QStringLiteral("Nickname may not contain \u00A5\u20AC"));
      return;
    }
    myNick = nick;
    showLock(std::nullopt);  // the user's own Login is a new session, secure only once it says so
    if (listener) listener->loginClicked();
    owner.SetStatus(QStringLiteral("Connecting"));
    const std::weak_ptr<const bool> guard = alive;
    toolkit.runEventsFor(kLoginPause);
    if (guard.expired() || ended) return;
    automatic = false;
    refusalTold = false;
    connectToServer(toolkit.loginWindow().txtServer().text());
  }

  void cykClicked() override { toolkit.loginWindow().txtServer().setText(defaultServer); }

  void unloadRequested() override {
    SaveLogin(toolkit);
    ended = true;
    toolkit.endProgram();
  }

  // --- socket
  void connected() override {
    established = true;
    heardFrom = toolkit.monotonicNow();
    if (certificate) showLock(secureSessionDescription(*certificate));
    const std::weak_ptr<const bool> guard = alive;
    if (listener) listener->connected();
    if (guard.expired() || !established) return;
    owner.SendToServer(MakeLoginPacket(myNick));
    // Events ran inside the send: the connection may have failed or a new
    // Login may be under way, and "Connected" would then be untrue.
    if (guard.expired() || socket.state() != ui::Socket::StateConnected) return;
    owner.SetStatus(QStringLiteral("Connected"));
  }

  void dataArrived() override {
    const QString text = socket.getData();
    if (text.isEmpty()) return;
    heardFrom = toolkit.monotonicNow();
    const std::shared_ptr<PacketFramer> keep = framer;  // handlers may run events that end the session
    const std::weak_ptr<const bool> guard = alive;
    keep->feed(text, toolkit.monotonicNow());
    if (guard.expired()) return;
    armWaitTimer();
  }

  void errorOccurred(int, const QString&) override {
    awaitingTrust = false;
    heldCertificate.reset();
    // A server tires of a held connection (its login timeout) while the user
    // still compares the fingerprint: what becomes of the attempt is the
    // answer's to say.
    if (asking && !established) {
      endedWhileAsking = true;
      return;
    }
    const bool wasEstablished = std::exchange(established, false);
    if (wasEstablished) noteLoss();
    owner.SetStatus(QStringLiteral("Connection Error"));
    if (!listener) return;
    if (wasEstablished) listener->connectionLost(std::exchange(loggedIn, false));
    else listener->connectFailed();
  }

  // Nothing goes out before this is settled: the socket holds the connection
  // (state() is not 7, so every send is dropped) until it is trusted.
  void certificateArrived(const ui::ServerCertificate& shown) override {
    awaitingTrust = true;
    const KnownServers known = knownServers();
    const QString name = knownServerName(shown.host);
    const std::optional<KnownServer> entry = known.find(name);
    switch (judgeCertificate(shown, entry)) {
      case CertificateVerdict::Trusted:
        // Once the server has spoken TLS, nobody on the path can talk the
        // client back to plain text with it.
        if (!entry && !knownServers().remember({name, {}}))
          qWarning("yarnek: could not note that %s speaks TLS", qUtf8Printable(name));
        trust(shown);
        return;
      case CertificateVerdict::Refused:
        refuseConnect(changedKeyMessage(name));
        return;
      case CertificateVerdict::Ask:
        if (userAway()) {
          heldCertificate = shown;
          bringLoginWindowUp();
          return;
        }
        ask(shown);
        return;
    }
  }

  void loginWindowActivated() {
    const std::weak_ptr<const bool> guard = alive;
    if (std::optional<QString> message = std::exchange(heldMessage, std::nullopt)) {
      toolkit.messageBox(*message);
      if (guard.expired()) return;
    }
    if (std::optional<ui::ServerCertificate> shown = std::exchange(heldCertificate, std::nullopt)) {
      if (awaitingTrust) ask(*shown);
    }
  }

  // --- helpers
  KnownServers knownServers() const { return KnownServers(KnownServers::filePath(toolkit.userDataFolder())); }

  // A question of the client's own (during a reconnection) never comes up
  // over what the user is typing: it waits until they come to the login window.
  bool userAway() { return automatic && !toolkit.loginWindow().isActive(); }

  void bringLoginWindowUp() {
    if (!toolkit.loginWindow().isVisible()) toolkit.loginWindow().showWithoutActivating();
  }

  void ask(const ui::ServerCertificate& shown) {
    const quint64 asked = connection;
    const std::weak_ptr<const bool> guard = alive;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(toolkit.wallClockNow().time_since_epoch());
    asking = true;
    endedWhileAsking = false;
    const bool trusted = toolkit.confirmCertificate(
        certificateQuestion(shown, QDateTime::fromMSecsSinceEpoch(now.count(), Qt::UTC)));
    if (guard.expired()) return;
    asking = false;
    // The answer is about this key, whatever became of the connection meanwhile.
    if (trusted && !knownServers().remember({knownServerName(shown.host), shown.publicKeyDigest}))
      qWarning("yarnek: could not keep the key trusted for %s", qUtf8Printable(shown.host));
    if (connection != asked) return;  // a new Login began meanwhile
    if (std::exchange(endedWhileAsking, false)) {
      // The same attempt again, which the key now pinned lets through.
      if (trusted) {
        connectToServer(server);
        return;
      }
    } else if (trusted) {
      trust(shown);
      return;
    }
    awaitingTrust = false;
    socket.close();
    owner.SetStatus(QStringLiteral("Connection Error"));
    if (listener) listener->connectFailed();
  }

  void trust(const ui::ServerCertificate& shown) {
    awaitingTrust = false;
    certificate = shown;
    socket.trustCertificate();
  }

  // The connect ends here, before anything was sent, and the user is told why.
  void refuseConnect(const QString& message) {
    awaitingTrust = false;
    socket.close();
    owner.SetStatus(QStringLiteral("Connection Error"));
    const std::weak_ptr<const bool> guard = alive;
    if (listener) listener->connectFailed();
    if (guard.expired()) return;
    // The client comes back on its schedule, refused each time alike: the
    // user is told once, not at every attempt.
    if (automatic && std::exchange(refusalTold, true)) return;
    if (userAway()) {
      heldMessage = message;
      bringLoginWindowUp();
      return;
    }
    toolkit.messageBox(message);
  }

  void showLock(const std::optional<QString>& description) {
    if (!lockShown && !description) return;
    lockShown = description.has_value();
    toolkit.showSecureSession(description);
  }

  // How far the server got with the connection that ends now; a server that
  // never answered the Login dropped what came after it.
  void noteLoss() { lost = {connection, loggedIn ? socket.bytesSent() - socket.unacknowledgedBytes() : 0}; }

  void connectToServer(const QString& address) {
    socket.close();
    established = false;
    loggedIn = false;
    ++connection;
    server = address;
    awaitingTrust = false;
    endedWhileAsking = false;
    heldCertificate.reset();
    certificate.reset();
    framer->reset();  // a new connection is a new stream
    armWaitTimer();
    const ServerAddress target = readServerAddress(address);
    if (target.secure) {
      socket.connectSecurely(target.host, kServerPort);
      return;
    }
    if (knownServers().find(knownServerName(address))) {
      refuseConnect(plainRefusedMessage(knownServerName(address)));
      return;
    }
    socket.connectToServer(address, kServerPort);
  }

  // The framer says when what it holds has waited long enough; the timer only
  // wakes it then, and may fire early or inside a handler without harm.
  void waitElapsed() {
    const std::shared_ptr<PacketFramer> keep = framer;
    const std::weak_ptr<const bool> guard = alive;
    keep->expire(toolkit.monotonicNow());
    if (guard.expired()) return;
    armWaitTimer();
  }

  void armWaitTimer() {
    const std::optional<std::chrono::milliseconds> left = framer->timeToDeadline(toolkit.monotonicNow());
    if (!left) {
      if (waitTimer->isEnabled()) waitTimer->setEnabled(false);
      return;
    }
    waitTimer->setInterval(*left);
    if (!waitTimer->isEnabled()) waitTimer->setEnabled(true);
  }

  Session& owner;
  ui::Toolkit& toolkit;
  ui::Socket& socket;
  const QString defaultServer;
  PacketReceiver& receiver;
  const std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
  std::shared_ptr<PacketFramer> framer;
  std::unique_ptr<ui::Timer> waitTimer;  // wakes the framer at its deadline
  ConnectionListener* listener = nullptr;
  QString myNick;
  QString server;          // where the last connect went
  quint64 connection = 0;  // counts connects
  // The last connection that was lost, and how far into it the server's
  // machine had acknowledged.
  StreamMark lost;
  std::chrono::steady_clock::time_point heardFrom{};
  bool established = false;
  bool loggedIn = false;
  bool ended = false;
  // TLS: the certificate of the connection being made or up, once trusted;
  // one that waits for the user to come back; a refusal's reason that does.
  std::optional<ui::ServerCertificate> certificate;
  std::optional<ui::ServerCertificate> heldCertificate;
  std::optional<QString> heldMessage;
  bool awaitingTrust = false;  // the socket holds a connection whose certificate is not settled
  bool automatic = false;      // the connect under way is the client's own (a reconnection), not a Login
  bool lockShown = false;
  bool refusalTold = false;  // since the user's last Login
  bool asking = false;            // the certificate dialog is open
  bool endedWhileAsking = false;  // and the connection it asks about ended meanwhile
};

Session::Session(ui::Toolkit& toolkit, ui::Socket& socket, QString defaultServer, PacketReceiver& receiver)
    : state_(std::make_unique<State>(*this, toolkit, socket, std::move(defaultServer), receiver)) {
  socket.setEvents(state_.get());
}

Session::~Session() { state_->socket.setEvents(nullptr); }

void Session::start() {
  LoadLogin(state_->toolkit);
  state_->toolkit.loginWindow().show();
}

const QString& Session::MyNick() const { return state_->myNick; }

const QString& Session::server() const { return state_->server; }

bool Session::SendToServer(const QString& packet) { return sendMarked(packet).has_value(); }

std::optional<StreamMark> Session::sendMarked(const QString& packet) {
  ui::Socket& socket = state_->socket;
  if (socket.state() != ui::Socket::StateConnected) return std::nullopt;
  socket.sendData(packet);
  const StreamMark mark{state_->connection, socket.bytesSent()};
  // Pending events run here, the dispatcher included; the session may even
  // be gone afterwards, so nothing of it is touched.
  ui::Toolkit& toolkit = state_->toolkit;
  toolkit.processEvents();
  return mark;
}

bool Session::isUndelivered(const StreamMark& mark) const {
  return mark.connection == state_->lost.connection && mark.end > state_->lost.end;
}

bool Session::awaitsAcknowledgement(const StreamMark& mark) const {
  const ui::Socket& socket = state_->socket;
  return mark.connection == state_->connection && state_->established &&
         mark.end > socket.bytesSent() - socket.unacknowledgedBytes();
}

void Session::loginAnswered() { state_->loggedIn = state_->established; }

void Session::reconnect() {
  SetStatus(QStringLiteral("Connecting"));
  state_->automatic = true;
  state_->connectToServer(state_->server);
}

void Session::abandonConnection() {
  State& state = *state_;
  if (std::exchange(state.established, false)) state.noteLoss();  // read before the close forgets the counts
  state.loggedIn = false;
  state.awaitingTrust = false;
  state.heldCertificate.reset();
  state.socket.close();
  state.framer->reset();  // nothing half-read of it is handed on later
  state.armWaitTimer();
}

std::optional<quint64> Session::liveConnection() const {
  if (!state_->established || state_->socket.state() != ui::Socket::StateConnected) return std::nullopt;
  return state_->connection;
}

void Session::loginWindowActivated() { state_->loginWindowActivated(); }

std::chrono::steady_clock::time_point Session::lastHeardFrom() const { return state_->heardFrom; }

void Session::SetStatus(const QString& text) { state_->toolkit.loginWindow().stat().announcePanelText(1, text); }

void Session::setConnectionListener(ConnectionListener* listener) { state_->listener = listener; }

ui::LoginWindowEvents& Session::loginWindowEvents() { return *state_; }

}  // namespace yarnek
