// Yarnek Chat: the login window first; closing it ends the program.

#include "command_line.h"
#include "display_failure.h"
#include "termination_signals.h"

#include "client/chat_client.h"
#include "history/history_settings.h"
#include "ui/qt/desktop/application_identity.h"
#include "ui/qt/history/history_window.h"
#include "ui/qt/qt_socket.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/storage/sqlite_history_store.h"

#include <QApplication>
#include <QTimer>

#include <memory>
#include <optional>

int main(int argc, char** argv) {
  // Before QApplication, which would need a display to exist.
  if (const auto early = yarnek::app::readCommandLine(yarnek::app::argumentList(argc, argv))) {
    return yarnek::finishCommandLine(*early);
  }
  yarnek::app::DisplayFailureReport displayFailure;
  QApplication app(argc, argv);
  displayFailure.release();
  yarnek::qtui::identifyApplication();

  // The toolkit closes the socket at the program's end, so the socket lives longer.
  yarnek::qtui::QtSocket socket(yarnek::qtui::QtSocket::kDefaultConnectTimeout,
                                yarnek::qtui::deadConnectionTimesFromEnvironment());
  yarnek::qtui::QtToolkit toolkit;
  toolkit.setSocket(&socket);
  yarnek::ChatClient client(toolkit, socket,
                            yarnek::ClientSettings{.defaultServer = QStringLiteral(YARNEK_DEFAULT_SERVER),
                                                   .retry = yarnek::retryScheduleFromEnvironment()});
  // Before the login window shows: from then on the user may expect their login to be kept.
  const yarnek::app::TerminationSignals ending([&toolkit] { toolkit.closeLoginWindow(); });
  client.start();

  // Opened once the login window is up, so that start-up costs what it did
  // without history; the store's own thread then opens the file. It outlives
  // the client's use of it: the client is told to stop first. What the user
  // chose to keep is read then too, and holds from the first line.
  std::optional<yarnek::history::HistorySettings> keeping;
  std::unique_ptr<yarnek::storage::SqliteHistoryStore> history;
  QTimer::singleShot(0, &app, [&] {
    keeping.emplace(yarnek::history::HistorySettings::filePath(toolkit.userDataFolder()));
    client.keepHistoryAs(&*keeping);
    if (qEnvironmentVariable("YARNEK_HISTORY") == u"off") return;
    history = std::make_unique<yarnek::storage::SqliteHistoryStore>(toolkit.userDataFolder());
    client.keepHistoryIn(history.get());
  });
  // Made when first asked for; gone before the store it asks.
  std::unique_ptr<yarnek::qtui::HistoryWindow> historyWindow;
  toolkit.setHistoryOpener([&] {
    if (!keeping) return;  // asked before the program has finished starting
    if (!historyWindow) historyWindow = std::make_unique<yarnek::qtui::HistoryWindow>(history.get(), *keeping);
    historyWindow->present();
  });
  // Everything shown is written out as soon as the program is told to end,
  // before its windows are torn down; the History window, which asks the
  // store, goes first.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&] {
    historyWindow.reset();
    client.keepHistoryIn(nullptr);
    history.reset();
  });
  const int status = toolkit.exec();
  historyWindow.reset();
  client.keepHistoryIn(nullptr);
  client.keepHistoryAs(nullptr);
  return status;
}
