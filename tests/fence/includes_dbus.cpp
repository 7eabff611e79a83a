// Must not compile: only the desktop notifications in src/ui/qt/desktop speak D-Bus.
#include <QtDBus/QDBusConnection>
