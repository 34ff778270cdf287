// The soldier actions menu. Every value goes into the soldier file image
// through set_soldier_byte, so improvements are folded away and the stepped
// attribute keeps multiples of 10. The limits come from KORVADEN.CFG;
// randomise draws from the generator seeded at start-up, so a run with the
// same clock gives the same values.
#include "editors/soldier_actions.h"

#include "editors/run_state.h"
#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "runtime/config.h"
#include "runtime/random.h"
#include "savegame/soldiers.h"
#include "screen/entry.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/video.h"
#include "screen/widgets.h"

const Rect soldier_actions_area = {220, 263, 406, 355};

namespace {

enum Action : int16_t { RANDOMISE, MAXIMISE_SOLDIER, MAXIMISE_ALL, COPY_TO_ALL, REMEMBER, PASTE, NO_ENTRY = -1 };

struct Entry {
    Region region;  // hovered strictly inside; the hint; the action
    Rect band;      // filled when the entry is highlighted
    int16_t text;   // message
    int16_t top;    // the text's top
};

// Entry k hovers while 221 < x < 405 and top < y <= top + 15 (the last one
// up to y 354); its band is filled from the row after the previous entry's.
const Entry entries[] = {
    {{{221, 264, 405, 280}, 407, RANDOMISE, NO_RECT, NO_HINT}, {221, 264, 405, 279}, 406, 264},
    {{{221, 279, 405, 295}, 233, MAXIMISE_SOLDIER, NO_RECT, NO_HINT}, {221, 280, 405, 294}, 19, 279},
    {{{221, 294, 405, 310}, 234, MAXIMISE_ALL, NO_RECT, NO_HINT}, {221, 295, 405, 309}, 20, 294},
    {{{221, 309, 405, 325}, 408, COPY_TO_ALL, NO_RECT, NO_HINT}, {221, 310, 405, 324}, 402, 309},
    {{{221, 324, 405, 340}, 409, REMEMBER, NO_RECT, NO_HINT}, {221, 325, 405, 339}, 403, 324},
    {{{221, 339, 405, 355}, 410, PASTE, NO_RECT, NO_HINT}, {221, 340, 405, 354}, 404, 339},
};
const int16_t entry_count = (int16_t)(sizeof entries / sizeof entries[0]);

const Rect menu_face = {221, 264, 405, 354};
enum { TEXT_X = 230, INK = 0, WHITE = 15, HIGHLIGHT = 1, GREYED = 7, KEY_ENTER = 13, KEY_ESC = 27 };

// The fields every action handles, in the order they are handled; the
// randomise action takes the first ten. The clipboard keeps the choice byte
// first.
enum { SOLDIER_FIELDS = 11, RANDOM_FIELDS = 10 };
const int16_t action_set[SOLDIER_FIELDS] = {42, 44, 43, SOLDIER_STEPPED, 45, 47, 48, 46, 50, 51, SOLDIER_CHOICE};

// The maximum of each field of the action set: the changing attributes 43,
// 44 and 48 take MAX_SOLDIER_CHANGING_VALUE, the others MAX_SOLDIER_VALUE.
int16_t centre_of(int16_t field) {
    return field == 43 || field == 44 || field == 48 ? max_soldier_changing_value : max_soldier_value;
}

const ZoneSet no_zones = {nullptr, 0};

int16_t text_colour(const Entry& e) {
    return e.region.action == PASTE && !attribute_clipboard.valid ? GREYED : INK;
}

void draw_entry(const Entry& e, bool highlighted) {
    hide_pointer();
    fill_box(e.band.x1, e.band.y1, e.band.x2, e.band.y2, highlighted ? HIGHLIGHT : WHITE);
    show_pointer();
    int16_t colour = text_colour(e);
    if (highlighted && colour == INK) colour = WHITE;
    draw_text(message_text(e.text), TEXT_X, e.top, colour);
}

void draw_menu(void) {
    const Rect& a = soldier_actions_area;
    hide_pointer();
    draw_frame(a.x1, a.y1, a.x2, a.y2, INK);
    fill_box(menu_face.x1, menu_face.y1, menu_face.x2, menu_face.y2, WHITE);
    show_pointer();
    for (const Entry& e : entries) draw_text(message_text(e.text), TEXT_X, e.top, text_colour(e));
}

// A value centred on the field's maximum: from centre - range / 2 up to
// about centre + range, kept within 0 to 255. A range of 0 acts as 1.
int16_t random_value(int16_t field, int16_t range, int32_t divisor) {
    int16_t r = next_random();
    int16_t v = (int16_t)(r / divisor + centre_of(field) - range / 2);
    if (v > 255) v = 255;
    if (v < 0) v = 0;
    return v;
}

void randomise(int16_t soldier) {
    int16_t range = random_range ? random_range : 1;
    int32_t divisor = 32768 / range;
    for (int16_t i = 0; i < RANDOM_FIELDS; i++) {
        int16_t field = action_set[i];
        if (field == SOLDIER_STEPPED) {
            int16_t r = next_random();
            set_soldier_byte(soldier, field, r > 16384 ? 110 : r > 0 ? 100 : 90);
        } else {
            set_soldier_byte(soldier, field, random_value(field, range, divisor));
        }
    }
}

void maximise(int16_t soldier) {
    for (int16_t field : action_set) {
        int16_t v = centre_of(field);
        if (field == SOLDIER_STEPPED && v > 110) v = 110;
        if (field == SOLDIER_CHOICE) v = 3;
        set_soldier_byte(soldier, field, v);
    }
}

void copy_to_all(int16_t current, int16_t count) {
    for (int16_t t = 0; t < count; t++) {
        if (t == current) continue;
        for (int16_t field : action_set) set_soldier_byte(t, field, get_soldier_byte(current, field));
    }
}

// The clipboard holds the choice byte first, then the ten attributes.
int16_t clipboard_slot(int16_t i) {
    return i == SOLDIER_FIELDS - 1 ? 0 : (int16_t)(i + 1);
}

void remember(int16_t current) {
    for (int16_t i = 0; i < SOLDIER_FIELDS; i++) {
        attribute_clipboard.values[clipboard_slot(i)] = (uint8_t)get_soldier_byte(current, action_set[i]);
    }
    attribute_clipboard.valid = 1;
}

void paste(int16_t current) {
    if (!attribute_clipboard.valid) return;
    for (int16_t i = 0; i < SOLDIER_FIELDS; i++) {
        set_soldier_byte(current, action_set[i], attribute_clipboard.values[clipboard_slot(i)]);
    }
}

void carry_out(int16_t action, int16_t current, int16_t count) {
    switch (action) {
        case RANDOMISE: randomise(current); break;
        case MAXIMISE_SOLDIER: maximise(current); break;
        case MAXIMISE_ALL:
            for (int16_t t = 0; t < count; t++) maximise(t);
            break;
        case COPY_TO_ALL: copy_to_all(current, count); break;
        case REMEMBER: remember(current); break;
        case PASTE: paste(current); break;
        default: break;
    }
}

int16_t entry_at(int16_t x, int16_t y) {
    for (int16_t k = 0; k < entry_count; k++) {
        if (inside_strict(entries[k].region.rect, x, y)) return k;
    }
    return NO_ENTRY;
}

}  // namespace

void run_soldier_actions(int16_t current, int16_t count) {
    draw_menu();
    int16_t highlighted = NO_ENTRY;
    bool done = false;
    bool acted = false;
    while (!done) {
        MouseState m = read_mouse();
        poll_events_light(&m.x, &m.y, &m.buttons);
        bool press = m.buttons != 0;
        if (key_waiting()) {
            int key = read_key_no_echo();
            if (key == 0) read_key_no_echo();  // the scan code of an extended key
            if (key == KEY_ESC) done = true;
            if (key == KEY_ENTER) press = true;
        }
        int16_t k = entry_at(m.x, m.y);
        if (k != NO_ENTRY) {
            show_hint(entries[k].region.hint);
            if (k != highlighted) {
                if (highlighted != NO_ENTRY) draw_entry(entries[highlighted], false);
                draw_entry(entries[k], true);
                highlighted = k;
            }
            if (press) {
                carry_out(entries[k].region.action, current, count);
                done = acted = true;
            }
        } else if (press) {
            // A press outside the entries closes the menu and is the
            // editor's: a held button stays held, a tap is given back.
            give_back_tap();
            done = true;
        } else if (last_hint != -1) {
            clear_hint();
            if (highlighted != NO_ENTRY) draw_entry(entries[highlighted], false);
            highlighted = NO_ENTRY;
        }
        switch_text_pointer(inside_rect(menu_face, m.x, m.y) ? no_zones : soldier_zones, m.x, m.y);
    }
    // The press that chose an entry stays on the editor's screen, where a
    // value box may lie under it: it is let go here.
    if (acted) wait_for_release();
}
