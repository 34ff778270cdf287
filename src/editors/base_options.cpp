// The options panel of the base editor. Its entries act on the editor's
// images of BASE.DAT and CRAFT.DAT; nothing reaches the disk before the
// editor's confirm. A mark is revealed column by column beside its entry.
#include "editors/base_options.h"

#include <cstring>

#include "editors/base_editor.h"
#include "editors/editor_kit.h"
#include "editors/run_state.h"
#include "editors/settings.h"
#include "runtime/catalogue.h"
#include "savegame/bases.h"
#include "savegame/crafts.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "screen/widgets.h"

namespace {

enum Operation : int16_t { FINISH, ONE_DAY, CRAFT_OPTION, COPY_LAYOUT, PASTE_LAYOUT, SETTINGS };

struct Entry {
    Region region;     // the entry's rectangle, its hint, its operation
    int16_t message;   // its text, centred on x = 424
    int16_t text_y;
    uint16_t mark;     // the option mark it sets, 0 for none
    int16_t wipe_y2;   // the mark spans rows text_y to wipe_y2
};

constexpr Entry entry(int16_t k, int16_t message, int16_t hint, int16_t empty_hint, uint16_t mark, int16_t wipe_y2) {
    return Entry{Region{{318, (int16_t)(170 + 25 * k), 530, (int16_t)(190 + 25 * k)}, hint, k, NO_RECT, empty_hint},
                 message, (int16_t)(173 + 25 * k), mark, wipe_y2};
}

// Entry k occupies (318, 170 + 25 k)-(530, 190 + 25 k), tested inclusively.
// The paste entry is disabled, with its second hint, while the clipboard is
// empty. Marks are drawn at x = 515.
const Entry entries[OPTION_ENTRIES] = {
    entry(FINISH, 74, 226, NO_HINT, MARK_FINISHED, 189),
    entry(ONE_DAY, 432, 433, NO_HINT, MARK_ONE_DAY, 213),
    entry(CRAFT_OPTION, 430, 434, NO_HINT, MARK_CRAFT, 239),
    entry(COPY_LAYOUT, 411, 435, NO_HINT, MARK_LAYOUT_COPIED, 263),
    entry(PASTE_LAYOUT, 412, 436, 438, 0, 0),
    entry(SETTINGS, 431, 437, NO_HINT, 0, 0),
};

enum {
    TEXT_CENTRE = 424, MARK_X = 515, MARK_RIGHT = 529, MARK_STEPS = 15, RETRACES_PER_STEP = 6, FACE = 7,
    TEXT_COLOUR = 0
};
const char mark_text[2] = {(char)0xBB, 0};

bool usable(const Entry& e) {
    return e.region.action != PASTE_LAYOUT || layout_clipboard.filled;
}

const Rect& rect_of(int16_t k) {
    return entries[k].region.rect;
}

void wipe(int16_t x1, int16_t y1, int16_t y2) {
    hide_pointer();
    fill_box(x1, y1, MARK_RIGHT, y2, FACE);
    show_pointer();
}

void remove_highlight(void) {
    uint8_t j = base_editor.highlighted_option;
    if (j >= OPTION_ENTRIES) return;
    const Rect& r = rect_of(j);
    hide_pointer();
    draw_frame(r.x1, r.y1, r.x2, r.y2, FACE);
    show_pointer();
}

// The mark of an entry appears one column at a time, 90 retraces in all;
// the last column stays covered until the panel is drawn again.
void reveal_mark(const Entry& e) {
    for (int16_t v = 0; v < MARK_STEPS; v++) {
        for (int i = 0; i < RETRACES_PER_STEP; i++) {
            wait_vertical_retrace();
            MouseState m = read_mouse();
            poll_events_light(&m.x, &m.y, &m.buttons);
        }
        draw_text(mark_text, MARK_X, e.text_y, TEXT_COLOUR);
        wipe((int16_t)(MARK_X + v), e.text_y, e.wipe_y2);
    }
}

void redraw_grid(void) {
    MouseState m = peek_mouse();  // a tap that comes in now is the loop's
    draw_base_grid(base_editor.current_base, m.x, m.y);
}

void perform(const Entry& e) {
    int16_t base = base_editor.current_base;
    switch ((Operation)e.region.action) {
        case FINISH:
            for (int16_t cell = 0; cell < BASE_GRID_CELLS; cell++)
                if (get_base_byte(base, (int16_t)(BASE_GRID + cell)) != FACILITY_EMPTY)
                    set_base_byte(base, (int16_t)(BASE_DAYS + cell), 0);
            redraw_grid();
            reveal_mark(e);
            option_marks = (uint16_t)((option_marks | MARK_FINISHED) & ~MARK_ONE_DAY);
            wipe(MARK_X, entries[ONE_DAY].text_y, entries[ONE_DAY].wipe_y2);
            break;
        case ONE_DAY:
            for (int16_t cell = 0; cell < BASE_GRID_CELLS; cell++)
                if (get_base_byte(base, (int16_t)(BASE_GRID + cell)) != FACILITY_EMPTY &&
                    get_base_byte(base, (int16_t)(BASE_DAYS + cell)) != 0)
                    set_base_byte(base, (int16_t)(BASE_DAYS + cell), 1);
            redraw_grid();
            reveal_mark(e);
            option_marks |= MARK_ONE_DAY;
            break;
        case CRAFT_OPTION:
            apply_craft_option();
            reveal_mark(e);
            option_marks |= MARK_CRAFT;
            break;
        case COPY_LAYOUT:
            layout_clipboard.filled = 1;
            for (int16_t i = 0; i < LAYOUT_CLIPBOARD_BYTES; i++)
                layout_clipboard.bytes[i] = (uint8_t)get_base_byte(base, (int16_t)(LAYOUT_FIRST_OFFSET + i));
            reveal_mark(e);
            option_marks |= MARK_LAYOUT_COPIED;
            break;
        case PASTE_LAYOUT:
            for (int16_t i = 0; i < LAYOUT_CLIPBOARD_BYTES; i++)
                set_base_byte(base, (int16_t)(LAYOUT_FIRST_OFFSET + i), layout_clipboard.bytes[i]);
            redraw_grid();
            draw_base_counters(base);
            break;
        case SETTINGS:
            run_settings_screen();
            draw_base_screen(base, base_editor.panel_mode);
            break;
    }
}

}  // namespace

void draw_option_texts(void) {
    int16_t saved = text_align;
    text_align = 2;
    for (const Entry& e : entries) draw_text(message_text(e.message), TEXT_CENTRE, e.text_y, TEXT_COLOUR);
    text_align = saved;
    // The panel is drawn without the raised frame of an entry.
    base_editor.highlighted_option = NO_OPTION;
}

void draw_option_marks(void) {
    int16_t saved = text_align;
    text_align = 1;
    for (const Entry& e : entries)
        if (e.mark && (option_marks & e.mark)) draw_text(mark_text, MARK_X, e.text_y, TEXT_COLOUR);
    text_align = saved;
}

int16_t option_at(int16_t x, int16_t y) {
    for (int16_t k = 0; k < OPTION_ENTRIES; k++)
        if (inside_rect(rect_of(k), x, y)) return k;
    return NO_OPTION_ENTRY;
}

void point_at_option(int16_t k, uint16_t* buttons) {
    if (k < 0 || k >= OPTION_ENTRIES) return;
    const Entry& e = entries[k];
    show_hint(region_hint(e.region, !usable(e)));
    if (k != base_editor.highlighted_option && usable(e)) {
        remove_highlight();
        const Rect& r = rect_of(k);
        draw_raised_edges(r.x1, r.y1, r.x2, r.y2);
        base_editor.highlighted_option = (uint8_t)k;
    }
    if (!*buttons || !usable(e)) return;
    const Rect& r = rect_of(k);
    if (track_picture_button((int16_t)(r.x1 - 1), (int16_t)(r.y1 - 1), (int16_t)(r.x2 + 1), (int16_t)(r.y2 + 1)) != 1)
        return;
    perform(e);
    if (e.mark) *buttons = 0;
}

void leave_options(void) {
    if (base_editor.highlighted_option == NO_OPTION) return;
    remove_highlight();
    base_editor.highlighted_option = NO_OPTION;
}

void erase_day_marks(void) {
    wipe(MARK_X, entries[FINISH].text_y, entries[FINISH].wipe_y2);
    wipe(MARK_X, entries[ONE_DAY].text_y, entries[ONE_DAY].wipe_y2);
}
