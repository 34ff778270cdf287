// The soldier editor. Everything is edited in the soldier file image through
// its accessors, so the screen shows plain values: the improvements and the
// step count of the file stay hidden. The plus and minus buttons wrap around
// freely; the limits of KORVADEN.CFG belong to the actions menu alone.
#include "editors/soldier_editor.h"

#include <cstdio>

#include "editors/editor_kit.h"
#include "editors/soldier_actions.h"
#include "editors/soldier_list.h"
#include "resources/items.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"
#include "savegame/gamefile.h"
#include "savegame/slots.h"
#include "savegame/soldiers.h"
#include "screen/entry.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "screen/widgets.h"

namespace {

enum {
    ARMOUR_RECORD = 43, STATUS_FLAGGED = 0xFF, NAME_FIELD_LENGTH = 22, TALLY_MAXIMUM = 9999,
    RED = 12, FACE = 7, OUTLINE = 0
};

enum Kind : int16_t { WINDOW, BUTTON, NAME_FIELD, STATE_AREA, LABEL, VALUE_BOX, PLUS, MINUS, CHOICE_BOX };

enum Action : int16_t {
    ACT_NONE, ACT_MENU, ACT_SAVE, ACT_EXIT, ACT_NAME, ACT_HEAL, ACT_REVIVE, ACT_PREVIOUS, ACT_NEXT,
    ACT_LIST, ACT_BOX, ACT_STEP, ACT_CHOICE
};

// Editor state of the soldier shown.
enum { STATE_NONE = 0, STATE_WOUNDED = 1, STATE_FLAGGED = 2 };

const char previous_text[] = {(char)0xFC, 0};
const char next_text[] = {(char)0xFD, 0};
const char list_text[] = {(char)0xF9, 0};

struct Element {
    Region region;        // the rectangle, the hint and what a press on it does
    Kind kind;
    const char* literal;  // the button's text when it is no message
    int16_t message;      // the button's or the label's message
    int16_t field;        // the record offset of a value, or the armour of a box
};

// A label is placed by the right end of its text and its top.
constexpr Element label(int16_t right, int16_t top, int16_t message) {
    return Element{make_region(right, top, right, top, NO_HINT, ACT_NONE), LABEL, nullptr, message, 0};
}

constexpr Element box(int16_t x1, int16_t y1, int16_t hint, int16_t field) {
    return Element{make_region(x1, y1, (int16_t)(x1 + 40), (int16_t)(y1 + 20), hint, hint == NO_HINT ? ACT_NONE : ACT_BOX),
                   VALUE_BOX, nullptr, -1, field};
}

constexpr Element plus(int16_t x1, int16_t y1, int16_t hint, int16_t field) {
    return Element{make_region(x1, y1, (int16_t)(x1 + 20), (int16_t)(y1 + 20), hint, ACT_STEP), PLUS, "+", -1, field};
}

constexpr Element minus(int16_t x1, int16_t y1, int16_t hint, int16_t field) {
    return Element{make_region(x1, y1, (int16_t)(x1 + 20), (int16_t)(y1 + 20), hint, ACT_STEP), MINUS, "-", -1, field};
}

constexpr Element choice(int16_t x1, int16_t hint, int16_t armour) {
    return Element{make_region(x1, 317, (int16_t)(x1 + 20), 337, hint, ACT_CHOICE), CHOICE_BOX, nullptr, -1, armour};
}

// The screen, in the order it is drawn. Rows of the attribute grid are 31
// pixels apart; the left column's value boxes start at x 211, the right
// column's at 407, each followed by its plus and minus buttons.
const Element layout[] = {
    {make_region(WINDOW_RECT, NO_HINT, ACT_NONE), WINDOW, nullptr, MSG_TITLE, 0},
    {make_region(CLOSE_BOX_RECT, NO_HINT, ACT_NONE), BUTTON, close_box_text, -1, 0},  // the poll's close box
    {make_region(271, 355, 408, 375, 405, ACT_MENU), BUTTON, nullptr, MSG_ACTIONS, 0},
    {make_region(410, 355, 470, 375, 203, ACT_SAVE), BUTTON, nullptr, MSG_SAVE, 0},
    {make_region(470, 355, 530, 375, 204, ACT_EXIT), BUTTON, nullptr, MSG_EXIT, 0},
    {make_region(150, 133, 347, 153, 235, ACT_NAME), NAME_FIELD, nullptr, -1, SOLDIER_NAME},
    {make_region(407, 133, 487, 153, 239, ACT_HEAL), STATE_AREA, nullptr, MSG_HEAL, STATE_WOUNDED},
    {make_region(407, 133, 487, 153, 240, ACT_REVIVE), STATE_AREA, nullptr, MSG_REVIVE, STATE_FLAGGED},
    {make_region(130, 133, 150, 153, 236, ACT_PREVIOUS), BUTTON, previous_text, -1, 0},
    {make_region(347, 133, 367, 153, 237, ACT_NEXT), BUTTON, next_text, -1, 0},
    {make_region(367, 133, 387, 153, 238, ACT_LIST), BUTTON, list_text, -1, 0},
    label(206, 165, 21), label(204, 196, 22), label(204, 227, 23), label(204, 258, 24), label(204, 289, 25),
    label(204, 320, 275), label(400, 165, 26), label(400, 196, 27), label(400, 227, 28), label(400, 258, 29),
    label(400, 289, 30), label(400, 320, 274),
    box(211, 162, 241, 42), plus(251, 162, 242, 42), minus(271, 162, 243, 42),
    box(407, 162, 244, 47), plus(447, 162, 245, 47), minus(467, 162, 246, 47),
    box(211, 193, 247, 44), plus(251, 193, 248, 44), minus(271, 193, 249, 44),
    box(407, 193, 250, 48), plus(447, 193, 251, 48), minus(467, 193, 252, 48),
    box(211, 224, 253, 43), plus(251, 224, 254, 43), minus(271, 224, 255, 43),
    box(407, 224, 256, 46), plus(447, 224, 257, 46), minus(467, 224, 258, 46),
    box(211, 255, NO_HINT, SOLDIER_STEPPED), plus(251, 255, 260, SOLDIER_STEPPED), minus(271, 255, 261, SOLDIER_STEPPED),
    box(407, 255, 262, 50), plus(447, 255, 263, 50), minus(467, 255, 264, 50),
    box(211, 286, 265, 45), plus(251, 286, 266, 45), minus(271, 286, 267, 45),
    box(407, 286, 268, 51), plus(447, 286, 269, 51), minus(467, 286, 270, 51),
    box(211, 317, 280, SOLDIER_TALLY), plus(251, 317, 277, SOLDIER_TALLY), minus(271, 317, 278, SOLDIER_TALLY),
    choice(407, 279, 0), choice(427, 390, 1), choice(447, 391, 2), choice(467, 392, 3),
};

// The armour strip under the four boxes, and the area a repaint must reach
// to draw it.
const Rect armour_strip = {407, 317, 486, 337};
const int16_t armour_picture_x[3] = {408, 440, 472};
// What the message box of a failed save covers.
const Rect message_box_area = {200, 190, 439, 290};

// Editor variables, alive while the screen is open.
int16_t current_soldier;
int16_t soldier_count;
uint8_t editor_state;
uint8_t shown_choice;
bool done;

const char* element_text(const Element& e) {
    return e.literal ? e.literal : message_text(e.message);
}

const Element& element_of(Kind kind, int16_t field) {
    for (const Element& e : layout) {
        if (e.kind == kind && e.field == field) return e;
    }
    return layout[0];
}

uint8_t state_of(int16_t soldier) {
    if (get_soldier_byte(soldier, SOLDIER_STATUS) == STATUS_FLAGGED) return STATE_FLAGGED;
    if (get_soldier_byte(soldier, SOLDIER_STATUS_COUNT) >= 1) return STATE_WOUNDED;
    return STATE_NONE;
}

void draw_name_field(const char* name) {
    const Rect& r = element_of(NAME_FIELD, SOLDIER_NAME).region.rect;
    draw_text_box(name, r.x1, r.y1, r.x2, r.y2);
}

void draw_stored_name(int16_t soldier) {
    char name[SOLDIER_NAME_LENGTH + 1];
    get_soldier_name(soldier, name);
    draw_name_field(name);
}

// The status text at the right end of the name field, in red.
void draw_status_text(int16_t soldier) {
    char text[TEXT_SIZE];
    format_soldier_status(soldier, text, sizeof text);
    if (!text[0]) return;
    draw_text_right(text, 340, 136, RED);
}

// The state area without a button: the text of the soldier's status code on
// the window's face.
void draw_status_code(int16_t soldier) {
    const Rect& r = element_of(STATE_AREA, STATE_WOUNDED).region.rect;
    hide_pointer();
    fill_box(r.x1, r.y1, r.x2, r.y2, FACE);
    show_pointer();
    draw_text(message_text((int16_t)(MSG_RANKS + get_soldier_byte(soldier, SOLDIER_STATUS))), r.x1, 136, OUTLINE);
}

void draw_state_area(int16_t soldier) {
    uint8_t state = state_of(soldier);
    if (state == STATE_NONE) {
        draw_status_code(soldier);
        return;
    }
    const Element& e = element_of(STATE_AREA, state);
    const Rect& r = e.region.rect;
    draw_label(element_text(e), r.x1, r.y1, r.x2, r.y2);
}

void draw_value(const Element& e, int16_t soldier) {
    const Rect& r = e.region.rect;
    if (e.field == SOLDIER_TALLY) {
        draw_centred_number_box(get_soldier_word(soldier, SOLDIER_TALLY), r.x1, r.y1, r.x2, r.y2);
    } else {
        draw_byte_box(get_soldier_byte(soldier, e.field), r.x1, r.y1, r.x2, r.y2);
    }
}

void draw_all_values(int16_t soldier) {
    for (const Element& e : layout) {
        if (e.kind == VALUE_BOX) draw_value(e, soldier);
    }
}

void press_choice(uint8_t armour) {
    if (armour > 3) return;
    Rect r = inner_rect(element_of(CHOICE_BOX, armour).region.rect);
    press_picture(r.x1, r.y1, r.x2, r.y2);
}

void release_choice(uint8_t armour) {
    if (armour > 3) return;
    Rect r = inner_rect(element_of(CHOICE_BOX, armour).region.rect);
    release_picture(r.x1, r.y1, r.x2, r.y2);
}

bool clip_reaches(const Rect& r) {
    return clip_x1 <= r.x2 && r.x1 <= clip_x2 && clip_y1 <= r.y2 && r.y1 <= clip_y2;
}

void draw_armour_strip(uint8_t shown) {
    if (!clip_reaches(armour_strip)) return;
    hide_pointer();
    for (int16_t k = 0; k < 3; k++) {
        draw_icon32(item_picture(frame_picture(ARMOUR_RECORD, k)), armour_picture_x[k], armour_strip.y1, 24);
    }
    draw_line(armour_strip.x1, armour_strip.y1, armour_strip.x1, armour_strip.y2, OUTLINE);
    show_pointer();
    press_choice(shown);
}

void draw_element(const Element& e, int16_t soldier, uint8_t shown) {
    const Rect& r = e.region.rect;
    switch (e.kind) {
        case WINDOW:
            draw_titled_panel(element_text(e), r.x1, r.y1, r.x2, r.y2);
            break;
        case BUTTON:
        case PLUS:
        case MINUS:
            draw_label(element_text(e), r.x1, r.y1, r.x2, r.y2);
            break;
        case NAME_FIELD:
            draw_stored_name(soldier);
            draw_status_text(soldier);
            break;
        case STATE_AREA:
            if (e.field == STATE_WOUNDED) draw_state_area(soldier);  // one area for both buttons
            break;
        case LABEL:
            draw_text_right(element_text(e), r.x1, r.y1, OUTLINE);
            break;
        case VALUE_BOX:
            draw_value(e, soldier);
            break;
        case CHOICE_BOX:
            if (e.field == 0) draw_armour_strip(shown);
            break;
    }
}

// The element whose region the pointer is strictly inside, skipping the
// state button that the soldier's state does not show; null over none.
const Element* element_at(int16_t x, int16_t y) {
    for (const Element& e : layout) {
        if (e.region.action == ACT_NONE && e.region.hint == NO_HINT) continue;
        if (e.kind == STATE_AREA && e.field != editor_state) continue;
        if (inside_strict(e.region.rect, x, y)) return &e;
    }
    return nullptr;
}

// After the shown soldier or its armour changed: the pressed look moves to
// the stored armour (no box looks pressed for a value outside 0 to 3).
void update_choice_boxes(void) {
    uint8_t armour = (uint8_t)get_soldier_byte(current_soldier, SOLDIER_CHOICE);
    if (armour == shown_choice) return;
    release_choice(shown_choice);
    press_choice(armour);
    shown_choice = armour;
}

void show_soldier(void) {
    draw_all_values(current_soldier);
    draw_stored_name(current_soldier);
    draw_status_text(current_soldier);
    editor_state = state_of(current_soldier);
    draw_state_area(current_soldier);
    update_choice_boxes();
}

void repaint(const Rect& area) {
    clip_to(area);
    draw_soldier_editor(current_soldier, shown_choice);
    clip_to_screen();
}

bool press_button(const Element& e) {
    const Rect& r = e.region.rect;
    return track_button(element_text(e), r.x1, r.y1, r.x2, r.y2) == 1;
}

void run_menu(const Element& e) {
    if (!press_button(e)) return;
    Rect face = inner_rect(e.region.rect);
    draw_button_down(element_text(e), face.x1, face.y1, face.x2, face.y2);
    run_soldier_actions(current_soldier, soldier_count);
    repaint(soldier_actions_area);
    draw_all_values(current_soldier);
    editor_state = state_of(current_soldier);
    update_choice_boxes();
    const Rect& r = e.region.rect;
    draw_label(element_text(e), r.x1, r.y1, r.x2, r.y2);
}

// A failed save keeps the editor open with the edits, after saying so.
void save(const Element& e) {
    if (!press_button(e)) return;
    if (report_save(save_soldiers(current_save_dir), "SOLDIER.DAT") == SAVE_OK) {
        done = true;
        return;
    }
    repaint(message_box_area);
}

void edit_name(const Element& e) {
    const Rect& r = e.region.rect;
    char name[SOLDIER_NAME_LENGTH + 1];  // a stored name of 23 to 25 characters enters whole
    get_soldier_name(current_soldier, name);
    int16_t result = edit_text_field(name, NAME_FIELD_LENGTH, r.x1, r.y1, r.x2, r.y2);
    if (result == FIELD_CLICK_OUTSIDE || result == FIELD_ENTER) {
        // The field took the press; a look shows it again (a tap too).
        MouseState m = peek_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
        draw_name_field(name);
        set_soldier_name(current_soldier, name);
    } else if (result == FIELD_ESC) {
        draw_stored_name(current_soldier);
    }
    // Tab stores nothing: the field shows the typed text until it is redrawn.
    draw_status_text(current_soldier);
}

// The status buttons: heal clears the days of recovery, revive the status
// code and the days as well.
void clear_state(const Element& e) {
    if (!press_button(e)) return;
    if (e.region.action == ACT_REVIVE) {
        set_soldier_byte(current_soldier, SOLDIER_STATUS, 0);
        set_soldier_byte(current_soldier, SOLDIER_STATUS + 1, 0);
    }
    set_soldier_byte(current_soldier, SOLDIER_STATUS_COUNT, 0);
    draw_stored_name(current_soldier);
    draw_status_code(current_soldier);
    editor_state = STATE_NONE;
}

void step_to(int16_t soldier) {
    current_soldier = soldier;
    show_soldier();
}

void open_list(const Element& e) {
    if (!press_button(e)) return;
    Rect face = inner_rect(e.region.rect);
    draw_button_down(element_text(e), face.x1, face.y1, face.x2, face.y2);
    run_soldier_list(&current_soldier, soldier_count, &shown_choice);
    editor_state = state_of(current_soldier);
    update_choice_boxes();
    draw_button_up(element_text(e), face.x1, face.y1, face.x2, face.y2);
}

// Whatever way the field was left, its value is stored: Esc stores the
// shown value back, which folds an improvement into the base value.
void edit_value(const Element& e) {
    const Rect& r = e.region.rect;
    if (e.field == SOLDIER_TALLY) {
        int16_t tally = get_soldier_word(current_soldier, SOLDIER_TALLY);
        edit_number_field(&tally, TALLY_MAXIMUM, r.x1, r.y1, r.x2, r.y2);
        set_soldier_word(current_soldier, SOLDIER_TALLY, tally);
    } else {
        uint8_t value = (uint8_t)get_soldier_byte(current_soldier, e.field);
        edit_byte_field(&value, r.x1, r.y1, r.x2, r.y2);
        set_soldier_byte(current_soldier, e.field, value);
    }
}

// The tally counts down from any value but 0, a negative one too (the word
// wraps round below -32768); only 0 turns into 9999.
int16_t step_tally(int16_t v, int16_t direction) {
    if (direction == STEP_MINUS && v != 0) return (int16_t)(v - 1);
    return step_value(STEP_COUNT_9999, v, direction);
}

void apply_step(int16_t field, int16_t direction) {
    if (field == SOLDIER_TALLY) {
        int16_t v = get_soldier_word(current_soldier, field);
        set_soldier_word(current_soldier, field, step_tally(v, direction));
    } else {
        const StepRule& rule = field == SOLDIER_STEPPED ? STEP_TENS_TO_110 : STEP_BYTE;
        int16_t v = get_soldier_byte(current_soldier, field);
        set_soldier_byte(current_soldier, field, step_value(rule, v, direction));
    }
    draw_value(element_of(VALUE_BOX, field), current_soldier);
}

// One step at once, then the auto-repeat while the button (or Ctrl) is held.
void step_button(const Element& e) {
    Rect face = inner_rect(e.region.rect);
    int16_t direction = e.kind == PLUS ? STEP_PLUS : STEP_MINUS;
    draw_button_down(element_text(e), face.x1, face.y1, face.x2, face.y2);
    apply_step(e.field, direction);
    RepeatState repeat = start_repeat(REPEAT_DELAY, nullptr);
    while (next_repeat_step(&repeat)) apply_step(e.field, direction);
    draw_button_up(element_text(e), face.x1, face.y1, face.x2, face.y2);
}

void choose_armour(const Element& e) {
    const Rect& r = e.region.rect;
    uint8_t armour = (uint8_t)e.field;
    int16_t clicked = track_picture_button(r.x1, r.y1, r.x2, r.y2);
    if (clicked == 1) set_soldier_byte(current_soldier, SOLDIER_CHOICE, armour);
    if (armour == shown_choice) {
        // The box was pressed before the tracking began: its pixels are
        // moved once, but the tracking left raised edges on them.
        Rect face = inner_rect(r);
        draw_sunken_edges(face.x1, face.y1, face.x2, face.y2);
    } else if (clicked == 1) {
        release_choice(shown_choice);
        press_choice(armour);
        shown_choice = armour;
    }
}

void act_on(const Element& e) {
    switch (e.region.action) {
        case ACT_MENU: run_menu(e); break;
        case ACT_SAVE: save(e); break;
        case ACT_EXIT:
            if (press_button(e)) done = true;
            break;
        case ACT_NAME: edit_name(e); break;
        case ACT_PREVIOUS:
            if (press_button(e)) step_to(current_soldier == 0 ? (int16_t)(soldier_count - 1) : (int16_t)(current_soldier - 1));
            break;
        case ACT_NEXT:
            if (press_button(e)) step_to(current_soldier >= soldier_count - 1 ? 0 : (int16_t)(current_soldier + 1));
            break;
        case ACT_LIST: open_list(e); break;
        case ACT_HEAL:
        case ACT_REVIVE: clear_state(e); break;
        case ACT_BOX: edit_value(e); break;
        case ACT_STEP: step_button(e); break;
        case ACT_CHOICE: choose_armour(e); break;
        default: break;
    }
}

// A SOLDIER.DAT whose first record holds no soldier: there is nobody to
// show, so the editor says so and does not open.
void show_no_soldiers(void) {
    char path[GAME_PATH_SIZE];
    char text[TEXT_SIZE * 2];
    form_game_path(path, current_save_dir, "SOLDIER.DAT");
    format_message_text(text, sizeof text, MSG_NO_SOLDIERS, path, nullptr);
    message_box(message_text(MSG_ERROR), text, message_text(MSG_OK));
}

}  // namespace

void format_soldier_status(int16_t soldier, char* text, size_t size) {
    uint8_t state = state_of(soldier);
    int16_t days = get_soldier_byte(soldier, SOLDIER_STATUS_COUNT);
    if (state == STATE_FLAGGED) snprintf(text, size, "%s", message_text(MSG_KILLED));
    else if (state == STATE_WOUNDED && days == 1) snprintf(text, size, "%s", message_text(MSG_ONE_DAY_WOUNDED));
    else if (state == STATE_WOUNDED) snprintf(text, size, "%d %s", days, message_text(MSG_DAYS_WOUNDED));
    else if (size) text[0] = 0;
}

void draw_soldier_editor(int16_t soldier, uint8_t shown) {
    for (const Element& e : layout) draw_element(e, soldier, shown);
}

void run_soldier_editor(void) {
    if (load_soldiers(current_save_dir) != 0) {
        show_load_failure("SOLDIER.DAT");
        return;
    }
    soldier_count = count_soldiers();
    if (soldier_count == 0) {
        show_no_soldiers();
        return;
    }
    current_soldier = 0;
    editor_state = state_of(current_soldier);
    shown_choice = (uint8_t)get_soldier_byte(current_soldier, SOLDIER_CHOICE);
    draw_soldier_editor(current_soldier, shown_choice);
    done = false;
    while (!done) {
        MouseState m = read_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
        const Element* e = element_at(m.x, m.y);
        if (e && e->region.hint != NO_HINT) show_hint(e->region.hint);
        else clear_hint();
        if (e && m.buttons) act_on(*e);
        switch_text_pointer(soldier_zones, m.x, m.y);
    }
}
