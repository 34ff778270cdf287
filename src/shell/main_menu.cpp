// The main-menu loop: hover hints and clicks on the game name box and the six
// picture buttons of the title picture, and the about box in the bottom
// right pixel; then the quit question and the about box themselves.
#include "shell/main_menu.h"

#include "editors/base_editor.h"
#include "editors/funds_editor.h"
#include "editors/game_select.h"
#include "editors/soldier_editor.h"
#include "editors/stores_editor.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"
#include "savegame/slots.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "screen/widgets.h"

namespace {

enum MenuAction { CHOOSE_GAME, FUNDS, BASES, SOLDIERS, STORES, QUIT };

const Rect MENU_WINDOW = WINDOW_RECT;
const Rect FUNDS_WINDOW = {150, 150, 489, 329};

// The six picture buttons of the title picture, in the order the hover
// tests are tried; restore is what is repainted after the action.
const Region menu_regions[] = {
    {{102, 122, 247, 245}, 196, CHOOSE_GAME, MENU_WINDOW, NO_HINT},
    {{247, 122, 392, 245}, 197, FUNDS, FUNDS_WINDOW, NO_HINT},
    {{247, 245, 392, 377}, 198, BASES, MENU_WINDOW, NO_HINT},
    {{102, 245, 247, 377}, 199, SOLDIERS, MENU_WINDOW, NO_HINT},
    {{392, 245, 537, 377}, 146, STORES, MENU_WINDOW, NO_HINT},
    {{392, 122, 537, 245}, 200, QUIT, MENU_WINDOW, NO_HINT},
};
const int16_t MENU_REGION_COUNT = (int16_t)(sizeof menu_regions / sizeof menu_regions[0]);

// The game name box in the top bar: a button with the name as its label,
// hovered wherever x < 300 and y < 27.
const Region game_name_region = {{0, 0, 300, 27}, 196, CHOOSE_GAME, MENU_WINDOW, NO_HINT};

bool over_game_name(int16_t x, int16_t y) {
    return x < game_name_region.rect.x2 && y < game_name_region.rect.y2;
}

void restore_after(const Region& region) {
    const Rect& r = region.restore;
    restore_main_screen(r.x1, r.y1, r.x2, r.y2);
}

// Runs what a click on the region asks for; 1 when the quit was confirmed.
int16_t run_menu_action(const Region& region) {
    int16_t quit = 0;
    switch ((MenuAction)region.action) {
        case CHOOSE_GAME:
            run_game_selection();
            break;
        case QUIT:
            reset_status_line();
            quit = confirm_quit();
            break;
        case SOLDIERS:
            run_soldier_editor();
            break;
        case FUNDS:
            run_funds_editor();
            break;
        case STORES:
            run_stores_editor();
            break;
        case BASES:
            run_base_editor();
            break;
    }
    restore_after(region);
    return quit;
}

}  // namespace

void main_menu_loop(void) {
    int16_t quit = 0;
    while (!quit) {
        MouseState m = read_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
        if (over_game_name(m.x, m.y)) {
            const Rect& r = game_name_region.rect;
            show_hint(game_name_region.hint);
            if (m.buttons && track_button(current_game_name, r.x1, r.y1, r.x2, r.y2) == 1) {
                quit = run_menu_action(game_name_region);
            }
        } else {
            int16_t k = hover_regions(menu_regions, MENU_REGION_COUNT, 0, m.x, m.y);
            if (k != NO_REGION && m.buttons) {
                const Rect& r = menu_regions[k].rect;
                if (track_picture_button(r.x1, r.y1, r.x2, r.y2) == 1) quit = run_menu_action(menu_regions[k]);
            }
        }
        if (m.x == screen_width - 1 && m.y == screen_height - 1 && m.buttons) show_about_box();
    }
}

// ---------------------------------------------------------------------------
// The quit question and the about box.

namespace {

// Left edge of a text centred on the screen's middle column.
int16_t centred_on_screen(const char* text) {
    return (int16_t)(320 - text_width(text) / 2);
}

}  // namespace

int16_t confirm_quit(void) {
    draw_titled_panel(message_text(MSG_QUIT), 200, 150, 439, 250);
    const char* question = message_text(MSG_QUIT_QUESTION);
    draw_text(question, centred_on_screen(question), 190, 0);
    const BoxButton answers[2] = {
        {message_text(MSG_YES), 250, 220, 300, 240, 250, 220, 300, 240},
        {message_text(MSG_NO), 340, 220, 390, 240, 340, 220, 390, 240},
    };
    if (wait_for_box_button(answers, 2) == 0) return 1;
    restore_main_screen(WINDOW_RECT.x1, WINDOW_RECT.y1, WINDOW_RECT.x2, WINDOW_RECT.y2);
    return 0;
}

void show_about_box(void) {
    draw_titled_panel(message_text(MSG_ABOUT_TITLE), 175, 172, 464, 288);
    const char* line1 = message_text(MSG_ABOUT_1);
    const char* line2 = message_text(MSG_ABOUT_2);
    draw_text(line1, centred_on_screen(line1), 210, 0);
    draw_text(line2, centred_on_screen(line2), 230, 0);
    BoxButton ok = ok_box_button(message_text(MSG_OK));
    wait_for_box_button(&ok, 1);
    restore_main_screen(WINDOW_RECT.x1, WINDOW_RECT.y1, WINDOW_RECT.x2, WINDOW_RECT.y2);
}

void redraw_main_screen(void) {
    draw_close_box();
    format_date(date_text);
    format_time(time_text);
    draw_label(current_game_name, 0, 0, 300, 27);
    draw_label(time_text, 529, 0, 639, 27);
    draw_date_box();
    draw_status_line();
    hide_pointer();
    clip_y2 = (int16_t)(screen_height + 338);
    copy_block_aligned(0, 500, 0, 100, 640, 290);
    clip_y2 = (int16_t)(screen_height - 1);
    show_pointer();
}

void restore_main_screen(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    clip_x1 = x1;
    clip_y1 = y1;
    clip_x2 = x2;
    clip_y2 = y2;
    redraw_main_screen();
    clip_x1 = 0;
    clip_y1 = 0;
    clip_x2 = (int16_t)(screen_width - 1);
    clip_y2 = (int16_t)(screen_height - 1);
}
