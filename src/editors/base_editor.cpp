// The base editor. The grid is drawn from the pictures of the base table;
// all facilities of one kind animate together, and each pass of the loop
// redraws only the cells whose kind has just moved to a new frame. A cell
// with construction days left carries them as a label, the large facility
// on the centre of its 2 x 2 block. BASE.DAT and CRAFT.DAT are read when
// the window opens and written together, as one pair, by confirm.
#include "editors/base_editor.h"

#include <cstdio>
#include <initializer_list>

#include "editors/base_options.h"
#include "editors/editor_kit.h"
#include "editors/run_state.h"
#include "resources/base_table.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"
#include "savegame/bases.h"
#include "savegame/crafts.h"
#include "savegame/gamefile.h"
#include "savegame/slots.h"
#include "screen/entry.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "screen/widgets.h"

namespace {

enum Kind : int16_t {
    WINDOW, CLOSE_BOX, NAME_BOX, TEXT_LEFT, TEXT_RIGHT, TABS, GRID_FRAME, GRID, PALETTE_BUTTON, TOGGLE,
    BUTTON, COUNTER_BOX, PLUS, MINUS, OPTIONS
};

enum Action : int16_t {
    ACT_NONE, ACT_CONFIRM, ACT_CANCEL, ACT_NAME, ACT_TAB, ACT_PALETTE, ACT_TOGGLE, ACT_OPTIONS, ACT_COUNTER,
    ACT_STEP, ACT_GRID
};

struct Element {
    Region region;    // the rectangle, the hint and what a press on it does
    Kind kind;
    int16_t message;  // label, title or text; -1 none
    int16_t value;    // a counter's record offset, or the kind a palette button selects
};

constexpr Element element(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t hint, Action action, Kind kind,
                          int16_t message = -1, int16_t value = 0) {
    return Element{Region{{x1, y1, x2, y2}, hint, action, NO_RECT, NO_HINT}, kind, message, value};
}
constexpr Element element(const Rect& r, int16_t hint, Action action, Kind kind, int16_t message = -1) {
    return element(r.x1, r.y1, r.x2, r.y2, hint, action, kind, message);
}

// Palette button p = 2 row + column: label 56 + p, hint 208 + p.
constexpr Element palette(int16_t p, int16_t kind) {
    int16_t row = (int16_t)(p / 2), column = (int16_t)(p % 2);
    return element((int16_t)(318 + 105 * column), (int16_t)(158 + 19 * row), (int16_t)(423 + 107 * column),
                   (int16_t)(177 + 19 * row), (int16_t)(208 + p), ACT_PALETTE, PALETTE_BUTTON, (int16_t)(56 + p),
                   kind);
}

// The window, in the order the pointer is tested against it (the first
// match wins); the drawn-only parts at the end. The palette buttons count
// only while the palette is shown, the options area only while the options
// panel is; the tabs strip is tested tab by tab; the grid inclusively. A
// text is placed by its left end (TEXT_LEFT) or its right end (TEXT_RIGHT)
// and its top.
const Element layout[] = {
    element(410, 355, 470, 375, 203, ACT_CONFIRM, BUTTON, 13),
    element(470, 355, 530, 375, 204, ACT_CANCEL, BUTTON, 16),
    element(122, 133, 314, 153, 205, ACT_NAME, NAME_BOX),
    element(370, 133, 530, 153, HINT_BASE_TAB, ACT_TAB, TABS),
    palette(0, 0), palette(1, 1), palette(2, 2), palette(3, 3), palette(4, 4), palette(5, 5),
    palette(6, 7), palette(7, 8), palette(8, 6), palette(9, 9), palette(10, 10), palette(11, 11),
    palette(12, 12), palette(13, 13), palette(14, 14), palette(15, 15), palette(16, LARGE_FACILITY),
    palette(17, REMOVAL_KIND),
    element(318, 329, 530, 348, 428, ACT_TOGGLE, TOGGLE, 401),  // 429 and 427 with the options panel
    element(318, 170, 530, 315, NO_HINT, ACT_OPTIONS, OPTIONS),
    element(315, 355, 355, 375, 227, ACT_COUNTER, COUNTER_BOX, -1, BASE_ENGINEERS),
    element(355, 355, 375, 375, 228, ACT_STEP, PLUS, -1, BASE_ENGINEERS),
    element(375, 355, 395, 375, 229, ACT_STEP, MINUS, -1, BASE_ENGINEERS),
    element(175, 355, 215, 375, 230, ACT_COUNTER, COUNTER_BOX, -1, BASE_SCIENTISTS),
    element(215, 355, 235, 375, 231, ACT_STEP, PLUS, -1, BASE_SCIENTISTS),
    element(235, 355, 255, 375, 232, ACT_STEP, MINUS, -1, BASE_SCIENTISTS),
    element(120, 159, 310, 349, NO_HINT, ACT_GRID, GRID),  // the hint is the cell's
    element(WINDOW_RECT, NO_HINT, ACT_NONE, WINDOW, 7),
    element(CLOSE_BOX_RECT, NO_HINT, ACT_NONE, CLOSE_BOX),
    element(318, 136, 318, 136, NO_HINT, ACT_NONE, TEXT_LEFT, 55),
    element(310, 357, 310, 357, NO_HINT, ACT_NONE, TEXT_RIGHT, 75),  // the right counter's label
    element(170, 357, 170, 357, NO_HINT, ACT_NONE, TEXT_RIGHT, 76),  // the left counter's
    element(119, 158, 311, 350, NO_HINT, ACT_NONE, GRID_FRAME),
};

enum {
    GRID_SIDE = 6, CELL = 32,
    GRID_LEFT = 120, GRID_TOP = 159, EMPTY_PICTURE_KIND = 20, DAY_BOX = 15, TEXT_COLOUR = 0
};

const Rect panel_area = {318, 158, 530, 348};

}  // namespace

BaseEditorState base_editor;

namespace {

const Element& find_element(Kind kind, int16_t value = -1) {
    for (const Element& e : layout)
        if (e.kind == kind && (value < 0 || e.value == value)) return e;
    return layout[0];
}

const Rect& rect_of(const Element& e) {
    return e.region.rect;
}

void label_at(const char* text, const Rect& r) {
    draw_label(text, r.x1, r.y1, r.x2, r.y2);
}

void button_down_at(const char* text, const Rect& r) {
    draw_button_down(text, r.x1, r.y1, r.x2, r.y2);
}

void button_up_at(const char* text, const Rect& r) {
    draw_button_up(text, r.x1, r.y1, r.x2, r.y2);
}

const char* step_text(const Element& e) {
    return e.kind == PLUS ? "+" : "-";
}

int16_t grid_value(int16_t base, int16_t cell) {
    return get_base_byte(base, (int16_t)(BASE_GRID + cell));
}

void set_cell(int16_t base, int16_t cell, int16_t value, int16_t days) {
    set_base_byte(base, (int16_t)(BASE_GRID + cell), value);
    set_base_byte(base, (int16_t)(BASE_DAYS + cell), days);
}

bool is_quarter(int16_t v) {
    return v >= LARGE_FACILITY && v <= LARGE_FACILITY + 3;
}

// The frame hook of this screen, for its entry fields and its repeat loop:
// one step of the animation before the retrace, the cells it changed after.
void run_frame_hook(int16_t phase, int16_t base, int16_t x, int16_t y) {
    if (phase == FRAME_STEP) {
        tick_base_animation();
    } else {
        refresh_base_grid(base, x, y);
    }
}

FieldHook frame_hook(void) {
    return FieldHook{BASE_SCREEN, run_frame_hook, base_editor.current_base};
}

// ---- Drawing -------------------------------------------------------------

void draw_text_element(const Element& e) {
    const char* text = message_text(e.message);
    int16_t x = e.kind == TEXT_RIGHT ? (int16_t)(rect_of(e).x1 - text_width(text)) : rect_of(e).x1;
    draw_text(text, x, rect_of(e).y1, TEXT_COLOUR);
}

// A counter: its value centred in its box, its label and its two buttons.
void draw_counter(int16_t base, int16_t offset, int16_t label_message) {
    const Rect& r = rect_of(find_element(COUNTER_BOX, offset));
    draw_byte_box(get_base_byte(base, offset), r.x1, r.y1, r.x2, r.y2);
    for (const Element& e : layout)
        if (e.kind == TEXT_RIGHT && e.message == label_message) draw_text_element(e);
    label_at("+", rect_of(find_element(PLUS, offset)));
    label_at("-", rect_of(find_element(MINUS, offset)));
}

// The counters as a switch of tabs shows them: "%3d" in a plain text box.
void draw_counter_texts(int16_t base) {
    char text[8];
    for (int16_t offset : {BASE_ENGINEERS, BASE_SCIENTISTS}) {
        const Rect& r = rect_of(find_element(COUNTER_BOX, offset));
        snprintf(text, sizeof text, "%3d", get_base_byte(base, offset));
        draw_text_box(text, r.x1, r.y1, r.x2, r.y2);
    }
}

void draw_palette(void) {
    for (const Element& e : layout)
        if (e.kind == PALETTE_BUTTON) label_at(message_text(e.message), rect_of(e));
}

const char* toggle_label(int16_t panel_mode) {
    return message_text(panel_mode == PANEL_PALETTE ? find_element(TOGGLE).message : (int16_t)MSG_OPTIONS_TOGGLE);
}

// A construction-days label: a white box and the number, centred on cx.
// The text is placed by its left end, also while an entry field of this
// screen (which centres its own text) runs the frame hook that draws it.
void draw_days_label(int16_t days, int16_t cx, int16_t box_top, int16_t text_top) {
    char text[8];
    snprintf(text, sizeof text, "%d", days);
    int16_t half = (int16_t)(text_width(text) / 2);
    fill_box((int16_t)(cx - half), box_top, (int16_t)(cx + 1 + half), (int16_t)(box_top + 10), DAY_BOX);
    int16_t saved_align = text_align;
    text_align = 1;
    draw_text_bare(text, (int16_t)(cx - half), text_top, TEXT_COLOUR);
    text_align = saved_align;
}

void draw_cell(int16_t base, int16_t cell, int16_t px, int16_t py) {
    int16_t x = (int16_t)(GRID_LEFT + CELL * (cell % GRID_SIDE));
    int16_t y = (int16_t)(GRID_TOP + CELL * (cell / GRID_SIDE));
    int16_t v = grid_value(base, cell);
    int16_t days = get_base_byte(base, (int16_t)(BASE_DAYS + cell));
    // The pointer is hidden only where this cell, or the days label of a
    // large facility's block, may be under it.
    bool near_block = v == LARGE_FACILITY && px >= x - 20 && px <= x + 84 && py >= y - 20 && py <= y + 84;
    bool near_cell = px >= x - 20 && px <= x + 52 && py >= y - 20 && py <= y + 52;
    bool hidden = near_block || near_cell;
    if (hidden) hide_pointer();
    draw_icon32(cell_picture((uint8_t)v), x, y, CELL);
    if (days != 0 && v != FACILITY_EMPTY && !is_quarter(v)) {
        draw_days_label(days, (int16_t)(x + 16), (int16_t)(y + 11), (int16_t)(y + 9));
    } else if (days != 0 && v == LARGE_FACILITY + 3) {
        // The bottom-right quarter carries the days of the whole block,
        // centred on the block's centre: its own top-left corner.
        draw_days_label(days, x, (int16_t)(y - 5), (int16_t)(y - 7));
    }
    if (hidden) show_pointer();
}

}  // namespace

void draw_base_grid(int16_t base, int16_t px, int16_t py) {
    for (int16_t cell = 0; cell < BASE_GRID_CELLS; cell++) draw_cell(base, cell, px, py);
}

namespace {

// The kind whose pictures a cell shows: empty cells follow the frames of
// their own picture as well.
int16_t picture_kind(int16_t base, int16_t cell) {
    int16_t v = grid_value(base, cell);
    return v == FACILITY_EMPTY ? (int16_t)EMPTY_PICTURE_KIND : v;
}

}  // namespace

void refresh_base_grid(int16_t base, int16_t px, int16_t py) {
    for (int16_t cell = 0; cell < BASE_GRID_CELLS; cell++) {
        int16_t kind = picture_kind(base, cell);
        if (kind < BASE_KINDS && base_kind_changed(kind)) draw_cell(base, cell, px, py);
    }
}

uint32_t quiet_ticks_of_grid(int16_t base) {
    uint32_t quiet = UINT16_MAX;
    for (int16_t cell = 0; cell < BASE_GRID_CELLS; cell++) {
        int16_t kind = picture_kind(base, cell);
        if (kind >= BASE_KINDS || base_kinds[kind].frame_count <= 1) continue;
        const BaseKind& k = base_kinds[kind];
        // Just turned: the refresh after this retrace draws it. Otherwise it
        // turns at the tick before the (countdown + 1)-th retrace from now.
        uint32_t passes = base_kind_changed(kind) || k.countdown <= 0 ? 1 : (uint32_t)k.countdown + 1;
        if (passes < quiet) quiet = passes;
    }
    return quiet;
}

void draw_base_counters(int16_t base) {
    for (int16_t offset : {BASE_ENGINEERS, BASE_SCIENTISTS}) {
        const Rect& r = rect_of(find_element(COUNTER_BOX, offset));
        draw_byte_box(get_base_byte(base, offset), r.x1, r.y1, r.x2, r.y2);
    }
}

void draw_base_screen(int16_t base, int16_t panel_mode) {
    const Element& w = find_element(WINDOW);
    draw_titled_panel(message_text(w.message), rect_of(w).x1, rect_of(w).y1, rect_of(w).x2, rect_of(w).y2);
    label_at(close_box_text, rect_of(find_element(CLOSE_BOX)));
    draw_base_name(base);
    draw_text_element(find_element(TEXT_LEFT));
    draw_counter(base, BASE_ENGINEERS, 75);
    draw_counter(base, BASE_SCIENTISTS, 76);
    draw_base_tabs(base, base_editor.base_count);
    const Rect& f = rect_of(find_element(GRID_FRAME));
    hide_pointer();
    draw_frame(f.x1, f.y1, f.x2, f.y2, TEXT_COLOUR);
    show_pointer();
    // A look, not a read: a tap that comes in now is the loop's.
    MouseState m = peek_mouse();
    poll_events(&m.x, &m.y, &m.buttons);
    draw_base_grid(base, m.x, m.y);
    for (const Element& e : layout)
        if (e.kind == BUTTON) label_at(message_text(e.message), rect_of(e));
    if (panel_mode == PANEL_PALETTE) {
        draw_palette();
        label_at(toggle_label(panel_mode), rect_of(find_element(TOGGLE)));
    } else {
        draw_option_texts();
        label_at(toggle_label(panel_mode), rect_of(find_element(TOGGLE)));
        draw_option_marks();
    }
}

void remove_facility(int16_t base, int16_t cell) {
    int16_t v = grid_value(base, cell);
    if (is_quarter(v)) {
        static const int16_t block[4] = {0, 1, GRID_SIDE, GRID_SIDE + 1};
        int16_t top_left = (int16_t)(cell - block[v - LARGE_FACILITY]);
        // A quarter whose block would reach out of the grid (only a damaged
        // file holds one) goes alone: the rest of such a block would lie in
        // other fields of the record.
        if (top_left >= 0 && top_left / GRID_SIDE < GRID_SIDE - 1 && top_left % GRID_SIDE < GRID_SIDE - 1) {
            for (int16_t d : block) set_cell(base, (int16_t)(top_left + d), FACILITY_EMPTY, FACILITY_EMPTY);
            return;
        }
    }
    set_cell(base, cell, FACILITY_EMPTY, FACILITY_EMPTY);
}

namespace {

// ---- Acting ----------------------------------------------------------------

int16_t cell_at(int16_t x, int16_t y) {
    return (int16_t)((y - GRID_TOP) / CELL * GRID_SIDE + (x - GRID_LEFT) / CELL);
}

// Puts the selected kind into the cell; a large facility only where its
// whole block fits, over whatever it covers. Complete at once (0 days).
void place_facility(int16_t cell, int16_t px, int16_t py) {
    int16_t base = base_editor.current_base;
    int16_t kind = base_editor.selected_kind;
    if (kind == REMOVAL_KIND) {
        remove_facility(base, cell);
    } else if (kind == LARGE_FACILITY) {
        if (cell / GRID_SIDE < GRID_SIDE - 1 && cell % GRID_SIDE < GRID_SIDE - 1) {
            static const int16_t block[4] = {0, 1, GRID_SIDE, GRID_SIDE + 1};
            for (int16_t d : block) remove_facility(base, (int16_t)(cell + d));
            for (int16_t q = 0; q < 4; q++)
                set_cell(base, (int16_t)(cell + block[q]), (int16_t)(LARGE_FACILITY + q), 0);
        }
    } else {
        remove_facility(base, cell);
        set_cell(base, cell, kind, 0);
    }
    draw_base_grid(base, px, py);
}

// The hint of a cell: its facility's palette button, the large facility,
// none for an empty cell; any other value keeps the one before.
void point_at_cell(int16_t cell) {
    int16_t v = grid_value(base_editor.current_base, cell);
    if (v == FACILITY_EMPTY) {
        base_editor.cell_hint = NO_HINT;
    } else if (is_quarter(v)) {
        base_editor.cell_hint = MSG_HINT_LARGE;
    } else if (v < LARGE_FACILITY) {
        for (const Element& e : layout)
            if (e.kind == PALETTE_BUTTON && e.value == v) base_editor.cell_hint = e.region.hint;
    }
    if (base_editor.cell_hint == last_hint) return;
    if (base_editor.cell_hint == NO_HINT) {
        clear_hint();
    } else {
        show_hint(base_editor.cell_hint);
    }
}

void switch_base(int16_t k) {
    move_base_tab(base_editor.current_base, k, base_editor.base_count);
    base_editor.current_base = k;
    draw_base_name(k);
    draw_counter_texts(k);
    MouseState m = peek_mouse();  // a tap that comes in now is the loop's
    draw_base_grid(k, m.x, m.y);
    clear_day_marks();
    if (base_editor.panel_mode == PANEL_OPTIONS) erase_day_marks();
}

void press_palette(const Element& pressed) {
    const Rect& r = rect_of(pressed);
    if (track_button(message_text(pressed.message), r.x1, r.y1, r.x2, r.y2) != 1) return;
    button_down_at(message_text(pressed.message), inner_rect(r));
    for (const Element& e : layout)
        if (e.kind == PALETTE_BUTTON && &e != &pressed) button_up_at(message_text(e.message), inner_rect(rect_of(e)));
    base_editor.selected_kind = pressed.value;
}

// The other face of the right-hand panel; nothing outside the panel changes.
void toggle_panel(void) {
    base_editor.panel_mode = base_editor.panel_mode == PANEL_PALETTE ? PANEL_OPTIONS : PANEL_PALETTE;
    clip_to(panel_area);
    draw_base_screen(base_editor.current_base, base_editor.panel_mode);
    clip_to_screen();
}

void redraw_whole_screen(void) {
    draw_base_screen(base_editor.current_base, base_editor.panel_mode);
}

// Plus or minus: a step at once, more while the button (or Ctrl) is held.
void step_counter(const Element& e) {
    int16_t base = base_editor.current_base;
    int16_t offset = e.value;
    int16_t direction = e.kind == PLUS ? STEP_PLUS : STEP_MINUS;
    const Rect& box = rect_of(find_element(COUNTER_BOX, offset));
    Rect face = inner_rect(rect_of(e));
    button_down_at(step_text(e), face);
    auto step = [&]() {
        set_base_byte(base, offset, step_value(STEP_BYTE, get_base_byte(base, offset), direction));
        draw_byte_box(get_base_byte(base, offset), box.x1, box.y1, box.x2, box.y2);
    };
    step();
    FieldHook hook = frame_hook();
    RepeatState repeat = start_repeat(REPEAT_DELAY, &hook);
    while (next_repeat_step(&repeat)) step();
    button_up_at(step_text(e), face);
}

void type_counter(const Element& e) {
    uint8_t value = (uint8_t)get_base_byte(base_editor.current_base, e.value);
    const Rect& r = rect_of(e);
    edit_byte_field(&value, r.x1, r.y1, r.x2, r.y2, frame_hook());
    set_base_byte(base_editor.current_base, e.value, value);
}

// The name typed into its box; Esc brings back the stored one.
void edit_name(void) {
    if (edit_base_name(base_editor.current_base, frame_hook()) == BASE_NAME_REFUSED) redraw_whole_screen();
}

// Both files as one pair: either both are new or both are as they were.
// A failure is shown and the window stays open with the edits: as in the
// other editors, that no backup could be made, or the file that could not
// be saved (message 83, or that it is read-only); or, when the pair could
// not be kept together, what each file now holds and where the new
// contents of the one left behind wait.
void confirm(void) {
    PairSave report;
    int16_t result = save_bases_and_crafts(current_save_dir, &report);
    if (result != SAVE_OK) {
        bool saved = report.state[0] == SAVED_FILE_NEW && report.state[1] == SAVED_FILE_NEW;
        bool unchanged = report.state[0] == SAVED_FILE_OLD && report.state[1] == SAVED_FILE_OLD;
        if (unchanged && result != SAVE_PAIR_SPLIT) {
            report_save(result, report.failed == 1 ? "CRAFT.DAT" : "BASE.DAT");
        } else {
            show_bases_and_crafts_save(current_save_dir, &report);
        }
        redraw_whole_screen();
        if (!saved) return;
    }
    if (base_editor.current_base != 0) clear_day_marks();
    base_editor.done = true;
}

// What a pass does with the pointer over element e; `buttons` is the
// state of the mouse buttons.
void act(const Element& e, int16_t x, int16_t y, uint16_t* buttons) {
    int16_t panel = base_editor.panel_mode;
    switch ((Action)e.region.action) {
        case ACT_CONFIRM:
            show_hint(e.region.hint);
            if (*buttons && track_button(message_text(e.message), rect_of(e).x1, rect_of(e).y1, rect_of(e).x2,
                                         rect_of(e).y2) == 1)
                confirm();
            break;
        case ACT_CANCEL:
            show_hint(e.region.hint);
            if (*buttons && track_button(message_text(e.message), rect_of(e).x1, rect_of(e).y1, rect_of(e).x2,
                                         rect_of(e).y2) == 1) {
                clear_option_marks();
                base_editor.done = true;
            }
            break;
        case ACT_NAME:
            show_hint(e.region.hint);
            if (*buttons) edit_name();
            break;
        case ACT_TAB: {
            int16_t k = base_tab_at(x, y);
            bool usable = base_tab_usable(k, base_editor.base_count);
            show_hint(usable ? HINT_BASE_TAB : HINT_BASE_TAB_MISSING);
            if (*buttons && usable && track_base_tab(k) == 1) switch_base(k);
            break;
        }
        case ACT_PALETTE:
            show_hint(e.region.hint);
            if (*buttons) press_palette(e);
            break;
        case ACT_TOGGLE: {
            show_hint(panel == PANEL_PALETTE ? e.region.hint : (int16_t)MSG_HINT_OPTIONS_TOGGLE);
            const Rect& r = rect_of(e);
            if (*buttons && track_button(toggle_label(panel), r.x1, r.y1, r.x2, r.y2) == 1) toggle_panel();
            break;
        }
        case ACT_OPTIONS:
            point_at_option(option_at(x, y), buttons);
            break;
        case ACT_COUNTER:
            show_hint(e.region.hint);
            if (*buttons) type_counter(e);
            break;
        case ACT_STEP:
            show_hint(e.region.hint);
            if (*buttons) step_counter(e);
            break;
        case ACT_GRID: {
            int16_t cell = cell_at(x, y);
            if (*buttons && base_editor.selected_kind != NO_KIND) {
                if (base_editor.cell_hint != NO_HINT) show_hint(base_editor.cell_hint);
                place_facility(cell, x, y);
            } else {
                point_at_cell(cell);
            }
            break;
        }
        case ACT_NONE:
            break;
    }
}

// The element under the pointer, or null: the first in table order that
// holds it and counts with the panel shown.
const Element* element_at(int16_t x, int16_t y) {
    for (const Element& e : layout) {
        const Rect& r = rect_of(e);
        switch ((Action)e.region.action) {
            case ACT_NONE:
                continue;
            case ACT_PALETTE:
                if (base_editor.panel_mode != PANEL_PALETTE) continue;
                break;
            case ACT_OPTIONS:
                if (base_editor.panel_mode != PANEL_OPTIONS || option_at(x, y) == NO_OPTION_ENTRY) continue;
                return &e;
            case ACT_TAB:
                if (base_tab_at(x, y) == NO_REGION) continue;
                return &e;
            case ACT_GRID:
                if (inside_rect(r, x, y)) return &e;
                continue;
            default:
                break;
        }
        if (inside_strict(r, x, y)) return &e;
    }
    return nullptr;
}

}  // namespace

void run_base_editor(void) {
    reset_base_animation();
    if (load_crafts(current_save_dir) != 0) {
        show_load_failure("CRAFT.DAT");
        return;
    }
    if (load_bases(current_save_dir) != 0) {
        show_load_failure("BASE.DAT");
        return;
    }
    base_editor = BaseEditorState{0, count_bases(), PANEL_PALETTE, NO_KIND, NO_OPTION, NO_HINT, false};
    draw_base_screen(0, PANEL_PALETTE);
    while (!base_editor.done) {
        MouseState m = read_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
        switch_text_pointer(base_zones, m.x, m.y);
        const Element* over = element_at(m.x, m.y);
        if (over) {
            act(*over, m.x, m.y, &m.buttons);
        } else {
            clear_hint();
            if (base_editor.panel_mode == PANEL_OPTIONS) leave_options();
        }
        tick_base_animation();
        note_quiet_passes(quiet_ticks_of_grid(base_editor.current_base));
        wait_vertical_retrace();
        refresh_base_grid(base_editor.current_base, m.x, m.y);
    }
}
