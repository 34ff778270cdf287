// The settings screen. Choosing a language loads its message file, writes
// KORVADEN.CFG and rewrites the main menu's texts in the copy of the menu
// area kept below the visible screen, so that they show in the new language
// the next time the main screen is restored.
#include "editors/settings.h"

#include <cstdio>

#include "platform/platform.h"
#include "resources/items.h"
#include "runtime/catalogue.h"
#include "runtime/config.h"
#include "runtime/message_numbers.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/regions.h"
#include "screen/video.h"
#include "screen/widgets.h"

const MenuLabel menu_labels[MENU_LABEL_COUNT] = {
    {7, 319, 104, 15},  {8, 174, 125, 0},  {9, 319, 125, 0},   {12, 464, 125, 0},
    {11, 174, 248, 0},  {10, 319, 248, 0}, {144, 464, 248, 0},
};

namespace {

enum { FLAG_RECORD = 44, FLAG_ROWS = 20, SAVE_AREA_OFFSET = 400 };

// The three language buttons: label and hint are the same message; the
// action is the index into languages.
const Region language_regions[] = {
    {{150, 170, 489, 200}, 289, 0, NO_RECT, NO_HINT},
    {{150, 225, 489, 255}, 290, 1, NO_RECT, NO_HINT},
    {{150, 280, 489, 310}, 291, 2, NO_RECT, NO_HINT},
};
const int16_t LANGUAGE_COUNT = (int16_t)(sizeof language_regions / sizeof language_regions[0]);

struct Language {
    const char* file_name;
    const char* cannot_open;  // printed, with the file name, when it cannot be loaded
    int16_t flag_x, flag_y;   // its flag, beside the label
};
const Language languages[] = {
    {"ESPA\xA5" "OL.MSG", "\nError: No puedo abrir %s\n", 200, 176},
    {"ENGLISH.MSG", "\nError: Unable to open %s\n", 200, 231},
    {"DEUTSCHE.MSG", "\nFehler: Kann %s nicht oeffnen.\n", 200, 286},
};

// Where the menu-area copy gets a clean background before each text.
struct LabelArea {
    int16_t x1, y1, x2, y2;
    int16_t colour;
};
const LabelArea label_areas[MENU_LABEL_COUNT] = {
    {105, 504, 534, 519, 1}, {105, 525, 242, 540, 7}, {252, 525, 387, 540, 7}, {397, 525, 532, 540, 7},
    {105, 648, 242, 663, 7}, {252, 648, 387, 663, 7}, {397, 648, 532, 663, 7},
};

void rewrite_menu_labels(void) {
    clip_y2 = (int16_t)(screen_height + 338);
    hide_pointer();
    for (const LabelArea& a : label_areas) fill_box(a.x1, a.y1, a.x2, a.y2, a.colour);
    show_pointer();
    draw_close_box();
    // The title bar's fill covers the close box of the copy as well; it is
    // drawn there again, or the main screen would come back without it.
    draw_label(close_box_text, CLOSE_BOX_RECT.x1, (int16_t)(CLOSE_BOX_RECT.y1 + SAVE_AREA_OFFSET), CLOSE_BOX_RECT.x2,
               (int16_t)(CLOSE_BOX_RECT.y2 + SAVE_AREA_OFFSET));
    int16_t saved_align = text_align;
    text_align = 2;
    for (const MenuLabel& l : menu_labels) {
        draw_text(message_text(l.message), l.x, (int16_t)(l.y + SAVE_AREA_OFFSET), l.colour);
    }
    text_align = saved_align;
    clip_y2 = (int16_t)(screen_height - 1);
}

void choose_language(const Language& language) {
    snprintf(message_file_name, MESSAGE_FILE_NAME_SIZE, "%s", language.file_name);
    release_catalogue();
    if (load_catalogue(message_file_name) != 0) {
        // Nothing can be shown on the graphic screen without texts: back
        // to the console to say why the program ends.
        set_text_mode();
        console_printf(language.cannot_open, message_file_name);
        exit_program(1);
    }
    write_config(config_file_name);
    rewrite_menu_labels();
    format_date(date_text);
    draw_label(date_text, 300, 0, 529, 27);
}

}  // namespace

int16_t write_config(const char* file_name) {
    if (write_config_file(file_name) == 0) return 0;
    char text[CONFIG_TOKEN_SIZE];
    format_message_text(text, sizeof text, MSG_CANNOT_CREATE, file_name, nullptr);
    message_box(message_text(MSG_ERROR), text, message_text(MSG_OK));
    return 1;
}

void draw_settings_screen(void) {
    draw_window(message_text(MSG_TITLE));
    draw_close_box();
    for (const Region& b : language_regions) {
        draw_label(message_text(b.hint), b.rect.x1, b.rect.y1, b.rect.x2, b.rect.y2);
    }
    hide_pointer();
    for (int16_t i = 0; i < LANGUAGE_COUNT; i++) {
        const Language& l = languages[i];
        draw_icon32(item_picture(frame_picture(FLAG_RECORD, i)), l.flag_x, l.flag_y, FLAG_ROWS);
    }
    show_pointer();
}

void run_settings_screen(void) {
    draw_settings_screen();
    for (;;) {
        MouseState m = read_mouse();
        poll_events(&m.x, &m.y, &m.buttons);
        int16_t k = hover_regions(language_regions, LANGUAGE_COUNT, 0, m.x, m.y);
        if (k == NO_REGION || !m.buttons) continue;
        const Rect& r = language_regions[k].rect;
        if (track_picture_button(r.x1, r.y1, r.x2, r.y2) == 1) {
            choose_language(languages[language_regions[k].action]);
            return;
        }
    }
}
