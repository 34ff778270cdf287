// Entry fields. One loop serves the whole family; what a member changes
// (kind of value, zones, cursor source, hook) is in the FieldMember it
// hands to run_field.
#include "screen/entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/video.h"
#include "screen/widgets.h"

int16_t blink_period = BLINK_PERIOD_DEFAULT;

namespace {

const Rect soldier_rects[] = {
    {151, 134, 346, 152},
    {212, 163, 250, 181}, {212, 194, 250, 212}, {212, 225, 250, 243}, {212, 287, 250, 305}, {212, 318, 250, 336},
    {408, 163, 446, 181}, {408, 194, 446, 212}, {408, 225, 446, 243}, {408, 256, 446, 274}, {408, 287, 446, 305},
};
const Rect base_rects[] = {
    {123, 134, 313, 152}, {316, 356, 354, 374}, {176, 356, 214, 374},
};
const Rect stores_rects[] = {
    {123, 134, 313, 152},
    {391, 161, 429, 179}, {391, 185, 429, 203}, {391, 209, 429, 227}, {391, 233, 429, 251},
    {391, 257, 429, 275}, {391, 281, 429, 299}, {391, 305, 429, 323}, {391, 329, 429, 347},
};

}  // namespace

const ZoneSet soldier_zones = {soldier_rects, (int16_t)(sizeof soldier_rects / sizeof soldier_rects[0])};
const ZoneSet base_zones = {base_rects, (int16_t)(sizeof base_rects / sizeof base_rects[0])};
const ZoneSet stores_zones = {stores_rects, (int16_t)(sizeof stores_rects / sizeof stores_rects[0])};

namespace {

enum {
    KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13, KEY_ESC = 27, CURSOR_COLOUR = 15,
    NUMBER_TEXT_SIZE = 80, BYTE_MAXIMUM = 255
};

const char cursor_text[2] = {(char)221, 0};

enum ValueKind { TEXT_VALUE, NUMBER_VALUE, BYTE_VALUE };

struct FieldMember {
    ValueKind kind;
    const ZoneSet* zones;  // null: the field rectangle without its border
    CursorSource source;
    const FieldHook* hook;
};

struct Field {
    FieldMember member;
    char* text;
    int16_t limit;  // length n of a text; maximum of a number
    int16_t x1, y1, x2, y2;
    bool visible;
    int16_t counter;
};

bool in_zones(const ZoneSet& zones, int16_t x, int16_t y) {
    for (int16_t i = 0; i < zones.count; i++) {
        if (inside_rect(zones.rects[i], x, y)) return true;
    }
    return false;
}

void set_text_pointer(CursorSource source) {
    if (source == CURSOR_FROM_FILE) {
        set_pointer_from_file(TEXT_CURSOR_NAME, TEXT_CURSOR_HOT_X, TEXT_CURSOR_HOT_Y);
    } else {
        set_pointer_from_archive(TEXT_CURSOR_NAME, TEXT_CURSOR_HOT_X, TEXT_CURSOR_HOT_Y);
    }
    pointer_kind = POINTER_TEXT;
}

void switch_pointer(bool inside, CursorSource source) {
    if (inside && pointer_kind != POINTER_TEXT) {
        set_text_pointer(source);
    } else if (!inside && pointer_kind == POINTER_TEXT) {
        set_arrow_pointer();
        pointer_kind = POINTER_ARROW;
    }
}

// Toggles the cursor: xor_text twice leaves the box as it was.
void toggle_cursor(const Field& f) {
    int16_t w = text_width(f.text);
    int16_t x = f.member.kind == TEXT_VALUE ? (int16_t)(f.x1 + 7 + w) : (int16_t)((f.x1 + f.x2 + w) / 2);
    int16_t saved_x2 = clip_x2, saved_y2 = clip_y2;
    if (clip_x2 > f.x2 - 2) clip_x2 = (int16_t)(f.x2 - 2);
    if (clip_y2 > f.y2 - 2) clip_y2 = (int16_t)(f.y2 - 2);
    xor_text(cursor_text, x, (int16_t)(f.y1 + 3), CURSOR_COLOUR);
    clip_x2 = saved_x2;
    clip_y2 = saved_y2;
}

void erase_cursor(Field* f) {
    if (f->visible) toggle_cursor(*f);
    f->visible = false;
}

// The box with the text as it stands and the cursor after it, the blink
// count started again.
void show_text(Field* f) {
    draw_text_box(f->text, f->x1, f->y1, f->x2, f->y2);
    toggle_cursor(*f);
    f->visible = true;
    f->counter = 0;
}

void run_hook(const Field& f, FramePhase phase, int16_t x, int16_t y) {
    const FieldHook* hook = f.member.hook;
    if (hook && hook->run) hook->run(phase, hook->arg, x, y);
}

bool hook_draws(const Field& f, AnimatedScreen screen) {
    return f.member.hook && f.member.hook->screen == screen;
}

void discard_waiting_keys(void) {
    while (key_waiting()) read_key_no_echo();
}

// Uses up the click that opened the field and the keys typed before it.
void settle(void) {
    MouseState m = read_mouse();
    poll_events(&m.x, &m.y, &m.buttons);
    wait_vertical_retrace();
    discard_waiting_keys();
    while (m.buttons) {
        m = read_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
    }
}

// A key typed into the text; true when the text changed.
bool type_into_text(Field* f, int key) {
    size_t length = strlen(f->text);
    if (key == KEY_BACKSPACE) {
        if (length == 0) return false;
        f->text[length - 1] = 0;
        return true;
    }
    if (key < 32 || key > 255 || length >= (size_t)f->limit) return false;
    f->text[length] = (char)key;
    f->text[length + 1] = 0;
    return true;
}

bool type_into_number(Field* f, int key) {
    size_t length = strlen(f->text);
    if (key == KEY_BACKSPACE) {
        if (length == 0) return false;
        f->text[length - 1] = 0;
        return true;
    }
    if (key < '0' || key > '9' || length + 1 >= NUMBER_TEXT_SIZE) return false;
    char before[NUMBER_TEXT_SIZE];
    strcpy(before, f->text);
    if (f->text[0] == '0') f->text[0] = 0;
    length = strlen(f->text);
    f->text[length] = (char)key;
    f->text[length + 1] = 0;
    long value = strtol(f->text, nullptr, 10);
    if (value > f->limit) {
        strcpy(f->text, before);
        return false;
    }
    return true;
}

// The skeleton every member follows: returns 1 to 4.
int16_t run_field_passes(Field* f) {
    show_text(f);
    settle();
    MouseState m = read_mouse();
    for (;;) {
        run_hook(*f, FRAME_STEP, m.x, m.y);
        // Without a hook nothing but the cursor changes: at the retrace that
        // ends its blink period.
        if (!f->member.hook) note_quiet_passes(f->counter < blink_period ? (uint32_t)(blink_period - f->counter) : 1);
        wait_vertical_retrace();
        if (hook_draws(*f, STORES_SCREEN)) run_hook(*f, FRAME_DRAW, m.x, m.y);
        if (++f->counter >= blink_period) {
            toggle_cursor(*f);
            f->visible = !f->visible;
            f->counter = 0;
        }
        if (hook_draws(*f, BASE_SCREEN)) run_hook(*f, FRAME_DRAW, m.x, m.y);

        m = read_mouse();
        poll_events_light(&m.x, &m.y, &m.buttons);
        if (f->member.zones) {
            switch_text_pointer(*f->member.zones, m.x, m.y, f->member.source);
        } else {
            switch_text_pointer_in({(int16_t)(f->x1 + 1), (int16_t)(f->y1 + 1), (int16_t)(f->x2 - 1),
                                    (int16_t)(f->y2 - 1)},
                                   m.x, m.y, f->member.source);
        }
        if (m.buttons && !inside_rect({f->x1, f->y1, f->x2, f->y2}, m.x, m.y)) {
            if (f->member.kind == TEXT_VALUE) erase_cursor(f);
            // The press is the caller's to act on, a tap as a held click.
            give_back_tap();
            return FIELD_CLICK_OUTSIDE;
        }
        if (!key_waiting()) continue;
        int key = read_key_no_echo();
        if (key == 0) {
            read_key_no_echo();  // the scan code of an extended key
        } else if (key == KEY_ENTER || key == KEY_ESC || key == KEY_TAB) {
            if (f->member.kind == TEXT_VALUE) erase_cursor(f);
            return key == KEY_ENTER ? FIELD_ENTER : key == KEY_ESC ? FIELD_ESC : FIELD_TAB;
        } else if (f->member.kind == TEXT_VALUE) {
            type_into_text(f, key);
        } else {
            type_into_number(f, key);
        }
        // Every key that does not end the edit shows the box afresh.
        show_text(f);
    }
}

// The clock in the status line may open clip_x2 to the whole width while
// the field waits (draw_label_bare does): the caller's clip rectangle is
// put back on the way out.
int16_t run_field(Field* f) {
    Rect clip = {clip_x1, clip_y1, clip_x2, clip_y2};
    int16_t result = run_field_passes(f);
    clip_x1 = clip.x1;
    clip_y1 = clip.y1;
    clip_x2 = clip.x2;
    clip_y2 = clip.y2;
    return result;
}

int16_t text_field(char* text, int16_t n, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                   const FieldMember& member) {
    Field f = {member, text, n, x1, y1, x2, y2, false, 0};
    return run_field(&f);
}

// The number members: a centred text copy of the value, stored back when
// the edit is accepted.
int16_t number_field(int32_t* value, int16_t maximum, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                     const FieldMember& member) {
    int16_t saved_align = text_align;
    text_align = 2;
    char text[NUMBER_TEXT_SIZE];
    snprintf(text, sizeof text, "%d", (int)*value);
    draw_number_box((int16_t)*value, x1, y1, x2, y2);
    Field f = {member, text, maximum, x1, y1, x2, y2, false, 0};
    int16_t result = run_field(&f);
    if (result != FIELD_ESC) *value = (int32_t)strtol(text, nullptr, 10);
    if (member.kind == BYTE_VALUE) *value &= 0xFF;
    draw_number_box((int16_t)*value, x1, y1, x2, y2);
    text_align = saved_align;
    return result;
}

FieldMember hooked(ValueKind kind, const FieldHook& hook) {
    return {kind, hook.screen == BASE_SCREEN ? &base_zones : &stores_zones, CURSOR_FROM_ARCHIVE, &hook};
}

}  // namespace

void switch_text_pointer(const ZoneSet& zones, int16_t x, int16_t y, CursorSource source) {
    switch_pointer(in_zones(zones, x, y), source);
}

void switch_text_pointer_in(const Rect& zone, int16_t x, int16_t y, CursorSource source) {
    switch_pointer(inside_rect(zone, x, y), source);
}

int16_t edit_text_field(char* text, int16_t n, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return text_field(text, n, x1, y1, x2, y2, {TEXT_VALUE, nullptr, CURSOR_FROM_FILE, nullptr});
}

int16_t edit_text_field(char* text, int16_t n, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                        const FieldHook& hook) {
    return text_field(text, n, x1, y1, x2, y2, hooked(TEXT_VALUE, hook));
}

int16_t edit_number_field(int16_t* value, int16_t maximum, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int32_t v = *value;
    int16_t result = number_field(&v, maximum, x1, y1, x2, y2,
                                  {NUMBER_VALUE, &soldier_zones, CURSOR_FROM_ARCHIVE, nullptr});
    *value = (int16_t)v;
    return result;
}

int16_t edit_number_field(int16_t* value, int16_t maximum, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                          const FieldHook& hook) {
    int32_t v = *value;
    int16_t result = number_field(&v, maximum, x1, y1, x2, y2, hooked(NUMBER_VALUE, hook));
    *value = (int16_t)v;
    return result;
}

int16_t edit_byte_field(uint8_t* value, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    int32_t v = *value;
    int16_t result = number_field(&v, BYTE_MAXIMUM, x1, y1, x2, y2,
                                  {BYTE_VALUE, &soldier_zones, CURSOR_FROM_ARCHIVE, nullptr});
    *value = (uint8_t)v;
    return result;
}

int16_t edit_byte_field(uint8_t* value, int16_t x1, int16_t y1, int16_t x2, int16_t y2, const FieldHook& hook) {
    int32_t v = *value;
    int16_t result = number_field(&v, BYTE_MAXIMUM, x1, y1, x2, y2, hooked(BYTE_VALUE, hook));
    *value = (uint8_t)v;
    return result;
}
