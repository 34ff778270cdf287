// Placeholder until the widgets are written: only what the saved-game code
// needs to link. Replaced whole by the widgets.
#include "screen/widgets.h"

void message_box(const char*, const char*, const char*) {}
