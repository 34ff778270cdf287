// The game selection screen. It works from the slot table filled at
// start-up and looks at the disk only to read the header of the slot that
// is chosen. Its loop uses the light poll, so it reads the keys itself: the
// digits choose a slot, Esc ends the program.
#include "editors/game_select.h"

#include <cstdio>

#include "editors/run_state.h"
#include "platform/platform.h"
#include "resources/items.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"
#include "runtime/shutdown.h"
#include "savegame/slots.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "screen/widgets.h"

namespace {

enum {
    MOSAIC_RECORD = 45, KEY_ESC = 27, NO_ROW = -1
};

enum SelectAction { SLOT_NUMBERS, SLOT_NAMES, BOTTOM_BUTTON };

// The three areas of the screen, in the order they are tested. The two
// slot columns are cut into rows of 20 pixels (row_at); the bottom
// button's hint is 202 with a game chosen and 200 without.
const Region select_regions[] = {
    {{130, 140, 150, 340}, MSG_HINT_SLOT, SLOT_NUMBERS, NO_RECT, NO_HINT},
    {{157, 140, 393, 340}, MSG_HINT_SLOT, SLOT_NAMES, NO_RECT, NO_HINT},
    {{250, 350, 389, 370}, MSG_HINT_EXIT, BOTTOM_BUTTON, NO_RECT, NO_HINT},
};
const int16_t SELECT_REGION_COUNT = (int16_t)(sizeof select_regions / sizeof select_regions[0]);

// Rows k = 0 to 9 start at y 140 + 20 k.
int16_t row_top(int k) {
    return (int16_t)(140 + 20 * k);
}

// The row strictly inside which y lies; NO_ROW on a boundary or outside.
int row_at(int16_t y) {
    for (int k = 0; k < SLOT_COUNT; k++) {
        if (row_top(k) < y && y < row_top(k) + 20) return k;
    }
    return NO_ROW;
}

void slot_number_text(int k, char* out, size_t size) {
    snprintf(out, size, "%d", k + 1);
}

// A text centred on x = 464, starting at 464 - w / 2.
int16_t draw_text_centred(const char* text, int16_t y, int16_t colour) {
    int16_t w = text_width(text);
    draw_text(text, (int16_t)(464 - w / 2), y, colour);
    return w;
}

void draw_slot_row(int k) {
    int16_t y0 = row_top(k);
    char text[80];
    slot_number_text(k, text, sizeof text);
    draw_label(text, 130, y0, 150, (int16_t)(y0 + 20));
    const SlotEntry& slot = slot_table[k];
    if (!slot.available) return;
    draw_text(slot.name, 160, (int16_t)(y0 + 3), 0);
    const SlotSummary& s = slot.summary;
    snprintf(text, sizeof text, "%d-%s-%d", s.day, message_text((int16_t)(MSG_MONTHS + (int8_t)s.month)), s.year);
    draw_text_right(text, 355, (int16_t)(y0 + 3), 0);
    snprintf(text, sizeof text, "%d:%02d", s.hour, s.minute);
    draw_text_right(text, 390, (int16_t)(y0 + 3), 0);
}

void draw_mosaic(void) {
    hide_pointer();
    for (int r = 0; r < 5; r++) {
        for (int c = 0; c < 4; c++) {
            draw_icon32(item_picture(frame_picture(MOSAIC_RECORD, (int16_t)(r * 4 + c))),
                        (int16_t)(400 + 32 * c), (int16_t)(133 + 24 * r), 24);
        }
    }
    show_pointer();
    draw_raised_edges(398, 131, 529, 254);
    hide_pointer();
    draw_line(528, 133, 528, 253, 8);
    draw_line(400, 253, 527, 253, 8);
    show_pointer();
}

const char* bottom_label(void) {
    return message_text(current_save_dir[0] ? MSG_EXIT : MSG_QUIT);
}

void draw_game_selection(void) {
    draw_window(message_text(MSG_TITLE));
    draw_close_box();
    for (int k = 0; k < SLOT_COUNT; k++) draw_slot_row(k);
    draw_label(bottom_label(), 250, 350, 389, 370);
    draw_mosaic();
    draw_text_centred(message_text(MSG_SELECT_TEXT_1), 260, 0);
    draw_text_centred(message_text(MSG_SELECT_TEXT_2), 275, 0);
    int16_t w = draw_text_centred(message_text(MSG_SELECT_TEXT_3), 295, 1);
    hide_pointer();
    draw_line((int16_t)(464 - w / 2), 309, (int16_t)(464 + w / 2), 309, 1);
    show_pointer();
}

void draw_hover_frame(int k) {
    draw_raised_edges(158, (int16_t)(141 + 20 * k), 392, (int16_t)(159 + 20 * k));
}

void remove_hover_frame(int k) {
    hide_pointer();
    draw_frame(158, (int16_t)(141 + 20 * k), 392, (int16_t)(159 + 20 * k), 7);
    show_pointer();
}

void choose_slot(int slot_number) {
    snprintf(current_save_dir, SAVE_DIR_SIZE, "GAME_%d\\", slot_number);
}

// The slot index 0 to 9 of the current save directory "GAME_n\".
int16_t current_slot_index(void) {
    int n = 0;
    if (sscanf(current_save_dir, "GAME_%d", &n) != 1 || n < 1 || n > SLOT_COUNT) return 0;
    return (int16_t)(n - 1);
}

}  // namespace

void run_game_selection(void) {
    clear_option_marks();
    draw_game_selection();
    int highlighted = NO_ROW;
    int chosen = 0;  // slot number 1 to 10 once chosen
    bool done = false;
    while (!done) {
        MouseState m = read_mouse();
        poll_events_light(&m.x, &m.y, &m.buttons);
        int16_t x = m.x, y = m.y;
        int16_t area = find_region(select_regions, SELECT_REGION_COUNT, x, y);
        if (area == NO_REGION) {
            clear_hint();
        } else if (area == BOTTOM_BUTTON) {
            const Rect& r = select_regions[area].rect;
            show_hint(current_save_dir[0] ? select_regions[area].hint : (int16_t)MSG_HINT_LEAVE);
            if (m.buttons && track_button(bottom_label(), r.x1, r.y1, r.x2, r.y2) == 1) done = true;
        } else {
            show_hint(select_regions[area].hint);
            const Rect& column = select_regions[area].rect;
            int k = row_at(y);
            if (k != NO_ROW && area == SLOT_NAMES) {
                if (slot_table[k].available && k != highlighted) {
                    if (highlighted != NO_ROW) remove_hover_frame(highlighted);
                    draw_hover_frame(k);
                    highlighted = k;
                } else if (!slot_table[k].available && highlighted != NO_ROW) {
                    remove_hover_frame(highlighted);
                    highlighted = NO_ROW;
                }
            }
            if (k != NO_ROW && slot_table[k].available && m.buttons) {
                int16_t top = row_top(k), bottom = (int16_t)(row_top(k) + 20);
                int16_t clicked;
                if (area == SLOT_NUMBERS) {
                    char text[8];
                    slot_number_text(k, text, sizeof text);
                    clicked = track_button(text, column.x1, top, column.x2, bottom);
                } else {
                    clicked = track_picture_button(column.x1, top, column.x2, bottom);
                }
                if (clicked == 1) {
                    chosen = k + 1;
                    done = true;
                }
            }
        }
        const Rect& names = select_regions[SLOT_NAMES].rect;
        if (!inside_strict(names, x, y) && highlighted != NO_ROW) {
            remove_hover_frame(highlighted);
            highlighted = NO_ROW;
        }
        if (key_waiting()) {
            int key = read_key_no_echo();
            if (key == 0) {
                read_key_no_echo();  // the scan code of an extended key
            } else if (key == KEY_ESC) {
                shut_down(1);
            } else if (key >= '0' && key <= '9') {
                chosen = key == '0' ? 10 : key - '0';
                done = true;
            }
        }
        // The window's close button ends the program as Esc does.
        if (host_close_requested()) shut_down(1);
    }
    if (chosen) choose_slot(chosen);
    if (!current_save_dir[0]) return;
    char path[SAVE_DIR_SIZE + 16];
    snprintf(path, sizeof path, "%sSAVEINFO.DAT", current_save_dir);
    read_slot_header(path, current_game_name, current_slot_index());
    draw_label(current_game_name, 0, 0, 300, 27);
}
