// Reading game files whole and writing them back safely.
#include "savegame/gamefile.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "savegame/backup.h"
#include "savegame/guard.h"
#include "savegame/journal.h"
#include "screen/widgets.h"

void form_game_path(char* out, const char* dir, const char* name) {
    snprintf(out, GAME_PATH_SIZE, "%s%s", dir, name);
}

char last_game_file_message[256];
int16_t last_save_cause;

namespace {

enum {
    MSG_ERROR = 5, MSG_CAUSE_FIRST = 484, MSG_CAUSE_IN_USE = 495, MSG_LOCKED = 483,
    MSG_SAVE_FAILED = 440, MSG_SAVE_READ_ONLY = 441, MSG_SAVE_UNCONFIRMED = 442, MSG_SAVE_DAMAGED = 443,
    MSG_SAVE_KEPT = 444
};

}  // namespace

const char* cause_text(int16_t cause) {
    if (cause == DOS_CAUSE_IN_USE) return message_text(MSG_CAUSE_IN_USE);
    return cause > DOS_CAUSE_NONE && cause <= DOS_CAUSE_IO ? message_text((int16_t)(MSG_CAUSE_FIRST + cause - 1))
                                                           : nullptr;
}

void show_game_file_message(const char* text) {
    show_game_file_message_caused(text, DOS_CAUSE_NONE);
}

void show_game_file_message_caused(const char* text, int16_t cause) {
    snprintf(last_game_file_message, sizeof last_game_file_message, "%s", text);
    const char* why = cause_text(cause);
    if (display_is_open()) {
        // The cause is the box's title: "Error: the disk is full".
        message_box(why ? why : message_text(MSG_ERROR), text, message_text(15));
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
    // What a save will check the file still holds.
    remember_read(path, buffer, (size_t)file_length);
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
    static DosReplacement r;
    int result = dos_prepare_replace(&r, path, temp_name, bytes, (size_t)length);
    if (result != DOS_REPLACE_OK) return (int16_t)result;
    // A rewrite in place is no longer old nor new while it runs: the
    // journal keeps the old bytes for the next start should it be cut short.
    bool journaled = false;
    if (r.way == 2) {
        const JournalFile file{name, "", &r};
        if (write_journal(dir, &file, 1) != 0) {
            dos_release_replace(&r);
            return SAVE_NOT_CREATED;
        }
        journaled = true;
    }
    result = dos_finish_replace(&r);
    dos_release_replace(&r);
    if (journaled && result != DOS_REPLACE_DAMAGED) remove_journal(dir);
    return (int16_t)result;
}

bool save_changed_a_file(int16_t result) {
    return result == SAVE_OK || result == SAVE_UNCONFIRMED || result == SAVE_DAMAGED || result == SAVE_PAIR_SPLIT;
}

int16_t save_guarded(const char* dir, const char* name, const char* temp_name, const uint8_t* bytes,
                     int32_t length) {
    dos_clear_cause();
    const char* names[1] = {name};
    int16_t result = begin_save(dir, names, 1);
    if (result == SAVE_OK) {
        result = save_game_file(dir, name, temp_name, bytes, length);
        last_save_cause = (int16_t)dos_last_cause();
        end_save(dir, names, 1, save_changed_a_file(result));
    } else {
        last_save_cause = (int16_t)dos_last_cause();
    }
    if (result == SAVE_OK || result == SAVE_DECLINED || result == SAVE_LOCKED) last_save_cause = DOS_CAUSE_NONE;
    return result;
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
    // Both are named in the journal before the first takes its place, so
    // that a kill between the two is finished or undone at the next start.
    const JournalFile journal[2] = {{names[0], temp_names[0], &pair[0]}, {names[1], temp_names[1], &pair[1]}};
    if (write_journal(dir, journal, 2) != 0) {
        for (DosReplacement& p : pair) dos_release_replace(&p);
        r.result = SAVE_NOT_CREATED;
        r.failed = 0;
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
    // A pair come apart keeps its journal: the next start completes it from
    // the new contents kept beside it, or puts both files back.
    if (r.result != SAVE_PAIR_SPLIT && r.state[0] != SAVED_FILE_DAMAGED && r.state[1] != SAVED_FILE_DAMAGED)
        remove_journal(dir);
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
    if (result == SAVE_LOCKED) {
        char dir[GAME_PATH_SIZE];
        snprintf(dir, sizeof dir, "%s", path);
        char* end = dir;
        for (char* p = dir; *p; p++)
            if (*p == '\\' || *p == '/') end = p;
        *end = 0;
        format_message_text(text, size, MSG_LOCKED, dir, nullptr);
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
    if (result == SAVE_OK || result == SAVE_DECLINED) return;
    char text[256];
    format_save_failure(text, sizeof text, path, result, nullptr);
    show_game_file_message_caused(text, last_save_cause);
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
        show_game_file_message_caused(text, last_save_cause);
    }
}
