// Linked into the real program (app/main.cpp) to make bench_flood_client:
// drives the windows from inside as a user would (types a nickname and the
// flood server's address, clicks Login, double-clicks the first room), then
// watches the flood arrive. Nothing in the program changes; the driver starts
// with the application object and works through the windows' own controls.
//
// While in the room it measures how late a 10 ms timer fires (how long the
// window could not answer input). When the flood server has its probe reply
// it closes the connection and the login window's status reads
// "Connection Error": the flood's memory figures are taken, then the driver
// finds and scrolls in the transcript (TranscriptFindProbe) and asks the
// program to end. The program closes its history first (main.cpp, on
// aboutToQuit), which writes every line it was given; only then does the
// driver read the CPU, print its lines and end the process:
//   FLOOD cpu=<s> flood_cpu=<s> hwm_kib=<KiB> rss_joined_kib=<KiB> rss_end_kib=<KiB> lines=<n>
//         text_bytes=<bytes> worst_gap_ms=<ms>
//   FIND ... (see transcript_find_probe.h; left out, and the reason on the
//         error output, when finding went wrong)
// cpu is the whole process's from its start, flood_cpu from joining the
// room; both run until the history is closed, so they hold the writer's work
// on the flood, and both leave out what the threads still running at the end
// spent after the flood (finding, scrolling, ending).
// text_bytes is what the flood's lines take in Windows-1252 (one byte a
// character, line breaks not counted): what the memory they added is set against.
//
// committed_cpu is flood_cpu at the moment every line of the flood was in
// the history file (the driver looks every tick, 10 ms, through a read-only
// connection of its own, and leaves what opening it and looking cost it
// out of both figures): the window's thread until the flood was over, the
// other threads until then; index_cpu what the process spent from then until
// the words index held them too, the history waiting a second for quiet
// before it writes it; then the driver finds and scrolls. With history off
// both moments are the flood's end.
//
// Environment: YARNEK_FLOOD_SERVER (address), YARNEK_FLOOD_SENDER (the
// flood's nickname), YARNEK_FLOOD_LINES (how many lines it sends).

#include "process_stats.h"
#include "transcript_find_probe.h"

#include "ui/controls.h"
#include "ui/qt/storage/history_file.h"
#include "ui/qt/storage/sqlite_connection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>

namespace {

using namespace yarnek;

QWidget* visibleWindow(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
  return nullptr;
}

class FloodDriver : public QObject {
 public:
  FloodDriver() {
    server_ = qEnvironmentVariable("YARNEK_FLOOD_SERVER", QStringLiteral("127.0.0.20"));
    sender_ = qEnvironmentVariable("YARNEK_FLOOD_SENDER", QStringLiteral("flooder"));
    floodLines_ = qEnvironmentVariableIntValue("YARNEK_FLOOD_LINES");
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(10);
    QObject::connect(&tick_, &QTimer::timeout, this, [this] { onTick(); });
    tick_.start();
    sinceTick_.start();
  }

 private:
  enum class Step { Login, WaitForRooms, WaitForRoom, Flood, Committed, Indexed, Find };

  // The history file as the program keeps it, read beside it; none with history off.
  void openHistory() {
    if (qEnvironmentVariable("YARNEK_HISTORY") == QLatin1String("off")) return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    probe([&] {
      int rc = 0;
      history_ = storage::Connection::open(storage::historyFilePath(folder), SQLITE_OPEN_READONLY, rc);
      return true;
    });
  }
  // Runs one of the driver's own looks at the file, its cost kept apart.
  template <class Look>
  bool probe(Look look) {
    const std::int64_t before = bench::threadCpuNanoseconds();
    const bool result = look();
    probeNanoseconds_ += bench::threadCpuNanoseconds() - before;
    return result;
  }
  // Every line of the flood is committed to the file: the newest block ends
  // with the flood's last line. Only the newest block is read, so looking
  // costs the same however far the writer has come.
  bool allCommitted() {
    return !history_ || probe([&] {
      return history_.queryInt("SELECT coalesce((SELECT id + count FROM block ORDER BY id DESC LIMIT 1), 1)", 0) >
             floodLines_;
    });
  }
  // The words index holds every block.
  bool allIndexed() {
    return !history_ || probe([&] {
      return history_.queryInt("SELECT count(*) FROM block WHERE id >= (SELECT through FROM words_done)", 1) == 0;
    });
  }

  void onTick() {
    const qint64 gap = sinceTick_.nsecsElapsed();
    sinceTick_.start();
    switch (step_) {
      case Step::Login:
        if (QWidget* login = visibleWindow("frmClient")) {
          login->findChild<QLineEdit*>(QStringLiteral("txtNick"))->setText(QStringLiteral("bench"));
          login->findChild<QLineEdit*>(QStringLiteral("txtServer"))->setText(server_);
          step_ = Step::WaitForRooms;
          // The click runs the one-second login pause inside it: let this tick return first.
          QTimer::singleShot(0, login->findChild<QAbstractButton*>(QStringLiteral("cmdLogin")),
                             &QAbstractButton::click);
        }
        break;
      case Step::WaitForRooms:
        if (QWidget* rooms = visibleWindow("frmRooms")) {
          auto* list = rooms->findChild<QListWidget*>(QStringLiteral("lstRooms"));
          if (list->count() == 0) break;
          step_ = Step::WaitForRoom;
          list->setCurrentRow(0);
          const QPointF at = list->visualItemRect(list->item(0)).center();
          QTimer::singleShot(0, list, [list, at] {
            QMouseEvent click(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &click);
          });
        }
        break;
      case Step::WaitForRoom:
        if (QWidget* chat = visibleWindow("frmChat")) {
          chat_ = chat;
          transcript_ = dynamic_cast<ui::RichTextBox*>(chat->findChild<QWidget*>(QStringLiteral("txtChat")));
          status_ = dynamic_cast<ui::StatusBar*>(findLoginStatus());
          step_ = Step::Flood;
          floodCpuStart_ = bench::cpuSeconds();
          rssJoined_ = bench::residentKiB();
          worstGap_ = 0;
        }
        break;
      case Step::Flood:
        worstGap_ = std::max(worstGap_, gap);
        if (status_ && status_->panelText(1) == QLatin1String("Connection Error")) {
          floodOver();
          openHistory();
          step_ = Step::Committed;
        }
        break;
      case Step::Committed:
        // Looked at each tick (10 ms), well inside the second the history
        // waits before it writes the words index.
        if (allCommitted()) {
          cpuAtCommit_ = bench::cpuSeconds() - probeNanoseconds_ / 1e9;
          probeNanoseconds_ = 0;
          // The window's thread kept its lines as they were shown, before
          // the flood was over; after it, only the other threads' work
          // (the writer's) is the flood's. What the window's thread does
          // after the flood (painting, the find bar's preparing) is left
          // out with history off as well.
          std::int64_t others = 0;
          for (const auto& [tid, used] : bench::threadsCpuNanoseconds()) {
            if (tid == windowThread_) continue;
            const auto before = threadsAtFloodOver_.find(tid);
            others += used - (before == threadsAtFloodOver_.end() ? 0 : before->second);
          }
          cpuCommitted_ = cpuAtFloodOver_ + double(others) / 1e9;
          step_ = Step::Indexed;
        }
        break;
      case Step::Indexed:
        if (allIndexed()) {
          cpuIndexed_ = bench::cpuSeconds() - probeNanoseconds_ / 1e9;
          history_.close();
          step_ = Step::Find;
          find_ = std::make_unique<bench::TranscriptFindProbe>(chat_);
        }
        break;
      case Step::Find:
        if (find_->onTick(gap - tick_.intervalAsDuration().count() * 1000000LL)) end();
        break;
    }
  }

  QWidget* findLoginStatus() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("frmClient")) return w->findChild<QWidget*>(QStringLiteral("Stat"));
    return nullptr;
  }

  // Before finding, and before text() in end() builds a copy of the whole transcript.
  void floodOver() {
    threadsAtFloodOver_ = bench::threadsCpuNanoseconds();
    cpuAtFloodOver_ = bench::cpuSeconds();
    peak_ = bench::peakResidentKiB();
    end_ = bench::residentKiB();
  }

  // Connected only now, so that it runs after main.cpp's own handler has
  // closed the history (a signal calls its slots in the order they were connected).
  void end() {
    countLines();
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
      // What the threads still running did after the flood is the probe's
      // and the ending's; what the threads that ended meanwhile (the
      // history's) did is the flood's.
      const double cpuNow = bench::cpuSeconds();
      std::int64_t sinceFlood = 0;
      for (const auto& [tid, used] : bench::threadsCpuNanoseconds()) {
        const auto before = threadsAtFloodOver_.find(tid);
        sinceFlood += used - (before == threadsAtFloodOver_.end() ? 0 : before->second);
      }
      cpu_ = std::min(cpuNow, std::max(cpuAtFloodOver_, cpuNow - double(sinceFlood) / 1e9));
      report();
    });
    QCoreApplication::quit();
  }

  void countLines() {
    if (transcript_) {
      const QString text = transcript_->text();
      QString prefix = sender_;
      prefix += QStringLiteral(": ");
      for (QStringView line : QStringView(text).tokenize(u"\r\n")) {
        if (!line.startsWith(prefix)) continue;
        ++lines_;
        textBytes_ += line.size();
      }
    }
  }

  void report() {
    std::printf(
        "FLOOD cpu=%.3f flood_cpu=%.3f committed_cpu=%.3f index_cpu=%.3f hwm_kib=%ld rss_joined_kib=%ld "
        "rss_end_kib=%ld lines=%ld text_bytes=%lld worst_gap_ms=%.1f\n",
        cpu_, cpu_ - floodCpuStart_, cpuCommitted_ - floodCpuStart_, cpuIndexed_ - cpuAtCommit_, peak_, rssJoined_,
        end_, lines_, static_cast<long long>(textBytes_),
        std::max<double>(0, double(worstGap_) / 1e6 - 10.0));
    if (find_->error().isEmpty())
      std::printf("%s\n", qPrintable(find_->figuresLine()));
    else
      std::fprintf(stderr, "finding in the transcript went wrong: %s\n", qPrintable(find_->error()));
    std::fflush(stdout);
    _exit(0);  // tearing down the windows is not what is measured
  }

  QString server_;
  QString sender_;
  QTimer tick_;
  QElapsedTimer sinceTick_;
  Step step_ = Step::Login;
  QWidget* chat_ = nullptr;
  ui::RichTextBox* transcript_ = nullptr;
  ui::StatusBar* status_ = nullptr;
  double floodCpuStart_ = 0;
  double cpuCommitted_ = 0;  // when every line of the flood was in the file
  double cpuAtCommit_ = 0;   // the whole process's then, the window's thread's after the flood included
  const long windowThread_ = ::gettid();
  double cpuIndexed_ = 0;    // when the words index held them too
  // What the driver's own looks at the file cost it since the last moment
  // read, which is the bench's work and not the program's.
  std::int64_t probeNanoseconds_ = 0;
  storage::Connection history_;
  int floodLines_ = 0;
  long rssJoined_ = 0;
  qint64 worstGap_ = 0;
  std::map<long, std::int64_t> threadsAtFloodOver_;
  double cpuAtFloodOver_ = 0;
  double cpu_ = 0;
  long lines_ = 0;
  qint64 textBytes_ = 0;
  long peak_ = 0;
  long end_ = 0;
  std::unique_ptr<bench::TranscriptFindProbe> find_;
};

void startDriver() {
  // Owned by the application; runs once its event loop does.
  auto* driver = new FloodDriver;
  driver->setParent(QCoreApplication::instance());
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
