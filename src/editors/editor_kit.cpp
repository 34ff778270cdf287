// The pieces the editor screens share: the plus and minus buttons' repeat
// and steps, greyed faces, the base tabs and the failure boxes.
#include "editors/editor_kit.h"

#include <cstdio>

#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"
#include "savegame/bases.h"
#include "savegame/gamefile.h"
#include "savegame/slots.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/video.h"
#include "screen/widgets.h"

namespace {

enum {
    FACE_COLOUR = 7, PATH_SIZE = SAVE_DIR_SIZE + 16, BOX_TEXT_SIZE = 256
};

const char* const tab_labels[BASE_TAB_COUNT] = {"1", "2", "3", "4", "5", "6", "7", "8"};

Rect tab_face(int16_t k) {
    return {(int16_t)(371 + 20 * k), 134, (int16_t)(389 + 20 * k), 152};
}

// The part of a missing base's tab that is greyed: one column less on the
// left for every tab but the first.
Rect tab_grey(int16_t k) {
    return {(int16_t)(k == 0 ? 371 : 372 + 20 * k), 135, (int16_t)(388 + 20 * k), 151};
}

// cause: why it failed (DOS_CAUSE_..., the box's title), or none.
void show_path_box(int16_t message, const char* file_name, int16_t cause = DOS_CAUSE_NONE) {
    char path[PATH_SIZE];
    snprintf(path, sizeof path, "%s%s", current_save_dir, file_name);
    char text[BOX_TEXT_SIZE];
    format_message_text(text, sizeof text, message, path, nullptr);
    const char* why = cause_text(cause);
    message_box(why ? why : message_text(MSG_ERROR), text, message_text(MSG_OK));
}

}  // namespace

#define TAB(k) {{370 + 20 * (k), 133, 390 + 20 * (k), 153}, HINT_BASE_TAB, (k), NO_RECT, HINT_BASE_TAB_MISSING}
const Region base_tab_regions[BASE_TAB_COUNT] = {TAB(0), TAB(1), TAB(2), TAB(3), TAB(4), TAB(5), TAB(6), TAB(7)};
#undef TAB

RepeatState start_repeat(int16_t first_delay, const FieldHook* hook) {
    MouseState m = read_mouse();
    return {(int16_t)(REPEAT_EVERY - first_delay), 1, hook, m.x, m.y};
}

int16_t repeat_pass(RepeatState* repeat) {
    if (!repeat->held) return REPEAT_DONE;
    MouseState m = read_mouse();
    const FieldHook* hook = repeat->hook;
    if (hook && hook->run) hook->run(FRAME_STEP, hook->arg, m.x, m.y);
    wait_vertical_retrace();
    if (hook && hook->run) hook->run(FRAME_DRAW, hook->arg, m.x, m.y);
    // poll_events turns a held Ctrl (and Insert, Space, Enter) into a press.
    poll_events(&m.x, &m.y, &m.buttons);
    repeat->x = m.x;
    repeat->y = m.y;
    repeat->held = m.buttons != 0;
    if (++repeat->counter < REPEAT_EVERY) return REPEAT_WAIT;
    repeat->counter = 0;
    return REPEAT_STEP;
}

bool next_repeat_step(RepeatState* repeat) {
    for (;;) {
        int16_t pass = repeat_pass(repeat);
        if (pass == REPEAT_DONE) return false;
        if (pass == REPEAT_STEP) return true;
    }
}

int16_t step_value(const StepRule& rule, int16_t value, int16_t direction) {
    if (direction >= 0) {
        int32_t v = (int32_t)value + rule.amount;
        if (rule.byte_wide) v &= 0xFF;
        return (int16_t)(v > rule.limit ? 0 : v);
    }
    return value >= rule.amount ? (int16_t)(value - rule.amount) : rule.limit;
}

void grey_face(const Rect& face, int16_t parity) {
    hide_pointer();
    for (int16_t y = face.y1; y <= face.y2; y++) {
        for (int16_t x = face.x1; x <= face.x2; x++) {
            if (((x + y) & 1) == parity) put_pixel(x, y, FACE_COLOUR);
        }
    }
    show_pointer();
}

RegionMask base_tabs_disabled(int16_t base_count) {
    RegionMask mask = 0;
    for (int16_t k = 0; k < BASE_TAB_COUNT; k++) mask = set_region_disabled(mask, k, !base_tab_usable(k, base_count));
    return mask;
}

int16_t base_tab_at(int16_t x, int16_t y) {
    return find_region(base_tab_regions, BASE_TAB_COUNT, x, y);
}

bool base_tab_usable(int16_t k, int16_t base_count) {
    return k == 0 || k < base_count;
}

void draw_base_tabs(int16_t current, int16_t base_count) {
    for (int16_t k = 0; k < BASE_TAB_COUNT; k++) {
        const Rect& r = base_tab_regions[k].rect;
        draw_label(tab_labels[k], r.x1, r.y1, r.x2, r.y2);
    }
    if (current >= 0 && current < BASE_TAB_COUNT) {
        Rect f = tab_face(current);
        draw_button_down(tab_labels[current], f.x1, f.y1, f.x2, f.y2);
    }
    grey_missing_tabs(base_count);
}

void grey_missing_tabs(int16_t base_count) {
    for (int16_t k = base_count < 0 ? 0 : base_count; k < BASE_TAB_COUNT; k++) grey_face(tab_grey(k), GREY_ODD);
}

void move_base_tab(int16_t from, int16_t to, int16_t base_count) {
    Rect f = tab_face(to);
    draw_button_down(tab_labels[to], f.x1, f.y1, f.x2, f.y2);
    if (from >= 0 && from < BASE_TAB_COUNT && from != to) {
        Rect old = tab_face(from);
        draw_button_up(tab_labels[from], old.x1, old.y1, old.x2, old.y2);
    }
    grey_missing_tabs(base_count);
}

int16_t track_base_tab(int16_t k) {
    const Rect& r = base_tab_regions[k].rect;
    return track_button(tab_labels[k], r.x1, r.y1, r.x2, r.y2);
}

void show_load_failure(const char* file_name) {
    if (!current_save_dir[0]) {
        message_box(message_text(MSG_ERROR), message_text(MSG_NO_GAME), message_text(MSG_OK));
        return;
    }
    show_path_box(MSG_CANNOT_OPEN, file_name);
}

void show_save_failure(const char* file_name) {
    show_path_box(MSG_CANNOT_CREATE, file_name, last_save_cause);
}

int16_t report_save(int16_t result, const char* file_name) {
    switch (result) {
        case SAVE_OK:
        case SAVE_DECLINED:  // the player chose to keep the game's change: nothing to tell
            break;
        case SAVE_LOCKED:
        case SAVE_PENDING:
        case SAVE_UNREADABLE:
        case SAVE_NO_BACKUP:
        case SAVE_READ_ONLY:
        case SAVE_UNCONFIRMED:
        case SAVE_DAMAGED: {
            char path[GAME_PATH_SIZE];
            form_game_path(path, current_save_dir, file_name);
            show_save_failure(path, result);
            break;
        }
        default:
            show_save_failure(file_name);
            break;
    }
    return result;
}

int16_t edit_base_name(int16_t base, const FieldHook& hook) {
    reset_status_line();
    char name[BASE_NAME_SIZE];
    get_base_name(base, name);
    int16_t result = edit_text_field(name, BASE_NAME_LENGTH, BASE_NAME_X1, BASE_NAME_Y1, BASE_NAME_X2, BASE_NAME_Y2,
                                     hook);
    if (result == FIELD_CLICK_OUTSIDE) {
        // The field took the press; a look shows it again (a tap too).
        MouseState m = peek_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
        wait_vertical_retrace();
    }
    if (result == FIELD_CLICK_OUTSIDE || result == FIELD_ENTER) {
        draw_text_box(name, BASE_NAME_X1, BASE_NAME_Y1, BASE_NAME_X2, BASE_NAME_Y2);
        if (set_base_name(base, name) != 0) {
            char text[BOX_TEXT_SIZE];
            format_message_text(text, sizeof text, MSG_CANNOT_CREATE, name, nullptr);
            message_box(message_text(MSG_ERROR), text, message_text(MSG_OK));
            return BASE_NAME_REFUSED;
        }
    } else if (result == FIELD_ESC) {
        draw_base_name(base);
    }
    return result;
}

void draw_base_name(int16_t base) {
    char name[BASE_NAME_SIZE];
    get_base_name(base, name);
    draw_text_box(name, BASE_NAME_X1, BASE_NAME_Y1, BASE_NAME_X2, BASE_NAME_Y2);
}
