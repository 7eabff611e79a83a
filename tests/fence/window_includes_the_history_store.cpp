// Compiles: the History window sees the store it asks and the program's icon.
#include "history/history_store.h"
#include "ui/qt/windows/window_icons.h"

yarnek::history::HistoryQuery fenceControlQuery() { return {}; }
