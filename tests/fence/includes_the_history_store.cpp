// Compiles: the history's logic sees what a kept line is and the store it talks to.
#include "history/history_store.h"

yarnek::history::KeptLine fenceControlLine() { return {}; }
