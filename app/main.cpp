// Yarnek Chat: the login window first; closing it ends the program.

#include "command_line.h"

#include "client/chat_client.h"
#include "ui/qt/desktop/application_identity.h"
#include "ui/qt/qt_socket.h"
#include "ui/qt/qt_toolkit.h"

#include <QApplication>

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
  return toolkit.exec();
}
