// The main-menu loop: hover hints and clicks on the game name box and the six
// picture buttons of the title picture, and the about box in the bottom
// right pixel.
#include "shell/main_menu.h"

#include "editors/game_select.h"
#include "savegame/slots.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "screen/widgets.h"
#include "shell/events.h"

namespace {

enum MenuAction { CHOOSE_GAME, FUNDS, BASES, SOLDIERS, STORES, QUIT };

struct MenuButton {
    int16_t x1, y1, x2, y2;  // press rectangle; the hover test is strict on it
    int16_t hint;
    MenuAction action;
};

// In the order the hover tests are tried.
const MenuButton menu_buttons[] = {
    {102, 122, 247, 245, 196, CHOOSE_GAME},
    {247, 122, 392, 245, 197, FUNDS},
    {247, 245, 392, 377, 198, BASES},
    {102, 245, 247, 377, 199, SOLDIERS},
    {392, 245, 537, 377, 146, STORES},
    {392, 122, 537, 245, 200, QUIT},
};

const int16_t HINT_CHOOSE_GAME = 196;

bool hovers(const MenuButton& b, int16_t x, int16_t y) {
    return b.x1 < x && x < b.x2 && b.y1 < y && y < b.y2;
}

// Runs what a click on the button asks for; 1 when the quit was confirmed.
int16_t run_menu_action(MenuAction action) {
    switch (action) {
        case CHOOSE_GAME:
            run_game_selection();
            restore_main_screen(100, 100, 539, 379);
            return 0;
        case QUIT: {
            last_hint = -1;
            draw_label("", 0, 457, 639, 479);
            int16_t quit = confirm_quit();
            restore_main_screen(100, 100, 539, 379);
            return quit;
        }
        case FUNDS:
        case BASES:
        case SOLDIERS:
        case STORES:
            // The editors behind these buttons are not part of the program yet.
            return 0;
    }
    return 0;
}

}  // namespace

void main_menu_loop(void) {
    int16_t quit = 0;
    while (!quit) {
        MouseState m = read_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
        if (m.x < 300 && m.y < 27) {
            show_hint(HINT_CHOOSE_GAME);
            if (m.buttons && track_button(current_game_name, 0, 0, 300, 27) == 1) {
                quit = run_menu_action(CHOOSE_GAME);
            }
        } else {
            const MenuButton* over = nullptr;
            for (const MenuButton& b : menu_buttons) {
                if (hovers(b, m.x, m.y)) {
                    over = &b;
                    break;
                }
            }
            if (over) {
                show_hint(over->hint);
                if (m.buttons && track_picture_button(over->x1, over->y1, over->x2, over->y2) == 1) {
                    quit = run_menu_action(over->action);
                }
            } else {
                clear_hint();
            }
        }
        if (m.x == screen_width - 1 && m.y == screen_height - 1 && m.buttons) show_about_box();
    }
}
