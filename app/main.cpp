// Yarnek Chat: the login window first; closing it ends the program.

#include "command_line.h"

#include "client/chat_client.h"
#include "ui/qt/desktop/application_identity.h"
#include "ui/qt/qt_socket.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/storage/sqlite_history_store.h"

#include <QApplication>
#include <QTimer>

#include <memory>

int main(int argc, char** argv) {
  // Before QApplication, which would need a display to exist.
  if (const auto early = yarnek::app::readCommandLine(yarnek::app::argumentList(argc, argv))) {
    return yarnek::finishCommandLine(*early);
  }
  QApplication app(argc, argv);
  yarnek::qtui::identifyApplication();

  // The toolkit closes the socket at the program's end, so the socket lives longer.
  yarnek::qtui::QtSocket socket(yarnek::qtui::QtSocket::kDefaultConnectTimeout,
                                yarnek::qtui::deadConnectionTimesFromEnvironment());
  yarnek::qtui::QtToolkit toolkit;
  toolkit.setSocket(&socket);
  yarnek::ChatClient client(toolkit, socket,
                            yarnek::ClientSettings{.defaultServer = QStringLiteral(YARNEK_DEFAULT_SERVER),
                                                   .retry = yarnek::retryScheduleFromEnvironment()});
  client.start();

  // Opened once the login window is up, so that start-up costs what it did
  // without history; the store's own thread then opens the file. It outlives
  // the client's use of it: the client is told to stop first.
  std::unique_ptr<yarnek::storage::SqliteHistoryStore> history;
  if (qEnvironmentVariable("YARNEK_HISTORY") != u"off") {
    QTimer::singleShot(0, &app, [&] {
      history = std::make_unique<yarnek::storage::SqliteHistoryStore>(toolkit.userDataFolder());
      client.keepHistoryIn(history.get());
    });
  }
  // Everything shown is written out as soon as the program is told to end,
  // before its windows are torn down.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&] {
    client.keepHistoryIn(nullptr);
    history.reset();
  });
  const int status = toolkit.exec();
  client.keepHistoryIn(nullptr);
  return status;
}
