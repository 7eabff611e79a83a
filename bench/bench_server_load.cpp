// yarnek-server under load: the server runs as a child process on a loopback
// address of its own, a fresh one for every phase and run, and the clients
// are raw sockets on one epoll loop here (load_clients.h).
//
//   bench_server_load [--server PATH] [--phases logins,idle,tls-logins,tls-idle,fanout,burst] [--runs 1]
//                     [--logins 5000] [--clients-large 10000] [--seconds 20]
//                     [--probe-interval 5] [--fanout-messages 2000] [--fanout-rate 0]
//                     [--burst-bytes 4194304] [--address 127.0.0.9] [--port 7300]
//                     [--tls-groups LIST]
//
// Phases:
//  logins  N clients connect at once (every connect started before any is
//          awaited) and log in; the time to the last RoomList, and the
//          kernel's listen queue overflows meanwhile.
//  idle    1,000 and --clients-large logged-in clients that answer every
//          probe; the server's CPU over --seconds, per probe answered, and
//          the clients it dropped.
//  fanout  a room of 200: one client sends --fanout-messages room messages
//          (as fast as its socket takes them, or --fanout-rate a second),
//          199 read; deliveries a second and latency from send to receipt.
//  burst   a room of 200: one client sends --burst-bytes of room messages as
//          fast as it can; the server's memory, the readers it dropped and
//          how long until every reader had every message.
//  tls-logins, tls-idle
//          logins and idle again with every client on TLS (TLS 1.3, an EC
//          P-256 certificate made for the run with the openssl program, each
//          client checking it), the server started with --tls-cert and
//          --tls-key; the idle phase adds the server's memory per client.
//          The key exchange is the first group of the clients' list both
//          sides take: OpenSSL's configuration on this machine decides,
//          unless --tls-groups gives the clients' list (X25519, P-256...).
// With --runs N every phase runs N times, and a summary gives each figure's
// median and range. The machine's load average is printed with each phase:
// the server shares the cores with this benchmark and whatever else runs.

#include "load_clients.h"
#include "process_stats.h"
#include "server_process.h"

#include "protocol/packets.h"
#include "protocol/windows1252.h"
#include "server/net/open_file_limit.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace yarnek;
using namespace yarnek::bench;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kRoom[] = "Bench";
constexpr int kRoomSize = 200;
constexpr int kIdleSmall = 1000;
// Connects started but not yet answered by a RoomList while the idle phase
// fills the server: enough to keep it busy, few enough that the clients it
// cannot accept yet do not all sit in SYN retransmission.
constexpr int kIdleLoginsInFlight = 100;
constexpr auto kServerStartTimeout = 10s;
constexpr auto kLoginTimeout = 120s;
// Filling a server with ten thousand clients one hundred at a time may take
// the old server a minute or more; this is the bound, 20 ms a client.
constexpr std::chrono::milliseconds kFillTimePerClient{20};
constexpr auto kJoinTimeout = 60s;
constexpr auto kDeliveryTimeout = 120s;

struct Options {
  std::string server = YARNEK_SERVER_PATH;
  std::vector<std::string> phases = {"logins", "idle", "tls-logins", "tls-idle", "fanout", "burst"};
  int runs = 1;
  int logins = 5000;
  int clientsLarge = 10000;
  double seconds = 20;
  double probeInterval = 5;
  int fanoutMessages = 2000;
  double fanoutRate = 0;
  long burstBytes = 4L << 20;
  std::string address = "127.0.0.9";
  int port = 7300;
  std::string tlsGroups;  // none: the system's
};

// Every figure of every run, for the summary.
std::map<std::string, std::vector<double>> figures;
void note(const std::string& name, double value) { figures[name].push_back(value); }

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

std::string loadAverage() {
  std::ifstream file("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  file >> one >> five >> fifteen;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
  return text;
}

// TcpExt ListenOverflows: connections the kernel completed while a listen
// queue was full, and so dropped; machine-wide.
long listenOverflows() {
  std::ifstream file("/proc/net/netstat");
  std::string names, values;
  while (std::getline(file, names) && std::getline(file, values)) {
    if (names.rfind("TcpExt:", 0) != 0) continue;
    std::istringstream nameWords(names), valueWords(values);
    std::string name, value;
    while (nameWords >> name && valueWords >> value) {
      if (name == "ListenOverflows") return std::atol(value.c_str());
    }
  }
  return -1;
}

std::string errorName(int error) { return error == 0 ? "none or an orderly end" : std::strerror(error); }

double percentile(std::vector<std::int64_t>& values, double fraction) {
  if (values.empty()) return 0;
  const std::size_t at = std::min(values.size() - 1, std::size_t(fraction * double(values.size())));
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
  return double(values[at]);
}

// Whether every reader of the room (client 0 sends) still connected has all
// `total` messages.
bool everyReaderHas(const LoadClients& clients, int total) {
  for (int i = 1; i < kRoomSize; ++i) {
    const LoadClient& reader = clients.clients()[std::size_t(i)];
    if (reader.state == LoadClient::State::Connected && reader.messages < total) return false;
  }
  return true;
}

std::string toBytes(const QString& packet) {
  const QByteArray bytes = encodeWindows1252(packet);
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// A room message whose text begins with its send time, padded to `textSize`.
std::string roomMessage(int sender, int textSize) {
  std::string text = std::to_string(monotonicNanoseconds()) + ' ';
  if (int(text.size()) < textSize) text.append(std::size_t(textSize) - text.size(), 'x');
  return toBytes(MakeRoomMessagePacket(QString::fromStdString(LoadClients::nickname(sender)),
                                       QString::fromStdString(text), QString::fromLatin1(kRoom)));
}

// A self-signed certificate for the server's address, made for this run in
// a folder of its own (the key readable by this user alone), and a client
// context that trusts it and nothing else and checks the address.
class TlsSetUp {
 public:
  TlsSetUp(const std::string& address, const std::string& groups) {
    char folder[] = "/tmp/bench_server_load-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    certificate_ = folder_ + "/server.crt";
    key_ = folder_ + "/server.key";
    const std::string command =
        "umask 077 && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -noenc -days 2 -subj /CN=" +
        address + " -addext subjectAltName=IP:" + address + " -keyout " + key_ + " -out " + certificate_ +
        " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return;
    context_ = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    SSL_CTX_set_mode(context_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                                   SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_CTX_get0_param(context_), address.c_str());
    if (!groups.empty() && SSL_CTX_set1_groups_list(context_, groups.c_str()) != 1) {
      SSL_CTX_free(std::exchange(context_, nullptr));
      return;
    }
    if (SSL_CTX_load_verify_locations(context_, certificate_.c_str(), nullptr) != 1) {
      SSL_CTX_free(std::exchange(context_, nullptr));
    }
  }
  ~TlsSetUp() {
    SSL_CTX_free(context_);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  TlsSetUp(const TlsSetUp&) = delete;
  TlsSetUp& operator=(const TlsSetUp&) = delete;

  SSL_CTX* client() const { return context_; }
  std::vector<std::string> serverArguments() const { return {"--tls-cert", certificate_, "--tls-key", key_}; }

 private:
  std::string folder_, certificate_, key_;
  SSL_CTX* context_ = nullptr;
};

class Bench {
 public:
  explicit Bench(Options options) : options_(std::move(options)), nextPort_(options_.port) {}

  // With `tls`, the clients and the server speak TLS.
  void logins(int run, const TlsSetUp* tls = nullptr);
  void idle(int run, int clients, const TlsSetUp* tls = nullptr);
  void fanout(int run);
  void burst(int run);

 private:
  // A fresh server on the next port, so no connection of an earlier phase
  // (TIME_WAIT included) shares an address pair with this one's.
  bool startServer(ServerProcess& server, int& port, const TlsSetUp* tls = nullptr) {
    port = nextPort_++;
    std::vector<std::string> arguments = {
        "--address", options_.address, "--port", std::to_string(port),
        "--probe-interval", std::to_string(options_.probeInterval), "--room", kRoom};
    if (tls != nullptr) {
      const std::vector<std::string> more = tls->serverArguments();
      arguments.insert(arguments.end(), more.begin(), more.end());
    }
    return server.start(options_.server, arguments, options_.address, port, kServerStartTimeout);
  }

  // Logs `count` clients in (at most `inFlight` awaited at once) and, when
  // `join`, puts them all in the room. False, after saying why, when not
  // every client got there in time.
  bool fill(const char* phase, LoadClients& clients, ServerProcess& server, int count, int inFlight, bool join);

  Options options_;
  int nextPort_;
};

bool Bench::fill(const char* phase, LoadClients& clients, ServerProcess& server, int count, int inFlight,
                 bool join) {
  const Clock::time_point start = Clock::now();
  const long overflowsBefore = listenOverflows();
  const auto topUp = [&] {
    const int room = std::min(inFlight - clients.awaitingLogin(), count - clients.size());
    if (room > 0) clients.connect(room);
  };
  topUp();
  const bool allIn = clients.runUntil(
      [&] { return clients.size() == count && clients.awaitingLogin() == 0; },
      start + std::max<Clock::duration>(kLoginTimeout, kFillTimePerClient * count), 50ms, topUp);
  std::printf("%s: %d of %d logged in after %.2f s (listen overflows: %ld, connect failures: %d, most: %s, "
              "closed by server: %d, most: %s)\n",
              phase, clients.loggedIn(), count, secondsBetween(start, Clock::now()),
              listenOverflows() - overflowsBefore, clients.connectFailures(),
              errorName(clients.commonError(true)).c_str(), clients.closedByServer(),
              errorName(clients.commonError(false)).c_str());
  if (!allIn) {
    std::printf("%s: gave up waiting after %.0f s, %d still without a RoomList (%d of them not connected)\n", phase,
                secondsBetween(start, Clock::now()), clients.awaitingLogin(), clients.connecting());
  }
  if (!server.running()) {
    std::printf("%s: the server ended (%s)\n", phase, server.stop().c_str());
    return false;
  }
  if (clients.loggedIn() < count || !join) return clients.loggedIn() == count;

  const Clock::time_point joinStart = Clock::now();
  for (int i = 0; i < count; ++i) {
    clients.send(i, toBytes(MakeJoinRoomPacket(QString::fromLatin1(kRoom),
                                               QString::fromStdString(LoadClients::nickname(i)))));
  }
  const bool allJoined =
      clients.runUntil([&] { return clients.joined() == count; }, joinStart + kJoinTimeout);
  // Every earlier member is told of each join; let those notices drain.
  clients.runFor(500ms);
  if (!allJoined) std::printf("%s: only %d of %d joined the room\n", phase, clients.joined(), count);
  return allJoined;
}

void Bench::logins(int run, const TlsSetUp* tls) {
  ServerProcess server;
  int port = 0;
  if (!startServer(server, port, tls)) return;
  LoadClients clients(options_.address, port, tls != nullptr ? tls->client() : nullptr);
  const char* const name = tls != nullptr ? "TLS logins" : "logins";
  const int count = options_.logins;
  const long overflowsBefore = listenOverflows();
  const double cpuBefore = cpuSecondsOf(server.pid());
  const Clock::time_point start = Clock::now();
  clients.connect(count);
  const bool allIn =
      clients.runUntil([&] { return clients.awaitingLogin() == 0; }, start + kLoginTimeout);
  const double seconds = secondsBetween(start, clients.loggedIn() > 0 ? clients.lastLogin() : Clock::now());
  const long overflows = listenOverflows() - overflowsBefore;
  const double serverCpu = cpuSecondsOf(server.pid()) - cpuBefore;
  std::printf("%s (run %d): %d of %d in %.2f s (%.0f/s), listen overflows: %ld, server CPU %.2f s\n", name,
              run, clients.loggedIn(), count, seconds, seconds > 0 ? clients.loggedIn() / seconds : 0.0, overflows,
              serverCpu);
  if (!allIn || clients.connectFailures() > 0 || clients.closedByServer() > 0) {
    std::printf("%s (run %d): %s; %d still without a RoomList (%d of them not connected), connect failures: "
                "%d (most: %s), closed by server: %d (most: %s), failed handshakes: %d\n",
                name, run, allIn ? "none left waiting" : "gave up waiting", clients.awaitingLogin(), clients.connecting(),
                clients.connectFailures(), errorName(clients.commonError(true)).c_str(), clients.closedByServer(),
                errorName(clients.commonError(false)).c_str(), clients.handshakeFailures());
  }
  if (!server.running()) std::printf("%s (run %d): the server ended (%s)\n", name, run, server.stop().c_str());
  note(std::string(name) + ": seconds to the last RoomList", seconds);
  note(std::string(name) + ": per second", seconds > 0 ? clients.loggedIn() / seconds : 0.0);
  note(std::string(name) + ": listen overflows", double(overflows));
}

void Bench::idle(int run, int count, const TlsSetUp* tls) {
  ServerProcess server;
  int port = 0;
  if (!startServer(server, port, tls)) return;
  const long rssEmpty = residentKiBOf(server.pid());
  LoadClients clients(options_.address, port, tls != nullptr ? tls->client() : nullptr);
  const char* const kind = tls != nullptr ? "TLS idle" : "idle";
  char phase[64];
  std::snprintf(phase, sizeof phase, "%s %d (run %d)", kind, count, run);
  fill(phase, clients, server, count, kIdleLoginsInFlight, false);
  if (!server.running() || clients.loggedIn() == 0) return;

  const auto window = std::chrono::milliseconds(std::llround(options_.seconds * 1000));
  const double cpuBefore = cpuSecondsOf(server.pid());
  const double ownCpuBefore = cpuSeconds();
  const std::int64_t probesBefore = clients.probesAnswered();
  const int droppedBefore = clients.closedByServer();
  const int connectedBefore = clients.connected();
  const Clock::time_point start = Clock::now();
  clients.runFor(window);
  const double seconds = secondsBetween(start, Clock::now());
  const double cpu = cpuSecondsOf(server.pid()) - cpuBefore;
  const std::int64_t probes = clients.probesAnswered() - probesBefore;
  const int dropped = clients.closedByServer() - droppedBefore;
  const bool alive = server.running();
  const long rss = alive ? residentKiBOf(server.pid()) : 0;
  const double perClient = connectedBefore > 0 ? double(rss - rssEmpty) / connectedBefore : 0.0;
  std::printf("%s: server CPU %.1f %% of one core over %.1f s, %.1f µs per probe answered (%lld probes), "
              "dropped: %d of %d, server RSS %.1f MiB (%.1f MiB with no client, %.1f KiB a client), benchmark "
              "CPU %.1f %%\n",
              phase, 100.0 * cpu / seconds, seconds, probes > 0 ? cpu * 1e6 / double(probes) : 0.0,
              static_cast<long long>(probes), dropped, connectedBefore, rss / 1024.0, rssEmpty / 1024.0, perClient,
              100.0 * (cpuSeconds() - ownCpuBefore) / seconds);
  if (!alive) std::printf("%s: the server ended (%s)\n", phase, server.stop().c_str());
  const std::string name = std::string(kind) + " " + std::to_string(count) + ": ";
  note(name + "server RSS MiB", rss / 1024.0);
  note(name + "server KiB a client", perClient);
  note(name + "server CPU % of one core", 100.0 * cpu / seconds);
  note(name + "CPU µs per probe answered", probes > 0 ? cpu * 1e6 / double(probes) : 0.0);
  note(name + "dropped", double(dropped + (count - connectedBefore)));
}

void Bench::fanout(int run) {
  ServerProcess server;
  int port = 0;
  if (!startServer(server, port)) return;
  LoadClients clients(options_.address, port);
  char phase[64];
  std::snprintf(phase, sizeof phase, "fan-out (run %d)", run);
  if (!fill(phase, clients, server, kRoomSize, kRoomSize, true)) return;

  const int total = options_.fanoutMessages;
  const int readers = kRoomSize - 1;
  clients.recordLatencies(true);
  const std::int64_t messagesBefore = clients.messages();
  const int droppedBefore = clients.closedByServer();
  const double cpuBefore = cpuSecondsOf(server.pid());
  const double ownCpuBefore = cpuSeconds();
  const Clock::time_point start = Clock::now();
  int sent = 0;
  const auto sendMore = [&] {
    // One packet a write, as a client sends them; paced when a rate is given.
    const int due = options_.fanoutRate > 0
                        ? std::min(total, int(secondsBetween(start, Clock::now()) * options_.fanoutRate) + 1)
                        : total;
    for (int batch = 0; sent < due && batch < 64 && clients.unsent(0) == 0; ++batch, ++sent) {
      clients.send(0, roomMessage(0, 24));
    }
  };
  const auto everyReaderDone = [&] { return sent >= total && everyReaderHas(clients, total); };
  sendMore();
  const bool done = clients.runUntil(everyReaderDone, start + kDeliveryTimeout, 1ms, sendMore);
  const std::int64_t deliveries = clients.messages() - messagesBefore;
  const double seconds = secondsBetween(start, clients.lastMessage());
  const double cpu = cpuSecondsOf(server.pid()) - cpuBefore;
  std::vector<std::int64_t>& latencies = clients.latencies();
  const double p50 = percentile(latencies, 0.50) / 1e6, p99 = percentile(latencies, 0.99) / 1e6;
  std::printf("fan-out (run %d): %lld of %lld deliveries in %.2f s (%.0f/s), latency p50 %.1f ms, p99 %.1f ms, "
              "readers dropped: %d, server CPU %.2f s, benchmark CPU %.2f s%s\n",
              run, static_cast<long long>(deliveries), static_cast<long long>(total) * readers, seconds,
              seconds > 0 ? double(deliveries) / seconds : 0.0, p50, p99, clients.closedByServer() - droppedBefore,
              cpu, cpuSeconds() - ownCpuBefore, done ? "" : " (gave up waiting)");
  note("fan-out: deliveries per second", seconds > 0 ? double(deliveries) / seconds : 0.0);
  note("fan-out: latency p50 ms", p50);
  note("fan-out: latency p99 ms", p99);
}

void Bench::burst(int run) {
  ServerProcess server;
  int port = 0;
  if (!startServer(server, port)) return;
  LoadClients clients(options_.address, port);
  char phase[64];
  std::snprintf(phase, sizeof phase, "burst (run %d)", run);
  if (!fill(phase, clients, server, kRoomSize, kRoomSize, true)) return;

  constexpr int kTextSize = 1000;
  const std::size_t packetSize = roomMessage(0, kTextSize).size();
  const int total = int(std::max<long>(1, options_.burstBytes / long(packetSize)));
  const long rssBefore = residentKiBOf(server.pid());
  long rssPeak = rssBefore;
  const std::int64_t messagesBefore = clients.messages();
  const int droppedBefore = clients.closedByServer();
  const double ownCpuBefore = cpuSeconds();
  const Clock::time_point start = Clock::now();
  Clock::time_point nextSample = start;
  int sent = 0;
  const auto turn = [&] {
    for (int batch = 0; sent < total && batch < 64 && clients.unsent(0) == 0; ++batch, ++sent) {
      clients.send(0, roomMessage(0, kTextSize));
    }
    if (Clock::now() >= nextSample) {
      rssPeak = std::max(rssPeak, residentKiBOf(server.pid()));
      nextSample += 50ms;
    }
  };
  const auto everyReaderDone = [&] { return sent >= total && everyReaderHas(clients, total); };
  turn();
  const bool done = clients.runUntil(everyReaderDone, start + kDeliveryTimeout, 1ms, turn);
  const double seconds = secondsBetween(start, done ? clients.lastMessage() : Clock::now());
  const long hwm = peakResidentKiBOf(server.pid());
  rssPeak = std::max(rssPeak, residentKiBOf(server.pid()));
  std::int64_t least = total, most = 0;
  for (int i = 1; i < kRoomSize; ++i) {
    const std::int64_t got = clients.clients()[std::size_t(i)].messages;
    least = std::min(least, got);
    most = std::max(most, got);
  }
  const int dropped = clients.closedByServer() - droppedBefore;
  const bool senderDropped = clients.clients()[0].closedByServer;
  std::printf("burst (run %d): %d messages of %zu bytes (%.1f MiB) to %d readers: server RSS %.1f MiB before, "
              "peak %.1f MiB sampled, VmHWM %.1f MiB; readers dropped: %d%s; messages per reader min %lld max "
              "%lld; %s %.2f s; %lld deliveries, benchmark CPU %.2f s\n",
              run, total, packetSize, double(total) * double(packetSize) / (1 << 20), kRoomSize - 1,
              rssBefore / 1024.0, rssPeak / 1024.0, hwm / 1024.0, dropped - (senderDropped ? 1 : 0),
              senderDropped ? " (and the sender)" : "", static_cast<long long>(least),
              static_cast<long long>(most), done ? "every reader had every message after" : "gave up after",
              seconds, static_cast<long long>(clients.messages() - messagesBefore), cpuSeconds() - ownCpuBefore);
  if (!server.running()) std::printf("burst (run %d): the server ended (%s)\n", run, server.stop().c_str());
  note("burst: server RSS before MiB", rssBefore / 1024.0);
  note("burst: server peak RSS MiB", std::max(rssPeak, hwm) / 1024.0);
  note("burst: readers dropped", dropped - (senderDropped ? 1 : 0));
  note("burst: seconds until every reader had all", done ? seconds : -1);
}

std::vector<std::string> splitList(const char* text) {
  std::vector<std::string> out;
  std::istringstream words(text);
  std::string word;
  while (std::getline(words, word, ',')) {
    if (!word.empty()) out.push_back(word);
  }
  return out;
}

bool has(const std::vector<std::string>& list, const char* word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--server") options.server = value;
    else if (name == "--phases") options.phases = splitList(value);
    else if (name == "--runs") options.runs = std::max(1, std::atoi(value));
    else if (name == "--logins") options.logins = std::max(1, std::atoi(value));
    else if (name == "--clients-large") options.clientsLarge = std::max(1, std::atoi(value));
    else if (name == "--seconds") options.seconds = std::max(1.0, std::atof(value));
    else if (name == "--probe-interval") options.probeInterval = std::max(0.1, std::atof(value));
    else if (name == "--fanout-messages") options.fanoutMessages = std::max(1, std::atoi(value));
    else if (name == "--fanout-rate") options.fanoutRate = std::max(0.0, std::atof(value));
    else if (name == "--burst-bytes") options.burstBytes = std::max(1L, std::atol(value));
    else if (name == "--address") options.address = value;
    else if (name == "--port") options.port = std::atoi(value);
    else if (name == "--tls-groups") options.tlsGroups = value;
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  // The server inherits the limit, so every server measured gets the same one.
  if (const std::optional<QString> error = yarnek::server::raiseOpenFileLimit()) {
    std::fprintf(stderr, "cannot raise the open files limit: %s\n", qPrintable(*error));
  }

  std::printf("server %s on %s, open files limit %lld, probe interval %.1f s, load %s\n", options.server.c_str(),
              options.address.c_str(), static_cast<long long>(yarnek::server::openFileLimit()),
              options.probeInterval, loadAverage().c_str());
  std::fflush(stdout);
  Bench bench(options);
  const TlsSetUp tls(options.address, options.tlsGroups);
  if (tls.client() == nullptr && (has(options.phases, "tls-logins") || has(options.phases, "tls-idle"))) {
    std::fprintf(stderr, "cannot set up the TLS phases (is openssl installed? are the --tls-groups known?)\n");
    return 1;
  }
  for (int run = 1; run <= options.runs; ++run) {
    const auto phase = [&](const char* name, auto&& body) {
      if (!has(options.phases, name)) return;
      body();
      std::printf("  (load %s)\n", loadAverage().c_str());
      std::fflush(stdout);
    };
    phase("logins", [&] { bench.logins(run); });
    phase("idle", [&] {
      bench.idle(run, kIdleSmall);
      if (options.clientsLarge != kIdleSmall) bench.idle(run, options.clientsLarge);
    });
    phase("tls-logins", [&] { bench.logins(run, &tls); });
    phase("tls-idle", [&] {
      bench.idle(run, kIdleSmall, &tls);
      if (options.clientsLarge != kIdleSmall) bench.idle(run, options.clientsLarge, &tls);
    });
    phase("fanout", [&] { bench.fanout(run); });
    phase("burst", [&] { bench.burst(run); });
  }
  if (options.runs > 1) {
    std::printf("summary over %d runs: median (min-max)\n", options.runs);
    for (auto& [name, values] : figures) {
      std::sort(values.begin(), values.end());
      const std::size_t n = values.size();
      const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
      std::printf("  %s: %.1f (%.1f-%.1f)\n", name.c_str(), median, values.front(), values.back());
    }
  }
  return 0;
}
