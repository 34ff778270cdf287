// The state that outlives every editor window: clipboards, option marks and
// the soldier list's top row.
#include "editors/run_state.h"

#include <cstring>

StoresClipboard stores_clipboard;
LayoutClipboard layout_clipboard;
uint16_t option_marks;
AttributeClipboard attribute_clipboard;
int16_t soldier_list_top;

void clear_run_state(void) {
    memset(&stores_clipboard, 0, sizeof stores_clipboard);
    memset(&layout_clipboard, 0, sizeof layout_clipboard);
    memset(&attribute_clipboard, 0, sizeof attribute_clipboard);
    option_marks = 0;
    soldier_list_top = 0;
}

void clear_option_marks(void) {
    option_marks = 0;
}

void clear_day_marks(void) {
    option_marks = (uint16_t)(option_marks & ~MARK_DAYS);
}
