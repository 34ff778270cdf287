// Reading game files whole, and the boxes that tell what a save did.
#include "savegame/gamefile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"
#include "savegame/own_place.h"
#include "savegame/read_marks.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/video.h"
#include "screen/widgets.h"

char last_game_file_message[256];
int16_t last_save_cause;
int16_t last_save_place_problem;

namespace {

enum { KEY_ESC = 27 };

// The directory part of path, up to and with its last separator (with_end)
// or without it.
void form_dir_of(char* out, const char* path, bool with_end) {
    snprintf(out, GAME_PATH_SIZE, "%s", path);
    char* end = out;
    for (char* p = out; *p; p++)
        if (*p == '\\' || *p == '/') end = with_end ? p + 1 : p;
    *end = 0;
}

}  // namespace

const char* cause_text(int16_t cause) {
    if (cause == DOS_CAUSE_IN_USE) return message_text(MSG_CAUSE_IN_USE);
    return cause > DOS_CAUSE_NONE && cause <= DOS_CAUSE_IO ? message_text((int16_t)(MSG_CAUSE_FIRST + cause - 1))
                                                           : nullptr;
}

const char* own_place_problem_text(int16_t problem) {
    if (problem < OWN_PLACE_LINK || problem > OWN_PLACE_UNUSABLE) return nullptr;
    return message_text((int16_t)(MSG_OWN_PLACE_FIRST + problem - OWN_PLACE_LINK));
}

void show_game_file_message(const char* text) {
    show_game_file_message_caused(text, DOS_CAUSE_NONE);
}

void show_game_file_message_caused(const char* text, int16_t cause) {
    show_game_file_message_titled(text, cause_text(cause));
}

void show_game_file_message_titled(const char* text, const char* why) {
    snprintf(last_game_file_message, sizeof last_game_file_message, "%s", text);
    if (display_is_open()) {
        // The cause is the box's title: "Error: the disk is full".
        message_box(why ? why : message_text(MSG_ERROR), text, message_text(MSG_OK));
    } else {
        // A slot header read for the command line, before the screen is set
        // up. The box's line breaks become the console's.
        char line[256];
        snprintf(line, sizeof line, "%s", text);
        for (char* p = line; *p; p++)
            if (*p == '\r') *p = '\n';
        console_printf("\n%s\n", line);
        if (why) console_printf("%s\n", why);
    }
}

void show_file_too_long(const char* path, long length) {
    char number[24];
    snprintf(number, sizeof number, "%ld", length);
    const char* texts[2] = {path, number};
    char text[256];
    format_message_texts(text, sizeof text, 147, texts, 2);
    show_game_file_message(text);
}

void show_cannot_write(const char* path) {
    char text[256];
    format_message_text(text, sizeof text, MSG_CANNOT_CREATE, path, nullptr);
    show_game_file_message(text);
}

int read_whole_file(const char* path, size_t max, uint8_t** bytes, size_t* length) {
    *bytes = nullptr;
    *length = 0;
    DosFile* file = dos_open(path, "rb");
    if (!file) {
        // Missing, or there and not to be read (a link, a FIFO ...).
        return dos_name_taken(path) ? 2 : 1;
    }
    long size = dos_length(file);
    uint8_t* buffer = size >= 0 && (size_t)size <= max ? (uint8_t*)malloc(size > 0 ? (size_t)size : 1) : nullptr;
    bool ok = buffer && dos_read(buffer, (size_t)size, file) == (size_t)size && dos_getc(file) == -1;
    if (dos_close(file) != 0) ok = false;
    if (!ok) {
        free(buffer);
        return 2;
    }
    *bytes = buffer;
    *length = (size_t)size;
    return 0;
}

int16_t load_game_file(const char* path, uint8_t* buffer, int32_t size, int32_t* length) {
    if (!buffer) return 1;
    DosFile* file = dos_open(path, "rb");
    if (!file) return 1;
    long file_length = dos_length(file);
    if (file_length < 0) {
        dos_close(file);
        return 1;
    }
    if (file_length > size) {
        show_file_too_long(path, file_length);
        dos_close(file);
        return 2;
    }
    size_t got = dos_read(buffer, (size_t)file_length, file);
    int closed = dos_close(file);
    if (got != (size_t)file_length || closed != 0) return 1;
    // What a save will check the file still holds.
    remember_read(path, buffer, (size_t)file_length);
    // What lies past the end is no part of this file: clear it, so that
    // nothing of an earlier game can show through.
    memset(buffer + file_length, 0, (size_t)(size - file_length));
    *length = (int32_t)file_length;
    return 0;
}

bool save_changed_a_file(int16_t result) {
    return result == SAVE_OK || result == SAVE_UNCONFIRMED || result == SAVE_DAMAGED || result == SAVE_PAIR_SPLIT;
}

void format_save_failure(char* text, size_t size, const char* path, int16_t result, const char* kept) {
    // Told of the save directory: path up to its last separator.
    char dir[GAME_PATH_SIZE];
    if (result == SAVE_NO_BACKUP) {
        form_dir_of(dir, path, true);
        format_backup_failure(text, size, dir);
        return;
    }
    if (result == SAVE_LOCKED || result == SAVE_PENDING) {
        form_dir_of(dir, path, false);
        format_message_text(text, size, result == SAVE_LOCKED ? MSG_LOCKED : MSG_SAVE_PENDING, dir, nullptr);
        return;
    }
    if (result == SAVE_UNREADABLE) {
        format_message_text(text, size, MSG_SAVE_UNREADABLE, path, nullptr);
        return;
    }
    int16_t message = MSG_SAVE_FAILED;
    if (kept && *kept) message = MSG_SAVE_KEPT;
    else if (result == SAVE_READ_ONLY) message = MSG_SAVE_READ_ONLY;
    else if (result == SAVE_UNCONFIRMED) message = MSG_SAVE_UNCONFIRMED;
    else if (result == SAVE_DAMAGED || result == SAVE_PAIR_SPLIT) message = MSG_SAVE_DAMAGED;
    const char* texts[2] = {path, kept ? kept : ""};
    format_message_texts(text, size, message, texts, 2);
}

namespace {

// The title of a failed save's box: why the own place was refused, when no
// backup could be made for that; otherwise the cause.
const char* save_failure_title(int16_t result) {
    const char* place = result == SAVE_NO_BACKUP ? own_place_problem_text(last_save_place_problem) : nullptr;
    return place ? place : cause_text(last_save_cause);
}

}  // namespace

void show_save_failure(const char* path, int16_t result) {
    if (result == SAVE_OK || result == SAVE_DECLINED) return;
    char text[256];
    format_save_failure(text, sizeof text, path, result, nullptr);
    show_game_file_message_titled(text, save_failure_title(result));
}

void show_pair_save(const char* dir, const char* const names[2], const PairSave* report) {
    if (report->result == SAVE_OK || report->result == SAVE_DECLINED) return;
    for (int i = 0; i < 2; i++) {
        bool tell = report->result == SAVE_PAIR_SPLIT ? report->state[i] != SAVED_FILE_NEW : report->failed == i;
        if (!tell) continue;
        char path[GAME_PATH_SIZE];
        form_game_path(path, dir, names[i]);
        char text[256];
        int16_t result = report->state[i] == SAVED_FILE_DAMAGED ? (int16_t)SAVE_DAMAGED : report->result;
        if (report->result == SAVE_PAIR_SPLIT && report->state[i] == SAVED_FILE_OLD) result = SAVE_NOT_WRITTEN;
        format_save_failure(text, sizeof text, path, result, report->kept[i]);
        show_game_file_message_titled(text, save_failure_title(result));
    }
}

void format_backup_failure(char* text, size_t size, const char* dir) {
    char name[SLOT_DIR_NAME_SIZE];
    format_message_text(text, size, MSG_NO_BACKUP, form_slot_name(name, sizeof name, dir) == 0 ? name : dir,
                        nullptr);
}

void show_backup_failure(const char* dir) {
    char text[256];
    format_backup_failure(text, sizeof text, dir);
    show_game_file_message_titled(text, save_failure_title(SAVE_NO_BACKUP));
}

int16_t ask_save_over_changed(const char* path) {
    if (!display_is_open()) return 0;
    char text[256];
    format_message_text(text, sizeof text, MSG_CHANGED, path, nullptr);
    int16_t w = text_width(text);
    int16_t x = w <= 233 ? (int16_t)(320 - w / 2) : (int16_t)203;
    draw_titled_panel(message_text(MSG_CHANGED_TITLE), 200, 190, 439, 290);
    int16_t saved_x2 = clip_x2;
    clip_x2 = 437;
    draw_text(text, x, 225, 0);
    clip_x2 = saved_x2;
    const BoxButton answers[2] = {
        {message_text(MSG_YES), 240, 260, 300, 280, 241, 261, 299, 279},
        {message_text(MSG_NO), 340, 260, 400, 280, 341, 261, 399, 279},
    };
    for (const BoxButton& b : answers) draw_label(b.text, b.x1, b.y1, b.x2, b.y2);
    int16_t answer = -1;
    while (answer < 0) {
        // Esc answers no here: the editor stays open with its edits.
        uint16_t word;
        if (bios_peek_key(&word) && (word & 0xFF) == KEY_ESC) {
            bios_read_key();
            answer = 0;
            break;
        }
        // The light poll leaves ordinary keys waiting: Esc is looked at
        // above, and does not end the program here.
        MouseState m = read_mouse();
        poll_events_light(&m.x, &m.y, &m.buttons);
        if (!m.buttons) continue;
        for (int16_t i = 0; i < 2; i++) {
            const BoxButton& b = answers[i];
            if (b.press_x1 <= m.x && m.x <= b.press_x2 && b.press_y1 <= m.y && m.y <= b.press_y2 &&
                track_button(b.text, b.x1, b.y1, b.x2, b.y2) == 1)
                answer = i == 0 ? 1 : 0;
        }
    }
    hide_pointer();
    fill_box(200, 190, 439, 290, 7);
    show_pointer();
    return answer;
}
