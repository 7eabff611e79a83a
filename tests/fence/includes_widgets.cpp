// Must not compile: Qt's include folder comes with QtCore, but its Widgets
// headers are not for the logic layers.
#include <QtWidgets/QWidget>
