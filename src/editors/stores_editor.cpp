// The stores editor. It loads BASE.DAT when it opens and shows, for the
// base of the current tab, a list of eight rows: each listed item with its
// animated picture, its name, its quantity and the "+", "-" and "0"
// buttons. The list scrolls by sliding in three steps of 8 pixels, or by
// dragging the thumb; the item under the pointer plays its loop while the
// others settle back to their first frame, also while the user types into
// a field or holds a repeat button.
#include "editors/stores_editor.h"

#include "editors/editor_kit.h"
#include "editors/run_state.h"
#include "resources/items.h"
#include "runtime/catalogue.h"
#include "savegame/bases.h"
#include "savegame/slots.h"
#include "screen/entry.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "screen/widgets.h"

namespace {

// ---------------------------------------------------------------------------
// Layout. The pieces of the window in the order the pointer is tested
// against them (the tabs, from the editor kit, come between the name box
// and the arrows). Row pieces are given for the row top e = 0; row k has
// its top at 158 + 24 k.

enum Piece : int16_t {
    CONFIRM, CANCEL, COPY, PASTE, NAME_BOX, UP_ARROW, DOWN_ARROW, THUMB_TRACK, ROWS,
    WINDOW, CLOSE_BOX, NAME_LABEL, SCROLL_BAR, PASTE_FACE, UP_FACE, DOWN_FACE,
    ROW_PICTURE, ROW_NAME, ROW_QUANTITY, ROW_PLUS, ROW_MINUS, ROW_ZERO, ROW_PLUS_FACE, ROW_MINUS_FACE,
    PIECE_COUNT
};

struct StoresPiece {
    Region region;   // rectangle, hint and action (the piece itself)
    int16_t label;   // message drawn on or in it, -1 none
};

constexpr StoresPiece piece(Piece p, Rect r, int16_t hint = NO_HINT, int16_t label = -1) {
    return {{r, hint, p, NO_RECT, hint}, label};
}

const StoresPiece layout[PIECE_COUNT] = {
    piece(CONFIRM, {410, 355, 470, 375}, 203, 13),
    piece(CANCEL, {470, 355, 530, 375}, 204, 16),
    piece(COPY, {110, 355, 170, 375}, 413, 411),
    piece(PASTE, {170, 355, 230, 375}, 414, 412),
    piece(NAME_BOX, {122, 133, 314, 153}, 205),
    piece(UP_ARROW, {510, 160, 530, 180}, 272),
    piece(DOWN_ARROW, {510, 328, 530, 348}, 273),
    piece(THUMB_TRACK, {515, 185, 525, 323}, 299),  // the thumb: (515, 185 + d)-(525, 248 + d)
    piece(ROWS, {120, 158, 490, 350}),              // hint 300 + item of the row
    piece(WINDOW, WINDOW_RECT, NO_HINT, 7),
    piece(CLOSE_BOX, CLOSE_BOX_RECT),
    piece(NAME_LABEL, {318, 136, 318, 136}, NO_HINT, 55),
    piece(SCROLL_BAR, {510, 160, 530, 348}),
    piece(PASTE_FACE, {172, 357, 227, 373}),        // greyed while the clipboard is empty
    piece(UP_FACE, {511, 161, 529, 179}),
    piece(DOWN_FACE, {511, 329, 529, 347}),
    piece(ROW_PICTURE, {128, 2, 159, 25}),
    piece(ROW_NAME, {161, 6, 389, 23}),
    piece(ROW_QUANTITY, {390, 2, 430, 22}),
    piece(ROW_PLUS, {430, 2, 450, 22}),
    piece(ROW_MINUS, {450, 2, 470, 22}),
    piece(ROW_ZERO, {470, 2, 490, 22}),
    piece(ROW_PLUS_FACE, {431, 3, 449, 21}),
    piece(ROW_MINUS_FACE, {451, 3, 469, 21}),
};

const Piece pointer_regions[] = {CONFIRM, CANCEL, COPY, PASTE, NAME_BOX};
const Piece scroll_regions[] = {UP_ARROW, DOWN_ARROW, THUMB_TRACK, ROWS};

enum {
    LIST_ROWS = 8, LIST_TOP = 158, ROW_HEIGHT = 24, ITEM_HINTS = 300, ITEM_NAMES = 100,
    LAST_POSITION = 75,  // the first row's last list position: 8 rows always filled
    THUMB_TOP = 185, THUMB_LENGTH = 63, QUANTITY_MAX = 9999, SLIDE_STEP = 8,
    FACE = 7, INK = 0
};

const char up_glyph[2] = {(char)248, 0};
const char down_glyph[2] = {(char)249, 0};

Rect row_rect(Piece p, int16_t e) {
    const Rect& r = layout[p].region.rect;
    return {r.x1, (int16_t)(r.y1 + e), r.x2, (int16_t)(r.y2 + e)};
}

Rect thumb_rect(int16_t d) {
    return {515, (int16_t)(THUMB_TOP + d), 525, (int16_t)(THUMB_TOP + THUMB_LENGTH + d)};
}

// The list shows 83 of the 96 items: 0 to 42, 49 to 61, 65 to 75 and 80 to
// 95, at the list positions 0 to 82.
bool item_listed(int16_t item) {
    return (item >= 0 && item <= 42) || (item >= 49 && item <= 61) || (item >= 65 && item <= 75) ||
           (item >= 80 && item <= 95);
}

int16_t list_position(int16_t item) {
    int16_t d = item;
    if (item > 43) d = (int16_t)(d - 6);
    if (item > 62) d = (int16_t)(d - 3);
    if (item > 76) d = (int16_t)(d - 4);
    return d;
}

int16_t item_at_position(int16_t position) {
    int16_t item = position;
    if (item >= 43) item = (int16_t)(item + 6);
    if (item >= 62) item = (int16_t)(item + 3);
    if (item >= 76) item = (int16_t)(item + 4);
    return item;
}

// ---------------------------------------------------------------------------
// Editor state.

int16_t current_base;
int16_t base_count;
int16_t first_item;  // the item in the top row; its list position is at most 75
bool done;

int16_t row_top(int16_t k) {
    return (int16_t)(LIST_TOP + ROW_HEIGHT * k);
}

int16_t row_item(int16_t first, int16_t k) {
    return item_at_position((int16_t)(list_position(first) + k));
}

int16_t quantity_offset(int16_t item) {
    return (int16_t)(BASE_STORES + 2 * item);
}

int16_t quantity(int16_t item) {
    return get_base_word(current_base, quantity_offset(item));
}

const char* item_name(int16_t item) {
    return message_text((int16_t)(ITEM_NAMES + item));
}

const uint8_t* current_picture(int16_t item) {
    return item_picture(frame_picture(item, item_records[item].current_frame));
}

// ---------------------------------------------------------------------------
// Drawing.

void draw_centred_number(int16_t value, const Rect& r) {
    draw_centred_number_box(value, r.x1, r.y1, r.x2, r.y2);
}

void draw_quantity_box(int16_t k) {
    draw_centred_number(quantity(row_item(first_item, k)), row_rect(ROW_QUANTITY, row_top(k)));
}

void draw_piece_label(Piece p, const char* text) {
    const Rect& r = layout[p].region.rect;
    draw_label(text, r.x1, r.y1, r.x2, r.y2);
}

void draw_button_piece(Piece p) {
    draw_piece_label(p, message_text(layout[p].label));
}

void draw_row_buttons(int16_t e) {
    const Rect plus = row_rect(ROW_PLUS, e), minus = row_rect(ROW_MINUS, e), zero = row_rect(ROW_ZERO, e);
    draw_label("+", plus.x1, plus.y1, plus.x2, plus.y2);
    draw_label("-", minus.x1, minus.y1, minus.x2, minus.y2);
    draw_label("0", zero.x1, zero.y1, zero.x2, zero.y2);
}

void draw_item_pictures(void) {
    hide_pointer();
    for (int16_t k = 0; k < LIST_ROWS; k++) {
        int16_t item = row_item(first_item, k);
        const Rect picture = row_rect(ROW_PICTURE, row_top(k));
        draw_icon32(current_picture(item), picture.x1, picture.y1, 24);
        item_records[item].shown_frame = item_records[item].current_frame;
    }
    show_pointer();
}

void draw_thumb_track(void) {
    fill_box(515, THUMB_TOP, 525, THUMB_TOP + LAST_POSITION + THUMB_LENGTH, FACE);
}

void draw_quantities(void) {
    draw_base_name(current_base);
    for (int16_t k = 0; k < LIST_ROWS; k++) draw_quantity_box(k);
}

void draw_stores_screen(void) {
    draw_window(message_text(layout[WINDOW].label));
    draw_piece_label(CLOSE_BOX, close_box_text);
    draw_base_name(current_base);
    const Rect& label = layout[NAME_LABEL].region.rect;
    draw_text(message_text(layout[NAME_LABEL].label), label.x1, label.y1, INK);
    draw_base_tabs(current_base, base_count);
    const Rect& bar = layout[SCROLL_BAR].region.rect;
    draw_vscrollbar(bar.x1, bar.y1, bar.x2, bar.y2, list_position(first_item), THUMB_LENGTH);
    draw_button_piece(COPY);
    draw_button_piece(PASTE);
    if (!stores_clipboard.filled) grey_face(layout[PASTE_FACE].region.rect, GREY_EVEN);
    draw_button_piece(CONFIRM);
    draw_button_piece(CANCEL);
    MouseState m = read_mouse();
    poll_events(&m.x, &m.y, &m.buttons);
    draw_item_pictures();
    for (int16_t k = 0; k < LIST_ROWS; k++) {
        int16_t e = row_top(k);
        const Rect name = row_rect(ROW_NAME, e);
        draw_text(item_name(row_item(first_item, k)), name.x1, name.y1, INK);
        draw_quantity_box(k);
        draw_row_buttons(e);
    }
}

// ---------------------------------------------------------------------------
// The item animation: the item under the pointer plays its loop, the others
// that are not at rest play on to their first frame.

// The row with top e under the pointer plays its loop; a row not at rest
// and not (nearly) under it settles.
bool row_loops(int16_t e, int16_t px, int16_t py) {
    return 128 <= px && px <= 490 && e + 2 <= py && py <= e + 25;
}

bool row_settles(int16_t item, int16_t e, int16_t px, int16_t py) {
    return item_records[item].current_frame > 0 && !(128 <= px && px <= 490 && e + 2 <= py && py <= e + 26);
}

void step_item_animation(int16_t first, int16_t px, int16_t py) {
    for (int16_t k = 0; k < LIST_ROWS; k++) {
        int16_t e = row_top(k);
        int16_t item = row_item(first, k);
        bool changed = false;
        if (row_settles(item, e, px, py)) changed = step_settle(item);
        if (row_loops(e, px, py)) changed = step_loop(item) || changed;
        if (!changed) continue;
        bool near = 110 <= px && px <= 162 && e - 20 <= py && py <= e + 26;
        if (near) hide_pointer();
        const Rect picture = row_rect(ROW_PICTURE, e);
        draw_icon32(current_picture(item), picture.x1, picture.y1, 24);
        if (near) show_pointer();
        item_records[item].shown_frame = item_records[item].current_frame;
    }
}

// The steps of step_item_animation before the next one that may draw, with
// the pointer where it is: each stepping row draws when its countdown runs
// out; a list at rest never does.
uint32_t quiet_steps_of_list(int16_t first, int16_t px, int16_t py) {
    uint32_t quiet = UINT16_MAX;
    for (int16_t k = 0; k < LIST_ROWS; k++) {
        int16_t e = row_top(k);
        int16_t item = row_item(first, k);
        if (!row_settles(item, e, px, py) && !row_loops(e, px, py)) continue;
        int16_t countdown = item_records[item].countdown;
        uint32_t steps = countdown > 0 ? (uint32_t)countdown : 1;
        if (steps < quiet) quiet = steps;
    }
    return quiet;
}

// The frame hook of this screen's entry fields and repeat buttons; its
// argument is the first item of the list.
void stores_frame_hook(int16_t phase, int16_t first, int16_t x, int16_t y) {
    if (phase == FRAME_DRAW) step_item_animation(first, x, y);
}

FieldHook list_hook(void) {
    return {STORES_SCREEN, stores_frame_hook, first_item};
}

// ---------------------------------------------------------------------------
// Scrolling: the list slides by one row in three steps of 8 pixels; the
// row that enters is drawn into the strip it enters through.

void draw_entering_row(int16_t item, int16_t name_y, int16_t picture_y, int16_t box_top, int16_t s) {
    draw_text_bare(item_name(item), 161, name_y, INK);
    draw_icon32(current_picture(item) + 16 * s, 128, picture_y, SLIDE_STEP);
    draw_centred_number(quantity(item), {390, box_top, 430, (int16_t)(box_top + 20)});
    int16_t box_bottom = (int16_t)(box_top + 20);
    draw_label_bare("+", 430, box_top, 450, box_bottom);
    draw_label_bare("-", 450, box_top, 470, box_bottom);
    draw_label_bare("0", 470, box_top, 490, box_bottom);
}

void slide_step(bool up, int16_t item, int16_t s, int16_t px) {
    bool hidden = px < 500;
    if (hidden) hide_pointer();
    draw_thumb_track();
    const Rect thumb = thumb_rect(list_position(first_item));
    draw_raised_edges(thumb.x1, thumb.y1, thumb.x2, thumb.y2);
    wait_vertical_retrace();
    if (up) {
        copy_block(128, 158, 128, 166, 368, 186);
        fill_box(128, 158, 490, 165, FACE);
        clip_y1 = 158;
        clip_y2 = 165;
        draw_entering_row(item, (int16_t)(162 - s), 160, (int16_t)(160 - s), s);
    } else {
        copy_block(128, 166, 128, 158, 368, 186);
        fill_box(128, 344, 490, 352, FACE);
        clip_y1 = 343;
        clip_y2 = 350;
        draw_entering_row(item, (int16_t)(348 - s), 344, (int16_t)(344 - s), s);
    }
    clip_y1 = 0;
    clip_y2 = (int16_t)(screen_height - 1);
    if (hidden) show_pointer();
}

void scroll_list(bool up, MouseState m) {
    const Rect& button = layout[up ? UP_ARROW : DOWN_ARROW].region.rect;
    const Rect& face = layout[up ? UP_FACE : DOWN_FACE].region.rect;
    const char* glyph = up ? up_glyph : down_glyph;
    draw_button_down(glyph, face.x1, face.y1, face.x2, face.y2);
    while (m.buttons && inside_strict(button, m.x, m.y)) {
        int16_t position = list_position(first_item);
        if (up && position > 0) {
            first_item = item_at_position((int16_t)(position - 1));
            for (int16_t s = 2 * SLIDE_STEP; s >= 0; s = (int16_t)(s - SLIDE_STEP)) {
                slide_step(true, first_item, s, m.x);
            }
        } else if (!up && position < LAST_POSITION) {
            first_item = item_at_position((int16_t)(position + 1));
            int16_t entering = row_item(first_item, LIST_ROWS - 1);
            for (int16_t s = 0; s <= 2 * SLIDE_STEP; s = (int16_t)(s + SLIDE_STEP)) {
                slide_step(false, entering, s, m.x);
            }
        }
        m = read_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
    }
    draw_button_up(glyph, face.x1, face.y1, face.x2, face.y2);
    draw_item_pictures();
}

// Dragging the thumb: the pointer is held on the track, and the list
// follows its height at once, without sliding.
void drag_thumb(MouseState m) {
    int16_t d = list_position(first_item);
    Rect thumb = thumb_rect(d);
    draw_sunken_edges(thumb.x1, thumb.y1, thumb.x2, thumb.y2);
    const int16_t base = (int16_t)(m.y - d);
    limit_pointer_x(m.x, m.x);
    limit_pointer_y(base, (int16_t)(base + LAST_POSITION));
    int16_t last_y = m.y;
    while (m.buttons) {
        m = read_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
        if (m.y == last_y) continue;
        last_y = m.y;
        // The arrow keys move the caller's y by 5 even where the pointer
        // itself is held at the end of the track.
        d = (int16_t)(m.y - base);
        if (d < 0) d = 0;
        if (d > LAST_POSITION) d = LAST_POSITION;
        first_item = item_at_position(d);
        hide_pointer();
        wait_vertical_retrace();
        draw_thumb_track();
        show_pointer();
        thumb = thumb_rect(d);
        draw_sunken_edges(thumb.x1, thumb.y1, thumb.x2, thumb.y2);
        draw_item_pictures();
        for (int16_t k = 0; k < LIST_ROWS; k++) {
            int16_t e = row_top(k);
            bool hidden = m.x < 500;
            if (hidden) hide_pointer();
            const Rect name = row_rect(ROW_NAME, e);
            fill_box(name.x1, name.y1, name.x2, name.y2, FACE);
            draw_text_bare(item_name(row_item(first_item, k)), name.x1, name.y1, INK);
            draw_quantity_box(k);
            if (hidden) show_pointer();
        }
    }
    draw_thumb_track();
    thumb = thumb_rect(d);
    draw_raised_edges(thumb.x1, thumb.y1, thumb.x2, thumb.y2);
    limit_pointer_x(0, (int16_t)(screen_width - 1));
    limit_pointer_y(0, (int16_t)(screen_height - 1));
}

// ---------------------------------------------------------------------------
// The buttons of a row.

void store_quantity(int16_t k, int16_t value) {
    set_base_word(current_base, quantity_offset(row_item(first_item, k)), value);
    draw_quantity_box(k);
}

// "+" or "-": a step at once, the next 23 frames later, then one every 3
// frames while the button (or Ctrl) is held.
void repeat_quantity_button(int16_t k, int16_t direction) {
    int16_t e = row_top(k);
    const char* text = direction == STEP_PLUS ? "+" : "-";
    const Rect face = row_rect(direction == STEP_PLUS ? ROW_PLUS_FACE : ROW_MINUS_FACE, e);
    int16_t item = row_item(first_item, k);
    draw_button_down(text, face.x1, face.y1, face.x2, face.y2);
    store_quantity(k, step_value(STEP_COUNT_9999, quantity(item), direction));
    wait_vertical_retrace();
    FieldHook hook = list_hook();
    RepeatState repeat = start_repeat(REPEAT_DELAY_STORES, &hook);
    while (next_repeat_step(&repeat)) store_quantity(k, step_value(STEP_COUNT_9999, quantity(item), direction));
    draw_button_up(text, face.x1, face.y1, face.x2, face.y2);
}

void press_row(int16_t k, MouseState m) {
    int16_t e = row_top(k);
    if (!(e + 2 < m.y && m.y < e + 22)) return;
    if (inside_strict(row_rect(ROW_QUANTITY, e), m.x, m.y)) {
        int16_t value = quantity(row_item(first_item, k));
        const Rect box = row_rect(ROW_QUANTITY, e);
        FieldHook hook = list_hook();
        edit_number_field(&value, QUANTITY_MAX, box.x1, box.y1, box.x2, box.y2, hook);
        set_base_word(current_base, quantity_offset(row_item(first_item, k)), value);
    } else if (inside_strict(row_rect(ROW_PLUS, e), m.x, m.y)) {
        repeat_quantity_button(k, STEP_PLUS);
    } else if (inside_strict(row_rect(ROW_MINUS, e), m.x, m.y)) {
        repeat_quantity_button(k, STEP_MINUS);
    } else if (inside_strict(row_rect(ROW_ZERO, e), m.x, m.y)) {
        const Rect zero = row_rect(ROW_ZERO, e);
        if (track_button("0", zero.x1, zero.y1, zero.x2, zero.y2) == 1) store_quantity(k, 0);
    }
}

void act_on_rows(MouseState m) {
    for (int16_t k = 0; k < LIST_ROWS; k++) {
        int16_t e = row_top(k);
        if (e < m.y && m.y < e + 23) show_hint((int16_t)(ITEM_HINTS + row_item(first_item, k)));
        if (m.buttons) press_row(k, m);
    }
}

// ---------------------------------------------------------------------------
// The buttons below the list, the name box and the tabs.

bool track_piece(Piece p) {
    const Rect& r = layout[p].region.rect;
    return track_button(message_text(layout[p].label), r.x1, r.y1, r.x2, r.y2) == 1;
}

// A failed save is told and the window stays open with the edits, so that
// the user can try again or leave.
void confirm_stores(void) {
    if (report_save(save_bases(current_save_dir), "BASE.DAT") == SAVE_OK) {
        done = true;
        return;
    }
    draw_stores_screen();
}

void copy_stores(void) {
    if (!stores_clipboard.filled) {
        draw_button_piece(PASTE);
        stores_clipboard.filled = 1;
    }
    for (int16_t i = 0; i < STORES_CLIPBOARD_WORDS; i++) {
        stores_clipboard.words[i] = get_base_word(current_base, quantity_offset(i));
    }
}

// Only the listed items take the clipboard's quantities.
void paste_stores(void) {
    for (int16_t i = 0; i < STORES_CLIPBOARD_WORDS; i++) {
        if (item_listed(i)) set_base_word(current_base, quantity_offset(i), stores_clipboard.words[i]);
    }
    draw_quantities();
}

void act_on_tab(int16_t k, MouseState m) {
    show_hint(base_tab_usable(k, base_count) ? HINT_BASE_TAB : HINT_BASE_TAB_MISSING);
    if (!m.buttons || !base_tab_usable(k, base_count)) return;
    if (track_base_tab(k) != 1) return;
    move_base_tab(current_base, k, base_count);
    current_base = k;
    draw_quantities();
}

// Finds the piece under the pointer and, while a button is down, does what
// it is for; false when the pointer is over none.
bool act_on_pointer(MouseState m) {
    for (Piece p : pointer_regions) {
        if (!inside_strict(layout[p].region.rect, m.x, m.y)) continue;
        show_hint(layout[p].region.hint);
        if (!m.buttons) return true;
        switch (p) {
            case CONFIRM:
                if (track_piece(CONFIRM)) confirm_stores();
                break;
            case CANCEL:
                if (track_piece(CANCEL)) done = true;
                break;
            case COPY:
                if (track_piece(COPY)) copy_stores();
                break;
            case PASTE:
                if (stores_clipboard.filled && track_piece(PASTE)) paste_stores();
                break;
            default:
                if (edit_base_name(current_base, list_hook()) == BASE_NAME_REFUSED) draw_stores_screen();
                break;
        }
        return true;
    }
    int16_t tab = base_tab_at(m.x, m.y);
    if (tab != NO_REGION) {
        act_on_tab(tab, m);
        return true;
    }
    for (Piece p : scroll_regions) {
        if (!inside_strict(layout[p].region.rect, m.x, m.y)) continue;
        if (p == THUMB_TRACK && !inside_strict(thumb_rect(list_position(first_item)), m.x, m.y)) return false;
        if (p == ROWS) {
            act_on_rows(m);
            return true;
        }
        show_hint(layout[p].region.hint);
        if (!m.buttons) return true;
        if (p == THUMB_TRACK) {
            drag_thumb(m);
        } else {
            scroll_list(p == UP_ARROW, m);
        }
        return true;
    }
    return false;
}

}  // namespace

void run_stores_editor(void) {
    if (load_bases(current_save_dir) != 0) {
        show_load_failure("BASE.DAT");
        return;
    }
    current_base = 0;
    base_count = count_bases();
    first_item = 0;
    done = false;
    // Names and labels are drawn from their left edge.
    int16_t saved_align = text_align;
    text_align = 1;
    draw_stores_screen();
    while (!done) {
        MouseState m = read_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
        switch_text_pointer(stores_zones, m.x, m.y);
        if (!act_on_pointer(m)) clear_hint();
        note_quiet_passes(quiet_steps_of_list(first_item, m.x, m.y));
        wait_vertical_retrace();
        step_item_animation(first_item, m.x, m.y);
    }
    text_align = saved_align;
}
