#pragma once
// Many chat clients on raw non-blocking sockets and one epoll loop, cheap
// enough that ten thousand of them cost the benchmark little next to the
// server it measures. A client connects, logs in with the nickname "u" and
// its index, answers every probe as the real client does, and counts what
// arrives. Packets are split at the header and known by their key; a kind's
// separator count says when one is whole, so nothing waits for the next
// packet to learn where the last one ended.
//
// Given a TLS client context, every client speaks TLS: it connects, does its
// handshake (one event at a time, as the server does its own), then logs in.

#include <openssl/types.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace yarnek::bench {

struct LoadClient {
  enum class State : std::uint8_t { Unused, Connecting, Connected, Closed };

  int fd = -1;
  State state = State::Unused;
  bool closedByServer = false;  // the server ended the connection, not the benchmark
  bool loggedIn = false;        // its first RoomList came
  bool joined = false;          // the UserList of a room came
  bool watchingWrite = true;    // epoll waits for room to write (a connect's end, unsent bytes)
  bool handshaking = false;     // TLS: its handshake is not done yet
  SSL* ssl = nullptr;           // TLS only
  int error = 0;                // errno of a failed connect, or of the server's close (0: an orderly end)
  std::int64_t probes = 0;      // Probes answered
  std::int64_t messages = 0;    // RoomMessages received
  std::string carry;            // the start of a packet that is not whole yet
  std::string out;              // bytes the socket did not take yet
};

class LoadClients {
 public:
  using Clock = std::chrono::steady_clock;

  // `tls` is not owned and outlives the clients; none for plain text.
  LoadClients(const std::string& address, int port, SSL_CTX* tls = nullptr);
  ~LoadClients();  // closes every socket still open
  LoadClients(const LoadClients&) = delete;
  LoadClients& operator=(const LoadClients&) = delete;

  // Starts `count` more non-blocking connects, none awaited; each client
  // sends its Login once connected. Returns how many were started.
  int connect(int count);

  static std::string nickname(int index) { return "u" + std::to_string(index); }
  void send(int index, std::string_view bytes);
  std::size_t unsent(int index) const { return clients_[std::size_t(index)].out.size(); }

  // Runs the loop until `done` holds or `deadline` passes; `eachTurn` runs
  // after every wait of at most `wait`. Returns whether `done` held.
  bool runUntil(const std::function<bool()>& done, Clock::time_point deadline,
                std::chrono::milliseconds wait = std::chrono::milliseconds(50),
                const std::function<void()>& eachTurn = {});
  // Runs the loop for `duration`, whatever happens.
  void runFor(std::chrono::milliseconds duration, const std::function<void()>& eachTurn = {});

  const std::vector<LoadClient>& clients() const { return clients_; }
  int size() const { return int(clients_.size()); }

  // Room messages carry their send time (CLOCK_MONOTONIC, ns) as the first
  // word of their text; while recording, each arrival's latency is kept.
  void recordLatencies(bool on) { recording_ = on; }
  std::vector<std::int64_t>& latencies() { return latencies_; }

  int connecting() const { return connecting_; }
  int connected() const { return connected_; }
  int loggedIn() const { return loggedIn_; }
  int joined() const { return joined_; }
  int closedByServer() const { return closedByServer_; }
  int connectFailures() const { return connectFailures_; }
  int handshakeFailures() const { return handshakeFailures_; }
  // Started and neither logged in nor closed yet.
  int awaitingLogin() const { return awaitingLogin_; }
  std::int64_t probesAnswered() const { return probesAnswered_; }
  std::int64_t messages() const { return messages_; }
  // When the last client got its first RoomList, and the last room message arrived.
  Clock::time_point lastLogin() const { return lastLogin_; }
  Clock::time_point lastMessage() const { return lastMessage_; }
  // The most common errno among failed connects, or among the connections
  // the server ended (0 there: an orderly end, or none ended).
  int commonError(bool ofConnects) const;

 private:
  void onWritable(int index);
  void onReadable(int index);
  void onConnected(int index);
  void closeClient(int index, bool byServer, int error = 0);
  void flush(int index);
  void continueHandshake(int index);
  ssize_t writeSome(LoadClient& client, const char* data, std::size_t size);
  void watch(int index, bool writable);
  void take(int index, const char* data, std::size_t size);
  std::size_t scan(int index, const char* data, std::size_t size);
  void handle(int index, int kind, const char* text, std::size_t textSize);

  int epoll_ = -1;
  std::string address_;
  int port_ = 0;
  SSL_CTX* tls_ = nullptr;
  std::vector<LoadClient> clients_;
  std::vector<char> readBuffer_;
  std::string probeReplyBytes_;
  bool recording_ = false;
  std::vector<std::int64_t> latencies_;

  int connecting_ = 0, connected_ = 0, loggedIn_ = 0, joined_ = 0;
  int closedByServer_ = 0, connectFailures_ = 0, awaitingLogin_ = 0, handshakeFailures_ = 0;
  std::int64_t probesAnswered_ = 0, messages_ = 0;
  Clock::time_point lastLogin_{}, lastMessage_{};
};

}  // namespace yarnek::bench
