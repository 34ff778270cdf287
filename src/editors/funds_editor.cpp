// The funds editor. It loads LIGLOB.DAT when it opens, shows the funds as
// loaded beside an edit field, and writes the file only when the user
// stores the edited amount (the save button or Enter).
#include "editors/funds_editor.h"

#include <cstdio>

#include "editors/editor_kit.h"
#include "runtime/catalogue.h"
#include "savegame/funds.h"
#include "savegame/gamefile.h"
#include "savegame/slots.h"
#include "screen/entry.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/regions.h"
#include "screen/widgets.h"

namespace {

// The window, its labels and boxes, and its three buttons, in the order of
// FundsElement. A label is drawn so that it ends at x2, with its top at y1.
enum FundsElement { WINDOW, LOADED_LABEL, LOADED_BOX, EDIT_LABEL, EDIT_BOX, STORE, LARGEST, LEAVE };

struct Element {
    Rect rect;
    int16_t message;  // title, label or button text; -1 for the boxes
};

const Element layout[] = {
    {{150, 150, 489, 329}, 9},   // window
    {{0, 199, 257, 199}, 17},    // "current funds" label
    {{288, 196, 445, 218}, -1},  // the funds as loaded
    {{0, 238, 257, 238}, 18},    // "new funds" label
    {{288, 236, 445, 258}, -1},  // the edit field
    {{205, 298, 283, 319}, 13},  // store the edited funds
    {{283, 298, 361, 319}, 14},  // put the largest funds into the field
    {{361, 298, 435, 319}, 16},  // leave without storing
};

const FundsElement buttons[] = {STORE, LARGEST, LEAVE};

enum { EDIT_LENGTH = 10, TEXT_ROOM = 16 };
const int32_t LARGEST_FUNDS = 2147483647;

void draw_right_ended(const Element& e) {
    const char* text = message_text(e.message);
    draw_text(text, (int16_t)(e.rect.x2 - text_width(text)), e.rect.y1, 0);
}

void draw_box(const Element& e, const char* text) {
    draw_text_box(text, e.rect.x1, e.rect.y1, e.rect.x2, e.rect.y2);
}

void draw_button(const Element& e) {
    draw_label(message_text(e.message), e.rect.x1, e.rect.y1, e.rect.x2, e.rect.y2);
}

void draw_funds_window(const char* loaded, const char* edit) {
    const Rect& w = layout[WINDOW].rect;
    draw_titled_panel(message_text(layout[WINDOW].message), w.x1, w.y1, w.x2, w.y2);
    draw_right_ended(layout[LOADED_LABEL]);
    draw_box(layout[LOADED_BOX], loaded);
    draw_right_ended(layout[EDIT_LABEL]);
    draw_box(layout[EDIT_BOX], edit);
    for (FundsElement b : buttons) draw_button(layout[b]);
}

// The funds a typed text stands for: leading blanks (space, 9 to 13), one
// optional sign, then decimal digits up to the first other character; no
// digits give 0, and an amount beyond the 32-bit range gives its nearest
// limit.
int32_t funds_from_text(const char* text) {
    const unsigned char* p = (const unsigned char*)text;
    while (*p == ' ' || (*p >= 9 && *p <= 13)) p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Past 2^31 the amount can only end at a limit; stop counting there.
    int64_t amount = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        if (amount <= (int64_t)LARGEST_FUNDS + 1) amount = amount * 10 + (*p - '0');
    }
    if (negative) amount = -amount;
    if (amount > LARGEST_FUNDS) return LARGEST_FUNDS;
    if (amount < -(int64_t)LARGEST_FUNDS - 1) return -LARGEST_FUNDS - 1;
    return (int32_t)amount;
}

// false when the player chose not to save over another program's change:
// the editor then stays open with the edit.
bool store_funds(const char* edit) {
    set_funds(funds_from_text(edit));
    return save_funds(current_save_dir) != SAVE_DECLINED;
}

}  // namespace

void run_funds_editor(void) {
    int16_t loaded_funds = load_funds(current_save_dir);
    if (loaded_funds != 0) {
        // A file too long has been told already.
        if (loaded_funds == 1) show_load_failure("LIGLOB.DAT");
        return;
    }
    int32_t funds;
    get_funds(&funds);
    char loaded[TEXT_ROOM], edit[TEXT_ROOM];
    snprintf(loaded, sizeof loaded, "%ld", (long)funds);
    snprintf(edit, sizeof edit, "%ld", (long)funds);
    // The texts in the boxes start at their left edge.
    int16_t saved_align = text_align;
    text_align = 1;
    draw_funds_window(loaded, edit);

    const Rect& field = layout[EDIT_BOX].rect;
    bool done = false;
    while (!done) {
        int16_t result = edit_text_field(edit, EDIT_LENGTH, field.x1, field.y1, field.x2, field.y2);
        if (result == FIELD_CLICK_OUTSIDE) {
            // The field took the press; a look shows it again (a tap too).
            MouseState m = peek_mouse();
            poll_events(&m.x, &m.y, &m.buttons);
            for (FundsElement b : buttons) {
                const Rect& r = layout[b].rect;
                if (!inside_strict(r, m.x, m.y)) continue;
                if (track_button(message_text(layout[b].message), r.x1, r.y1, r.x2, r.y2) != 1) break;
                if (b == STORE) {
                    done = store_funds(edit);
                    if (!done) draw_funds_window(loaded, edit);  // over the question's box
                } else if (b == LARGEST) {
                    snprintf(edit, sizeof edit, "%ld", (long)LARGEST_FUNDS);
                } else {
                    done = true;
                }
                break;
            }
        } else if (result == FIELD_ENTER) {
            done = store_funds(edit);
            if (!done) draw_funds_window(loaded, edit);
        } else if (result == FIELD_ESC) {
            done = true;
        }
    }
    text_align = saved_align;
}
