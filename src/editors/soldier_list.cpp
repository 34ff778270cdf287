// The soldier list below the editor's name field. Rows are 15 pixels high;
// scrolling slides the rows by one row in five steps of 3 pixels, drawing
// only the band that each step uncovers.
#include "editors/soldier_list.h"

#include <cstdio>

#include "editors/run_state.h"
#include "editors/soldier_editor.h"
#include "savegame/soldiers.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "screen/widgets.h"

namespace {

enum Kind : int16_t { FRAME, LIST_BUTTON, UP, COLUMN, DOWN };

const char up_text[] = {(char)0xF8, 0};
const char down_text[] = {(char)0xF9, 0};
const char list_text[] = {(char)0xF9, 0};

struct Element {
    Region region;     // hovered strictly inside; the hint
    Kind kind;
    const char* text;  // the button's label
};

// The list, in the order it is drawn. The editor's list button stays where
// it is; the list closes on a press anywhere outside the frame and the
// buttons.
const Element layout[] = {
    {make_region(150, 153, 367, 274, NO_HINT), FRAME, nullptr},  // the rows inside it
    {make_region(367, 133, 387, 153, 271), LIST_BUTTON, list_text},
    {make_region(367, 153, 387, 173, 272), UP, up_text},
    {make_region(367, 173, 387, 254, NO_HINT), COLUMN, ""},
    {make_region(367, 254, 387, 274, 273), DOWN, down_text},
};

enum {
    ROWS = 8, ROW_HEIGHT = 15, ROWS_X1 = 151, ROWS_Y1 = 154, ROWS_X2 = 366, ROWS_Y2 = 273,
    NAME_X = 157, STATUS_RIGHT = 360, SLIDE_STEP = 3, SLIDE_STEPS = 5,
    WHITE = 15, HIGHLIGHT = 1, INK = 0, RED = 12
};

// What the editor repaints when the list closes: without a pick, the list
// alone; after a pick, the soldier's name, status and the upper grid rows.
const Rect closed_area = {150, 154, 387, 275};
const Rect picked_area = {150, 133, 487, 275};
// The boxes of the pick that lie below picked_area, as they are redrawn.
const Rect padded_boxes[2] = {{211, 286, 251, 306}, {407, 286, 447, 306}};
const int16_t padded_fields[2] = {45, 51};
const Rect tally_box = {211, 317, 251, 337};

const Element& element(Kind kind) {
    return layout[kind];
}

const Rect& rect_of(Kind kind) {
    return element(kind).region.rect;
}

int16_t current_soldier;
int16_t soldier_count;
uint8_t shown_choice;

int16_t row_top(int16_t j) {
    return (int16_t)(ROWS_Y1 + ROW_HEIGHT * j);
}

bool row_visible(int16_t soldier) {
    return soldier_list_top <= soldier && soldier < soldier_list_top + ROWS;
}

// The soldier's name and status text with their top at y; bare drawing is
// for the slide, which hides the pointer itself.
void draw_row_texts(int16_t soldier, int16_t y, bool bare) {
    char name[SOLDIER_NAME_LENGTH + 1];
    char status[80];
    get_soldier_name(soldier, name);
    format_soldier_status(soldier, status, sizeof status);
    int16_t ink = soldier == current_soldier ? WHITE : INK;
    (bare ? draw_text_bare : draw_text)(name, NAME_X, y, ink);
    if (bare) {
        int16_t saved = text_align;
        text_align = 3;
        draw_text_bare(status, STATUS_RIGHT, y, RED);
        text_align = saved;
    } else {
        draw_text_right(status, STATUS_RIGHT, y, RED);
    }
}

int16_t row_face(int16_t soldier) {
    return soldier == current_soldier ? HIGHLIGHT : WHITE;
}

void draw_row(int16_t soldier) {
    int16_t y = row_top((int16_t)(soldier - soldier_list_top));
    hide_pointer();
    fill_box(ROWS_X1, y, ROWS_X2, (int16_t)(y + ROW_HEIGHT - 1), row_face(soldier));
    show_pointer();
    draw_row_texts(soldier, y, false);
}

void draw_list(void) {
    const Rect& f = rect_of(FRAME);
    hide_pointer();
    draw_frame(f.x1, f.y1, f.x2, f.y2, INK);
    fill_box(ROWS_X1, ROWS_Y1, ROWS_X2, ROWS_Y2, WHITE);
    show_pointer();
    for (int16_t k = UP; k <= DOWN; k++) {
        const Rect& r = layout[k].region.rect;
        draw_label(layout[k].text, r.x1, r.y1, r.x2, r.y2);
    }
    for (int16_t j = 0; j < ROWS && soldier_list_top + j < soldier_count; j++) {
        draw_row((int16_t)(soldier_list_top + j));
    }
}

// The current soldier in view: a list top that keeps it in the first rows,
// or near the end when the list reaches its last soldier.
void bring_into_view(void) {
    if (current_soldier < soldier_list_top) {
        soldier_list_top = current_soldier <= 3 ? 0 : (int16_t)(current_soldier - 3);
    }
    if (soldier_list_top + 7 < current_soldier) {
        soldier_list_top =
            current_soldier < soldier_count - 4 ? (int16_t)(current_soldier - 3) : (int16_t)(soldier_count - 4);
    }
}

// One row's slide: down brings soldier list top in at the top, up brings
// list top + 7 in at the bottom.
void slide(bool down) {
    int16_t incoming = down ? soldier_list_top : (int16_t)(soldier_list_top + ROWS - 1);
    for (int16_t step = 0; step < SLIDE_STEPS; step++) {
        int16_t r = down ? (int16_t)(ROW_HEIGHT - SLIDE_STEP * step) : (int16_t)(SLIDE_STEP * step);
        MouseState m = read_mouse();
        bool hidden = m.x < rect_of(UP).x1 + 1;
        if (hidden) hide_pointer();
        wait_vertical_retrace();
        int16_t band_y1;
        if (down) {
            copy_block(ROWS_X1, ROWS_Y1, ROWS_X1, (int16_t)(ROWS_Y1 + SLIDE_STEP), ROWS_X2 - ROWS_X1 + 1,
                       ROWS_Y2 - ROWS_Y1 + 1 - SLIDE_STEP);
            band_y1 = ROWS_Y1;
        } else {
            copy_block(ROWS_X1, (int16_t)(ROWS_Y1 + SLIDE_STEP), ROWS_X1, ROWS_Y1, ROWS_X2 - ROWS_X1 + 1,
                       ROWS_Y2 - ROWS_Y1 + 1 - SLIDE_STEP);
            band_y1 = (int16_t)(ROWS_Y2 - SLIDE_STEP + 1);
        }
        Rect band = {ROWS_X1, band_y1, ROWS_X2, (int16_t)(band_y1 + SLIDE_STEP - 1)};
        clip_to(band);
        fill_box(band.x1, band.y1, band.x2, band.y2, row_face(incoming));
        int16_t top = down ? (int16_t)(ROWS_Y1 + SLIDE_STEP - r) : (int16_t)(ROWS_Y2 - SLIDE_STEP + 1 - r);
        draw_row_texts(incoming, top, true);
        clip_to_screen();
        if (hidden) show_pointer();
    }
}

void close_list(const Rect& area, bool* done) {
    *done = true;
    clip_to(area);
    draw_soldier_editor(current_soldier, shown_choice);
    clip_to_screen();
}

void close_without_pick(bool* done) {
    const Rect& b = rect_of(LIST_BUTTON);
    draw_button_up(list_text, (int16_t)(b.x1 + 1), (int16_t)(b.y1 + 1), (int16_t)(b.x2 - 1), (int16_t)(b.y2 - 1));
    close_list(closed_area, done);
}

// Press and drag over the rows: the highlight follows the pointer; the
// release closes the list with the last soldier highlighted.
void pick(MouseState m, bool* done) {
    const Rect& f = rect_of(FRAME);
    for (;;) {
        if (inside_strict(f, m.x, m.y)) {
            int16_t r = (int16_t)((m.y - ROWS_Y1) / ROW_HEIGHT + soldier_list_top);
            if (r < soldier_count && r != current_soldier) {
                wait_vertical_retrace();
                hide_pointer();
                int16_t old = current_soldier;
                current_soldier = r;
                if (row_visible(old)) draw_row(old);
                draw_row(r);
                show_pointer();
            }
        }
        m = read_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
        if (!m.buttons) break;
    }
    close_list(picked_area, done);
    // These lie below the repainted area: their new values are drawn as
    // padded text until the editor next draws its boxes.
    for (int i = 0; i < 2; i++) {
        char text[16];
        snprintf(text, sizeof text, "%3d", get_soldier_byte(current_soldier, padded_fields[i]));
        const Rect& r = padded_boxes[i];
        draw_text_box(text, r.x1, r.y1, r.x2, r.y2);
    }
    draw_centred_number_box(get_soldier_word(current_soldier, SOLDIER_TALLY), tally_box.x1, tally_box.y1,
                            tally_box.x2, tally_box.y2);
}

// Holding an arrow button scrolls one row at a time while the pointer stays
// on it.
void scroll(Kind button, MouseState m) {
    const Element& e = element(button);
    Rect face = {(int16_t)(e.region.rect.x1 + 1), (int16_t)(e.region.rect.y1 + 1), (int16_t)(e.region.rect.x2 - 1),
                 (int16_t)(e.region.rect.y2 - 1)};
    draw_button_down(e.text, face.x1, face.y1, face.x2, face.y2);
    while (inside_strict(e.region.rect, m.x, m.y) && m.buttons) {
        if (button == UP && soldier_list_top > 0) {
            soldier_list_top--;
            slide(true);
        } else if (button == DOWN && soldier_list_top < soldier_count - ROWS) {
            soldier_list_top++;
            slide(false);
        }
        m = read_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
    }
    draw_button_up(e.text, face.x1, face.y1, face.x2, face.y2);
}

}  // namespace

void run_soldier_list(int16_t* current, int16_t count, uint8_t* shown) {
    current_soldier = *current;
    soldier_count = count;
    shown_choice = *shown;
    bring_into_view();
    draw_list();
    const Rect& f = rect_of(FRAME);
    bool done = false;
    while (!done) {
        MouseState m = read_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
        // The editor's list button lies above the frame, so a press on it
        // closes the list here as any press outside does.
        if ((m.x < f.x1 || m.y < f.y1 || m.x > rect_of(DOWN).x2 || m.y > f.y2) && m.buttons) {
            close_without_pick(&done);
        } else if (inside_strict(rect_of(LIST_BUTTON), m.x, m.y)) {
            show_hint(element(LIST_BUTTON).region.hint);
        } else if (inside_strict(f, m.x, m.y) && m.buttons) {
            pick(m, &done);
        } else if (inside_strict(rect_of(UP), m.x, m.y)) {
            show_hint(element(UP).region.hint);
            if (m.buttons) scroll(UP, m);
        } else if (inside_strict(rect_of(DOWN), m.x, m.y)) {
            show_hint(element(DOWN).region.hint);
            if (m.buttons) scroll(DOWN, m);
        } else {
            clear_hint();
        }
    }
    wait_for_release();
    *current = current_soldier;
    *shown = shown_choice;
}
