// Must not compile: the logic layers never see the Qt side's folder, not
// even a header of it that needs nothing but QtCore.
#include "ui/qt/windows/clock_texts.h"
