// The whole client, logged in on the recording fakes, played by a script of
// server arrivals, user actions and turns of the event loop.
//
// Input: server bytes, gathered into one arrival until a marker. The byte FF
// is the marker's escape: "FF FF" is a data byte FF; "FF op" delivers the
// arrival gathered so far (Windows-1252 decoded, as the socket does), then
// runs action (op & 0x7F) % kActionCount. With bit 7 of op set, the arrival
// and the action instead wait for the next event pump (inside a send, the
// login pause or a dialog), as events queued behind a running handler do.
// Some actions read argument bytes straight after op (see parseAction).
// At the end the rest is delivered and time passes beyond the framer's
// longest wait.
//
// Checked: no crash or sanitizer report; every Probe dispatched while
// connected is answered by exactly one ProbeReply (counted against a second
// framer fed the same stream at the same times, where that stream is known to
// be cut alike); a private message that begins at a packet boundary, cut
// anywhere with a gap shorter than the framer's rest time at the cut, is shown
// exactly once, and whole while the peer ends its packets with a separator; no
// call reaches a room list or conversation window after it was destroyed or
// closed (the fake keeps such windows allocated, so only the log shows it).
//
// With FUZZ_CLIENT_TRACE set in the environment, every recorded call is
// printed, to see what an input does.

#include "client/chat_client.h"
#include "protocol/dispatcher.h"
#include "protocol/ignoring_receiver.h"
#include "protocol/packet_framer.h"
#include "protocol/packets.h"
#include "protocol/windows1252.h"
#include "fake/fake_socket.h"
#include "fake/fake_toolkit.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

#define FUZZ_CHECK(cond, detail)                                                                    \
  do {                                                                                              \
    if (!(cond)) {                                                                                  \
      std::fprintf(stderr, "check failed: %s (line %d) %s\n", #cond, __LINE__, qPrintable(detail)); \
      std::abort();                                                                                 \
    }                                                                                               \
  } while (0)

using yarnek::fake::FakeMessageView;

constexpr std::uint8_t kMarker = 0xFF;
constexpr int kConnecting = 6;
const std::chrono::milliseconds kRestTime = yarnek::PacketFramer::Settings{}.restTime;

enum Action : int {
  Cut,             // only ends the arrival
  TimePasses,      // arg: bit 7 a long gap (up to 12.7 s), else a short one (up to 254 ms); timers fire as due
  DoubleClickRoom, // arg: entry (0: none selected)
  DoubleClickUser, // arg: entry (0: none selected)
  SayInRoom,       // args: how (bit 0: Send button, else Enter), text
  SayPrivately,    // args: window, how, text
  TypePrivately,   // args: window, text
  EmptyPrivately,  // arg: window (the user deletes the whole compose text)
  ClosePrivate,    // arg: window
  ChangeRooms,
  Logout,
  OtherClick,      // arg: see otherClick
  CreateRoom,      // arg: text
  DropConnection,
  LogInAgain,      // args: nickname choice; bit 7 of it: the server accepts at once
  AcceptConnect,
  LateSegment,     // args: cut, gap: a private message cut in two, its rest coming within the rest time
  kActionCount
};

// Packets as a plain framer and dispatcher see them, counting the probes
// that arrive while the socket is connected.
class ProbeCounter : public yarnek::PacketSender, public yarnek::IgnoringReceiver {
 public:
  explicit ProbeCounter(const yarnek::ui::Socket& socket) : socket_(socket) {}
  bool SendToServer(const QString&) override {
    if (socket_.state() == yarnek::ui::Socket::StateConnected) ++answerable;
    return true;
  }

  int answerable = 0;

 private:
  const yarnek::ui::Socket& socket_;
};

class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
    // Folders under a file can never exist, so no remembered login is ever read.
    toolkit_.programDir = QStringLiteral("/dev/null/program");
    toolkit_.userDataDir = QStringLiteral("/dev/null/userdata");
    client_.start();
    toolkit_.login().nick.type(QStringLiteral("me"));
    toolkit_.sinks().login->loginClicked();
    socket_.acceptConnect();
  }

  void run() {
    QByteArray pending;
    while (at_ < size_ && !toolkit_.ended()) {
      const std::uint8_t byte = data_[at_++];
      if (byte != kMarker) {
        pending.append(char(byte));
        continue;
      }
      const int op = next();
      if (op == kMarker) {
        pending.append(char(kMarker));
        continue;
      }
      std::function<void()> action = parseAction((op & 0x7F) % kActionCount);
      const QString arrival = yarnek::decodeWindows1252(pending);
      pending.clear();
      if (op & 0x80) {
        toolkit_.duringNextPump([this, arrival, action] {
          ++nestedDepth_;
          deliver(arrival);
          action();
          --nestedDepth_;
        });
      } else {
        deliver(arrival);
        action();
      }
    }
    if (toolkit_.ended()) return;
    deliver(yarnek::decodeWindows1252(pending));
    timePasses(kRestTime + std::chrono::seconds(1));
  }

  void check() const {
    if (probesComparable_) {
      const qsizetype replies = socket_.sent().count(yarnek::MakeProbeReply());
      FUZZ_CHECK(replies == probes_.answerable,
                 QStringLiteral("%1 replies, %2 probes").arg(replies).arg(probes_.answerable));
    }
    checkNoCallsOnClosedWindows();
  }

  void trace() const {
    for (const QString& call : toolkit_.log.calls()) std::fprintf(stderr, "%s\n", qPrintable(call));
    std::fprintf(stderr, "-- probes answerable: %d, replies: %d, compared: %s\n", probes_.answerable,
                 int(socket_.sent().count(yarnek::MakeProbeReply())), probesComparable_ ? "yes" : "no");
  }

 private:
  int next() { return at_ < size_ ? data_[at_++] : 0; }

  // Up to 31 characters from the input; bit 7 of the length byte adds a
  // character that has no Windows-1252 byte.
  QString nextText() {
    const int head = next();
    const std::size_t length = std::min<std::size_t>(head & 0x1F, size_ - at_);
    QString text = yarnek::decodeWindows1252(QByteArrayView(reinterpret_cast<const char*>(data_ + at_), qsizetype(length)));
    at_ += length;
    if (head & 0x80) text += QChar(0x4E2D);
    return text;
  }

  // An open conversation window chosen when the action runs, or nullptr.
  FakeMessageView* messageWindow(int choice) const {
    const auto open = toolkit_.messageWindows();
    return open.empty() ? nullptr : open[std::size_t(choice) % open.size()];
  }

  bool isOpen(const FakeMessageView* window) const {
    const auto open = toolkit_.messageWindows();
    return std::find(open.begin(), open.end(), window) != open.end();
  }

  static int entry(int choice, int count) { return choice % (count + 1); }

  std::function<void()> parseAction(int action) {
    switch (action) {
      case Cut:
        return [] {};
      case TimePasses:
        return [this, gap = next()] {
          timePasses(std::chrono::milliseconds(gap & 0x80 ? (gap & 0x7F) * 100 : gap * 2));
        };
      case DoubleClickRoom:
        return [this, choice = next()] {
          if (auto* rooms = toolkit_.rooms()) rooms->rooms.select(entry(choice, rooms->rooms.count()));
          toolkit_.sinks().rooms->roomsDoubleClicked();
        };
      case DoubleClickUser:
        return [this, choice = next()] {
          if (auto* chat = toolkit_.chat()) chat->users.select(entry(choice, chat->users.count()));
          toolkit_.sinks().chat->usersDoubleClicked();
        };
      case SayInRoom: {
        const int how = next();
        return [this, how, text = nextText()] {
          toolkit_.chatWindow();  // the box exists once the window does
          toolkit_.chat()->compose.type(text);
          if (how & 1) {
            toolkit_.sinks().chat->sendClicked();
          } else {
            int key = yarnek::ui::KeyEnter;
            toolkit_.sinks().chat->sendBoxKeyDown(key, how >> 1 & 3);
          }
        };
      }
      case SayPrivately: {
        const int choice = next();
        const int how = next();
        return [this, choice, how, text = nextText()] {
          FakeMessageView* window = messageWindow(choice);
          if (!window) return;
          window->compose.type(text);
          // Typing may send the typing notice, and events run inside that
          // send may close the window; a closed window raises nothing more.
          if (!isOpen(window)) return;
          if (how & 1) {
            window->events.sendClicked();
          } else {
            int key = yarnek::ui::KeyEnter;
            window->events.sendBoxKeyDown(key, how >> 1 & 3);
          }
        };
      }
      case TypePrivately: {
        const int choice = next();
        return [this, choice, text = nextText()] {
          if (FakeMessageView* window = messageWindow(choice)) window->compose.type(text);
        };
      }
      case EmptyPrivately:
        return [this, choice = next()] {
          if (FakeMessageView* window = messageWindow(choice)) window->compose.type(QString());
        };
      case ClosePrivate:
        return [this, choice = next()] {
          if (FakeMessageView* window = messageWindow(choice)) toolkit_.userClosesMessageWindow(*window);
        };
      case ChangeRooms:
        return [this] { toolkit_.sinks().chat->changeRoomsClicked(); };
      case Logout:
        return [this] { toolkit_.sinks().chat->logoutClicked(); };
      case OtherClick:
        return [this, which = next()] { otherClick(which); };
      case CreateRoom:
        return [this, name = nextText()] {
          toolkit_.inputBoxAnswers.push_back(name);
          toolkit_.sinks().rooms->createRoomClicked();
          toolkit_.inputBoxAnswers.clear();  // an answer not taken is not kept for later
        };
      case DropConnection:
        return [this] {
          connectionChanging();
          socket_.dropConnection();
        };
      case LogInAgain:
        return [this, choice = next()] { logInAgain(choice); };
      case AcceptConnect:
        return [this] {
          if (socket_.state() != kConnecting) return;
          connectionChanging();
          socket_.acceptConnect();
        };
      case LateSegment: {
        const int cut = next();
        return [this, cut, gap = next()] { lateSegment(cut, gap); };
      }
    }
    return [] {};
  }

  void otherClick(int which) {
    switch (which % 6) {
      case 0:
        toolkit_.userClosesRoomsWindow();
        break;
      case 1: {
        bool cancel = false;
        toolkit_.sinks().chat->unloadRequested(cancel);
        break;
      }
      case 2:
        toolkit_.sinks().chat->aboutClicked();  // a modal box: events run meanwhile
        break;
      case 3:
        toolkit_.sinks().login->cykClicked();
        break;
      case 4:
        toolkit_.sinks().login->unloadRequested();  // the program ends: the script stops
        break;
      case 5: {  // Ignore or Unignore, as the user list's menu offers it, on its first entry
        yarnek::fake::FakeChatView* chat = toolkit_.chat();
        if (!chat || chat->users.count() == 0) break;
        const QString nickname = chat->users.itemText(1);
        yarnek::ui::IgnoreEvents& ignoring = *toolkit_.sinks().ignoring;
        ignoring.ignoreChosen(nickname, ignoring.ignoreOffer(nickname) == yarnek::ui::IgnoreEvents::Offer::Ignore);
        break;
      }
    }
  }

  void logInAgain(int choice) {
    static const QString nicknames[] = {QStringLiteral("me"), QStringLiteral("ME"), QStringLiteral("ann"),
                                        QString(), QStringLiteral("x\u00A5\u20ACy")};
    connectionChanging();
    toolkit_.login().nick.type(nicknames[(choice & 0x7F) % std::size(nicknames)]);
    const qsizetype mark = toolkit_.log.calls().size();
    toolkit_.sinks().login->loginClicked();
    // A new connection is a new stream for both framers.
    for (const QString& call : toolkit_.log.since(mark)) {
      if (call.startsWith(u"Ws.Connect=")) {
        shadow_.reset();
        break;
      }
    }
    if ((choice & 0x80) && socket_.state() == kConnecting) socket_.acceptConnect();
  }

  // Data reaches the client only while it is connected, as from a real socket.
  void deliver(const QString& arrival) {
    if (arrival.isEmpty() || socket_.state() != yarnek::ui::Socket::StateConnected) return;
    // Fed from inside a packet handler, the client's framer queues the text
    // and may join it to a piece the second framer already dispatched.
    if (feeding_ > 0) probesComparable_ = false;
    shadow_.feed(arrival, toolkit_.clock);
    ++feeding_;
    socket_.arrive(arrival);
    --feeding_;
  }

  void timePasses(std::chrono::milliseconds gap) {
    if (feeding_ > 0) probesComparable_ = false;
    ++feeding_;
    toolkit_.advanceClock(gap);
    --feeding_;
    // Nothing arrived meanwhile (else the framers are no longer compared), so
    // what the client's framer dispatched at its deadline the second one
    // dispatches now.
    shadow_.expire(toolkit_.clock);
  }

  void lateSegment(int cutChoice, int gapChoice) {
    const QString text = QStringLiteral("whole-%1-end").arg(++lateSegments_);
    const QString packet = yarnek::MakePrivateMessagePacket(QStringLiteral("fuzzpeer"), QStringLiteral("me"), text);
    const qsizetype cut = 1 + cutChoice % (packet.size() - 1);
    const auto gap = kRestTime * gapChoice / 256;
    const auto connected = [this] { return socket_.state() == yarnek::ui::Socket::StateConnected; };
    // Checked only where the stream is at a packet boundary and nothing else
    // runs in between.
    bool checked = connected() && probesComparable_ && feeding_ == 0 && !shadow_.holdsPartialPacket();
    const bool expectWhole = shadow_.peerEndsPackets();
    const qsizetype mark = toolkit_.log.calls().size();
    deliver(packet.first(cut));
    timePasses(gap);
    deliver(packet.sliced(cut));
    checked = checked && connected() && probesComparable_;
    if (!checked) return;
    // Each line shown writes the sender's nickname once, then the text.
    qsizetype handled = 0, whole = 0;
    for (const QString& call : toolkit_.log.since(mark)) {
      if (call.endsWith(QStringLiteral("SelText=fuzzpeer: "))) ++handled;
      if (call.contains(QStringLiteral("SelText=") + text)) ++whole;
    }
    FUZZ_CHECK(handled == 1, QStringLiteral("%1 shown %2 times (cut at %3)").arg(text).arg(handled).arg(cut));
    if (expectWhole) FUZZ_CHECK(whole == 1, QStringLiteral("%1 cut at %2 shown in part").arg(text).arg(cut));
  }

  // Only a change of connection made between handlers keeps both framers alike.
  void connectionChanging() {
    if (nestedDepth_ > 0) probesComparable_ = false;
  }

  void checkNoCallsOnClosedWindows() const {
    const QStringList& calls = toolkit_.log.calls();
    bool roomsGone = true;  // there is no room list before the first is loaded
    QSet<QString> closedMessageWindows;
    for (qsizetype i = 0; i < calls.size(); ++i) {
      const QString& call = calls[i];
      if (call == u"frmRooms.Unload" || call == u"frmRooms.UserClose") {
        roomsGone = true;
      } else if (call == u"frmRooms.Load") {
        roomsGone = false;
      } else if (call.startsWith(u"frmRooms")) {
        FUZZ_CHECK(!roomsGone, call);
      } else if (call.startsWith(u"frmMessage#")) {
        const QString window = call.first(call.indexOf(u'.'));
        FUZZ_CHECK(!closedMessageWindows.contains(window), call);
        if (call.endsWith(u".UserClose")) {
          closedMessageWindows.insert(window);
          // The toolkit itself hides the window it is closing.
          if (i + 1 < calls.size() && calls[i + 1] == window + QStringLiteral(".Hide")) ++i;
        }
      }
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;

  yarnek::fake::FakeToolkit toolkit_;
  yarnek::fake::FakeSocket socket_{toolkit_.log};
  yarnek::ChatClient client_{toolkit_, socket_, yarnek::ClientSettings{QStringLiteral("127.0.0.1")}};

  ProbeCounter probes_{socket_};
  yarnek::PacketFramer shadow_{[this](QStringView packet) { yarnek::HandlePacket(packet, probes_, probes_); }};
  int feeding_ = 0;
  int nestedDepth_ = 0;
  int lateSegments_ = 0;
  bool probesComparable_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool tracing = std::getenv("FUZZ_CLIENT_TRACE") != nullptr;
  Script script(data, size);
  script.run();
  if (tracing) script.trace();
  script.check();
  return 0;
}
