// Must not compile: only the desktop notifications in src/ui/qt speak D-Bus.
#include <QtDBus/QDBusConnection>
