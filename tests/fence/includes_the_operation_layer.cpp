// The control: what a logic layer may include compiles.
#include "chat/room_chat.h"
#include "ui/toolkit.h"

#include <QString>

QString fenceControl() { return QStringLiteral("compiles"); }
