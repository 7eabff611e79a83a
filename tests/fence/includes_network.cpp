// Must not compile: only the socket adapter in src/ui/qt speaks Qt Network.
#include <QtNetwork/QTcpSocket>
