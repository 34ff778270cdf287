// Reading game files whole and writing them back safely.
#include "savegame/gamefile.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "savegame/backup.h"
#include "screen/widgets.h"

void form_game_path(char* out, const char* dir, const char* name) {
    snprintf(out, GAME_PATH_SIZE, "%s%s", dir, name);
}

char last_game_file_message[256];

namespace {

enum {
    MSG_SAVE_FAILED = 440, MSG_SAVE_READ_ONLY = 441, MSG_SAVE_UNCONFIRMED = 442, MSG_SAVE_DAMAGED = 443,
    MSG_SAVE_KEPT = 444
};

}  // namespace

void show_game_file_message(const char* text) {
    snprintf(last_game_file_message, sizeof last_game_file_message, "%s", text);
    if (display_is_open()) {
        message_box(message_text(5), text, message_text(15));
    } else {
        // A slot header read for the command line, before the screen is set
        // up. The box's line breaks become the console's.
        char line[256];
        snprintf(line, sizeof line, "%s", text);
        for (char* p = line; *p; p++)
            if (*p == '\r') *p = '\n';
        console_printf("\n%s\n", line);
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
    format_message_text(text, sizeof text, 83, path, nullptr);
    show_game_file_message(text);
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
    // What lies past the end is no part of this file: clear it, so that
    // nothing of an earlier game can show through.
    memset(buffer + file_length, 0, (size_t)(size - file_length));
    *length = (int32_t)file_length;
    return 0;
}

int16_t save_game_file(const char* dir, const char* name, const char* temp_name,
                       const uint8_t* bytes, int32_t length) {
    if (!bytes || length < 0) return SAVE_NOT_CREATED;
    char path[GAME_PATH_SIZE];
    form_game_path(path, dir, name);
    return (int16_t)dos_replace_file(path, temp_name, bytes, (size_t)length);
}

namespace {

// The two replacements of a paired save; large, so kept out of the stack.
DosReplacement pair[2];

int16_t state_after(int result) {
    if (result == DOS_REPLACE_OK || result == DOS_REPLACE_UNCONFIRMED) return SAVED_FILE_NEW;
    return result == DOS_REPLACE_DAMAGED ? SAVED_FILE_DAMAGED : SAVED_FILE_OLD;
}

}  // namespace

int16_t save_game_file_pair(const char* dir, const char* const names[2], const char* const temp_names[2],
                            const uint8_t* const bytes[2], const int32_t lengths[2], PairSave* report) {
    PairSave own;
    PairSave& r = report ? *report : own;
    r = PairSave{SAVE_OK, -1, {SAVED_FILE_OLD, SAVED_FILE_OLD}, {"", ""}};
    for (int i = 0; i < 2; i++) {
        if (!bytes[i] || lengths[i] < 0) {
            r.result = SAVE_NOT_CREATED;
            r.failed = (int16_t)i;
            return r.result;
        }
    }
    char paths[2][GAME_PATH_SIZE];
    for (int i = 0; i < 2; i++) form_game_path(paths[i], dir, names[i]);

    // Both new files are made before either is put in place.
    int prepared = 0;
    int result = DOS_REPLACE_OK;
    for (; prepared < 2; prepared++) {
        result = dos_prepare_replace(&pair[prepared], paths[prepared], temp_names[prepared], bytes[prepared],
                                     (size_t)lengths[prepared]);
        if (result != DOS_REPLACE_OK) break;
    }
    if (result != DOS_REPLACE_OK) {
        for (int i = 0; i < prepared; i++) dos_release_replace(&pair[i]);
        r.result = (int16_t)result;
        r.failed = (int16_t)prepared;
        return r.result;
    }

    int first = dos_finish_replace(&pair[0]);
    r.state[0] = state_after(first);
    if (r.state[0] != SAVED_FILE_NEW) {
        r.result = (int16_t)first;
        r.failed = 0;
    } else {
        int second = dos_finish_replace(&pair[1]);
        r.state[1] = state_after(second);
        if (r.state[1] == SAVED_FILE_NEW) {
            r.result = first == DOS_REPLACE_UNCONFIRMED ? (int16_t)first : (int16_t)second;
            if (r.result != SAVE_OK) r.failed = first == DOS_REPLACE_UNCONFIRMED ? 0 : 1;
        } else {
            // The second file keeps (or lost) its old contents: the first
            // gets its old ones back, so that the pair stays a pair.
            r.result = (int16_t)second;
            r.failed = 1;
            int undone = dos_undo_replace(&pair[0]);
            if (undone == DOS_REPLACE_OK || undone == DOS_REPLACE_UNCONFIRMED) {
                r.state[0] = SAVED_FILE_OLD;
            } else {
                r.state[0] = undone == DOS_REPLACE_DAMAGED ? SAVED_FILE_DAMAGED : SAVED_FILE_NEW;
                r.result = SAVE_PAIR_SPLIT;
            }
        }
    }
    // A split pair: the new contents of every file that lacks them are left
    // in a file of their own, so that the user can complete the pair.
    if (r.result == SAVE_PAIR_SPLIT) {
        for (int i = 0; i < 2; i++) {
            if (r.state[i] != SAVED_FILE_NEW) dos_keep_new_contents(&pair[i], r.kept[i], sizeof r.kept[i]);
        }
    }
    for (DosReplacement& p : pair) dos_release_replace(&p);
    return r.result;
}

void format_save_failure(char* text, size_t size, const char* path, int16_t result, const char* kept) {
    if (result == SAVE_NO_BACKUP) {
        // Told of the save directory: path up to its last separator.
        char dir[GAME_PATH_SIZE];
        snprintf(dir, sizeof dir, "%s", path);
        char* end = dir;
        for (char* p = dir; *p; p++)
            if (*p == '\\' || *p == '/') end = p + 1;
        *end = 0;
        format_backup_failure(text, size, dir);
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

void show_save_failure(const char* path, int16_t result) {
    if (result == SAVE_OK) return;
    char text[256];
    format_save_failure(text, sizeof text, path, result, nullptr);
    show_game_file_message(text);
}

void show_pair_save(const char* dir, const char* const names[2], const PairSave* report) {
    if (report->result == SAVE_OK) return;
    for (int i = 0; i < 2; i++) {
        bool tell = report->result == SAVE_PAIR_SPLIT ? report->state[i] != SAVED_FILE_NEW : report->failed == i;
        if (!tell) continue;
        char path[GAME_PATH_SIZE];
        form_game_path(path, dir, names[i]);
        char text[256];
        int16_t result = report->state[i] == SAVED_FILE_DAMAGED ? (int16_t)SAVE_DAMAGED : report->result;
        if (report->result == SAVE_PAIR_SPLIT && report->state[i] == SAVED_FILE_OLD) result = SAVE_NOT_WRITTEN;
        format_save_failure(text, sizeof text, path, result, report->kept[i]);
        show_game_file_message(text);
    }
}
