#include "load_clients.h"

#include "process_stats.h"
#include "protocol/packet_catalogue.h"
#include "protocol/packets.h"
#include "protocol/windows1252.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>

namespace yarnek::bench {
namespace {

constexpr std::size_t kReadBufferSize = 256 * 1024;
constexpr int kMaxEvents = 4096;

std::string bytesOf(QStringView text) {
  const QByteArray bytes = encodeWindows1252(text);
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The kinds a client receives, keyed by their bytes on the wire.
struct KnownKind {
  // Fields 2 and 4 of the packet run together, as findKind() compares them.
  std::string key;
  PacketKind kind;
  int separators;
};

const std::vector<KnownKind>& knownKinds() {
  static const std::vector<KnownKind> kinds = [] {
    std::vector<KnownKind> out;
    for (const PacketLayout& layout : kClientReceives) {
      out.push_back({bytesOf(layout.key), layout.kind, layout.separatorsWhenWhole});
    }
    return out;
  }();
  return kinds;
}

// Equal total size plus matching prefix and suffix amounts to comparing with the joined fields,
// without building a string for each packet: "AB" and "C" match only the key "ABC".
const KnownKind* findKind(std::string_view field2, std::string_view field4) {
  for (const KnownKind& known : knownKinds()) {
    if (known.key.size() == field2.size() + field4.size() && known.key.starts_with(field2) &&
        known.key.ends_with(field4)) {
      return &known;
    }
  }
  return nullptr;
}

const std::string& header() {
  static const std::string bytes = bytesOf(PacketHeader);
  return bytes;
}

const std::string& separator() {
  static const std::string bytes = bytesOf(FieldSeparator);
  return bytes;
}

const char* find(const char* data, std::size_t size, const std::string& what) {
  return static_cast<const char*>(memmem(data, size, what.data(), what.size()));
}

}  // namespace

LoadClients::LoadClients(const std::string& address, int port, SSL_CTX* tls)
    : epoll_(epoll_create1(EPOLL_CLOEXEC)),
      address_(address),
      port_(port),
      tls_(tls),
      readBuffer_(kReadBufferSize),
      probeReplyBytes_(bytesOf(MakeProbeReply())) {}

LoadClients::~LoadClients() {
  for (LoadClient& client : clients_) {
    SSL_free(client.ssl);
    if (client.fd >= 0) ::close(client.fd);
  }
  if (epoll_ >= 0) ::close(epoll_);
}

// Returns how many connects were started, not how many succeeded; that is known only once
// runUntil() has handled their events.
int LoadClients::connect(int count) {
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(std::uint16_t(port_));
  inet_pton(AF_INET, address_.c_str(), &server.sin_addr);
  int started = 0;
  for (int i = 0; i < count; ++i) {
    const int index = int(clients_.size());
    clients_.emplace_back();
    LoadClient& client = clients_.back();
    client.state = LoadClient::State::Connecting;
    // Counted before anything can fail, because closeClient() takes both counts back.
    ++connecting_;
    ++awaitingLogin_;
    client.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (client.fd < 0) {
      closeClient(index, false, errno);
      continue;
    }
    // The server's cost per packet is what is measured, not Nagle's waits.
    const int one = 1;
    setsockopt(client.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Only queued here; onConnected() sends it.
    client.out = bytesOf(MakeLoginPacket(QString::fromStdString(nickname(index))));
    const int result = ::connect(client.fd, reinterpret_cast<const sockaddr*>(&server), sizeof server);
    if (result != 0 && errno != EINPROGRESS) {
      closeClient(index, false, errno);
      continue;
    }
    epoll_event event{};
    event.events = EPOLLOUT;
    // The index, unlike a pointer, stays right when clients_ grows; closed clients keep their slot
    // for the same reason.
    event.data.u32 = std::uint32_t(index);
    epoll_ctl(epoll_, EPOLL_CTL_ADD, client.fd, &event);
    ++started;
  }
  return started;
}

void LoadClients::send(int index, std::string_view bytes) {
  LoadClient& client = clients_[std::size_t(index)];
  if (client.state == LoadClient::State::Closed) return;
  const bool wasEmpty = client.out.empty();
  client.out.append(bytes);
  if (client.state == LoadClient::State::Connected && !client.handshaking && wasEmpty) flush(index);
}

bool LoadClients::runUntil(const std::function<bool()>& done, Clock::time_point deadline,
                           std::chrono::milliseconds wait, const std::function<void()>& eachTurn) {
  std::array<epoll_event, kMaxEvents> events;
  while (!done()) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    const int ready = epoll_wait(epoll_, events.data(), kMaxEvents, int(std::min(left, wait).count()));
    for (int i = 0; i < ready; ++i) {
      const int index = int(events[std::size_t(i)].data.u32);
      const std::uint32_t what = events[std::size_t(i)].events;
      LoadClient& client = clients_[std::size_t(index)];
      if (client.state == LoadClient::State::Connecting) {
        onConnected(index);
        continue;
      }
      if (client.state != LoadClient::State::Connected) continue;
      if (client.handshaking) {
        continueHandshake(index);
        continue;
      }
      if (what & EPOLLOUT) onWritable(index);
      if (client.state == LoadClient::State::Connected && (what & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
        onReadable(index);
      }
    }
    if (eachTurn) eachTurn();
  }
  return true;
}

void LoadClients::runFor(std::chrono::milliseconds duration, const std::function<void()>& eachTurn) {
  runUntil([] { return false; }, Clock::now() + duration, std::chrono::milliseconds(50), eachTurn);
}

// Returns the errno seen most often, among failed connects or among connections the server closed,
// and 0 if there are none. The map is ordered and a later count must be greater to win, so a tie
// goes to the lowest number.
int LoadClients::commonError(bool ofConnects) const {
  std::map<int, int> counts;
  for (const LoadClient& client : clients_) {
    const bool failedConnect = client.state == LoadClient::State::Closed && !client.closedByServer && client.error != 0;
    if (ofConnects ? failedConnect : client.closedByServer) ++counts[client.error];
  }
  int best = 0, bestCount = 0;
  for (const auto& [error, count] : counts) {
    if (count > bestCount) best = error, bestCount = count;
  }
  return best;
}

void LoadClients::onConnected(int index) {
  LoadClient& client = clients_[std::size_t(index)];
  int error = 0;
  socklen_t length = sizeof error;
  getsockopt(client.fd, SOL_SOCKET, SO_ERROR, &error, &length);
  if (error != 0) {
    closeClient(index, false, error);
    return;
  }
  client.state = LoadClient::State::Connected;
  --connecting_;
  ++connected_;
  if (tls_ != nullptr) {
    client.ssl = SSL_new(tls_);
    SSL_set_fd(client.ssl, client.fd);
    SSL_set_connect_state(client.ssl);
    client.handshaking = true;
    continueHandshake(index);
    return;
  }
  watch(index, false);
  flush(index);  // the Login
}

void LoadClients::continueHandshake(int index) {
  LoadClient& client = clients_[std::size_t(index)];
  ERR_clear_error();
  const int result = SSL_do_handshake(client.ssl);
  if (result == 1) {
    client.handshaking = false;
    watch(index, false);
    flush(index);  // the Login
    return;
  }
  switch (SSL_get_error(client.ssl, result)) {
    case SSL_ERROR_WANT_READ:
      watch(index, false);
      return;
    case SSL_ERROR_WANT_WRITE:
      watch(index, true);
      return;
    default:
      ERR_clear_error();
      ++handshakeFailures_;
      closeClient(index, true, errno);
  }
}

ssize_t LoadClients::writeSome(LoadClient& client, const char* data, std::size_t size) {
  if (client.ssl == nullptr) return ::send(client.fd, data, size, MSG_NOSIGNAL);
  ERR_clear_error();
  const int written = SSL_write(client.ssl, data, int(std::min<std::size_t>(size, 1 << 30)));
  if (written > 0) return written;
  const int error = SSL_get_error(client.ssl, written);
  ERR_clear_error();
  errno = error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ ? EAGAIN : EPIPE;
  return -1;
}

void LoadClients::onWritable(int index) { flush(index); }

void LoadClients::onReadable(int index) {
  LoadClient& client = clients_[std::size_t(index)];
  if (client.ssl != nullptr) {
    // Every record there is, so nothing waits inside OpenSSL that epoll cannot see.
    while (client.state == LoadClient::State::Connected) {
      ERR_clear_error();
      const int got = SSL_read(client.ssl, readBuffer_.data(), int(readBuffer_.size()));
      if (got > 0) {
        take(index, readBuffer_.data(), std::size_t(got));
        continue;
      }
      const int error = SSL_get_error(client.ssl, got);
      ERR_clear_error();
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return;
      closeClient(index, true, error == SSL_ERROR_ZERO_RETURN ? 0 : errno);
    }
    return;
  }
  const ssize_t got = ::read(client.fd, readBuffer_.data(), readBuffer_.size());
  if (got > 0) {
    take(index, readBuffer_.data(), std::size_t(got));
  } else if (got == 0) {
    closeClient(index, true);
  } else if (errno != EAGAIN && errno != EINTR) {
    closeClient(index, true, errno);
  }
}

void LoadClients::closeClient(int index, bool byServer, int error) {
  LoadClient& client = clients_[std::size_t(index)];
  if (client.state == LoadClient::State::Closed) return;
  if (client.state == LoadClient::State::Connecting) {
    --connecting_;
    ++connectFailures_;
    client.error = error;
  } else {
    --connected_;
    if (byServer) {
      client.closedByServer = true;
      client.error = error;
      ++closedByServer_;
    }
  }
  if (!client.loggedIn) --awaitingLogin_;
  SSL_free(client.ssl);
  client.ssl = nullptr;
  if (client.fd >= 0) ::close(client.fd);
  client.fd = -1;
  client.state = LoadClient::State::Closed;
  client.out.clear();
  client.carry.clear();
}

void LoadClients::flush(int index) {
  LoadClient& client = clients_[std::size_t(index)];
  std::size_t written = 0;
  while (written < client.out.size()) {
    const ssize_t n = writeSome(client, client.out.data() + written, client.out.size() - written);
    if (n > 0) {
      written += std::size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      break;
    } else {
      closeClient(index, true, errno);
      return;
    }
  }
  client.out.erase(0, written);
  if (client.out.empty() == client.watchingWrite) watch(index, !client.out.empty());
}

void LoadClients::watch(int index, bool writable) {
  clients_[std::size_t(index)].watchingWrite = writable;
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP | (writable ? EPOLLOUT : 0u);
  event.data.u32 = std::uint32_t(index);
  epoll_ctl(epoll_, EPOLL_CTL_MOD, clients_[std::size_t(index)].fd, &event);
}

// With no carry the packets are scanned straight in the read buffer, and only an unfinished tail
// is copied.
void LoadClients::take(int index, const char* data, std::size_t size) {
  LoadClient& client = clients_[std::size_t(index)];
  if (client.carry.empty()) {
    const std::size_t used = scan(index, data, size);
    // scan() may have closed the client; its carry stays empty then.
    if (used < size && client.state == LoadClient::State::Connected) client.carry.assign(data + used, size - used);
    return;
  }
  client.carry.append(data, size);
  // scan() reads the carry in place, so it is moved out first.
  std::string held = std::move(client.carry);
  // A moved-from string has an unspecified value, so it is emptied explicitly.
  client.carry.clear();
  const std::size_t used = scan(index, held.data(), held.size());
  if (client.state == LoadClient::State::Connected) client.carry.assign(held, used, std::string::npos);
}

// Handles each whole packet and returns how many bytes are used up; the caller keeps the rest and
// passes it again with the next read in front of the new bytes.
std::size_t LoadClients::scan(int index, const char* data, std::size_t size) {
  const std::string& head = header();
  const std::string& sep = separator();
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t rest = size - pos;
    if (rest < head.size() || std::memcmp(data + pos, head.data(), head.size()) != 0) {
      if (rest < head.size() && std::memcmp(data + pos, head.data(), rest) == 0) return pos;  // header cut short
      // Not a packet start: the server sent something this reader does not
      // expect; go on at the next header, keeping what may begin one.
      const char* next = find(data + pos + 1, rest - 1, head);
      // Keeps one byte less than a header, the longest beginning that could still be completed. If
      // the header had 4 bytes, 100 unmatched bytes from pos 0 would return 97. At least pos + 1
      // is used, since no header starts at pos.
      if (!next) return std::max(pos + 1, size - std::min(size, head.size() - 1));
      pos = std::size_t(next - data);
      continue;
    }
    // Separator positions, relative to pos; field k lies between separators k-1 and k.
    std::array<std::size_t, 12> seps{};
    int count = 0;
    std::size_t at = 0;
    const KnownKind* kind = nullptr;
    std::size_t length = 0;
    while (length == 0) {
      const char* found = find(data + pos + at, rest - at, sep);
      if (!found) return pos;  // not whole yet
      const std::size_t s = std::size_t(found - (data + pos));
      // Separators past the array's twelve are still counted, as the packet's end depends on the
      // count.
      if (count < int(seps.size())) seps[std::size_t(count)] = s;
      ++count;
      at = s + sep.size();
      // Five separators close fields 1 to 4, so both parts of the key are now whole.
      if (count == 5) {
        const auto field = [&](int k) {
          const std::size_t start = seps[std::size_t(k - 1)] + sep.size();
          return std::string_view(data + pos + start, seps[std::size_t(k)] - start);
        };
        kind = findKind(field(2), field(4));
        if (!kind) {
          // An unknown kind ends where the next packet begins.
          const char* next = find(data + pos + at, rest - at, head);
          if (!next) return pos;
          length = std::size_t(next - (data + pos));
          break;
        }
      }
      // Also reached in the turn that found the kind, so a packet with exactly five separators
      // ends here.
      if (kind && count == kind->separators) {
        length = at;
        const char* text = nullptr;
        std::size_t textSize = 0;
        if (kind->kind == PacketKind::RoomMessage) {
          const std::size_t start = seps[RoomMessageField::Text - 1] + sep.size();
          text = data + pos + start;
          textSize = seps[RoomMessageField::Text] - start;
        }
        handle(index, int(kind->kind), text, textSize);
        // Answering a probe may have closed the client; claiming all bytes as used ends the scan
        // with nothing to keep.
        if (clients_[std::size_t(index)].state != LoadClient::State::Connected) return size;
      }
    }
    pos += length;
  }
  return pos;
}

void LoadClients::handle(int index, int kind, const char* text, std::size_t textSize) {
  LoadClient& client = clients_[std::size_t(index)];
  switch (PacketKind(kind)) {
    case PacketKind::Probe:
      ++client.probes;
      ++probesAnswered_;
      send(index, probeReplyBytes_);
      break;
    case PacketKind::RoomList:
      // Only the first room list counts as the login; later ones change nothing.
      if (!client.loggedIn) {
        client.loggedIn = true;
        ++loggedIn_;
        --awaitingLogin_;
        lastLogin_ = Clock::now();
      }
      break;
    case PacketKind::UserList:
      if (!client.joined) {
        client.joined = true;
        ++joined_;
      }
      break;
    case PacketKind::RoomMessage: {
      ++client.messages;
      ++messages_;
      lastMessage_ = Clock::now();
      if (recording_ && textSize > 0) {
        std::int64_t sentAt = 0;
        // The leading digits are the sending time in nanoseconds, which must come from the same
        // monotonic clock: "1500 hi" read at 4000 records 2500. Text without leading digits leaves
        // 0 and is not recorded.
        for (std::size_t i = 0; i < textSize && text[i] >= '0' && text[i] <= '9'; ++i) {
          sentAt = sentAt * 10 + (text[i] - '0');
        }
        if (sentAt > 0) latencies_.push_back(monotonicNanoseconds() - sentAt);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace yarnek::bench
