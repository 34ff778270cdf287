// The funds in LIGLOB.DAT.
#include "savegame/funds.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "runtime/message_numbers.h"
#include "savegame/gamefile.h"
#include "savegame/journal.h"
#include "savegame/read_marks.h"
#include "savegame/transaction.h"

namespace {

int32_t funds_value = 0;

// A save that rewrites LIGLOB.DAT in place names it in its journal whole.
static_assert((int)FUNDS_FILE_MAX <= (int)JOURNAL_LIGLOB_MAX);

}  // namespace

int16_t load_funds(const char* dir) {
    char path[GAME_PATH_SIZE];
    form_game_path(path, dir, "LIGLOB.DAT");
    DosFile* file = dos_open(path, "rb");
    if (!file) return 1;
    // The whole file is read, so that a save can tell whether another
    // program changed any of it meanwhile, and rewritten whole: one longer
    // than LIGLOB.DAT can be is refused. A file shorter than four bytes
    // replaces only the bytes it has.
    long length = dos_length(file);
    if (length > FUNDS_FILE_MAX) {
        show_file_too_long(path, length);
        dos_close(file);
        return 2;
    }
    uint8_t* whole = length > 0 ? (uint8_t*)malloc((size_t)length) : nullptr;
    size_t got = whole ? dos_read(whole, (size_t)length, file) : 0;
    bool all = length == 0 || (whole && got == (size_t)length);
    dos_close(file);
    uint8_t bytes[4];
    uint32_t old = (uint32_t)funds_value;
    for (int i = 0; i < 4; i++) bytes[i] = (uint8_t)(old >> 8 * i);
    for (size_t i = 0; i < 4 && i < got; i++) bytes[i] = whole[i];
    if (all) remember_read(path, whole, length > 0 ? (size_t)length : 0);
    free(whole);
    funds_value = (int32_t)((uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
                            (uint32_t)bytes[3] << 24);
    return 0;
}

void get_funds(int32_t* funds) {
    *funds = funds_value;
}

void set_funds(int32_t funds) {
    funds_value = funds;
}

namespace {

// Message 83 with the path, the cause as its title.
void show_funds_failure(const char* path) {
    char text[256];
    format_message_text(text, sizeof text, MSG_CANNOT_CREATE, path, nullptr);
    show_game_file_message_caused(text, last_save_cause);
}

// Tells a failed funds save.
void show_funds_save(const char* path, const char* temp_path, int16_t result) {
    switch (result) {
        case SAVE_OK: case SAVE_DECLINED: break;
        case SAVE_NOT_CREATED: case SAVE_NOT_WRITTEN: show_funds_failure(temp_path); break;
        case SAVE_NOT_REPLACED: case SAVE_NOT_READ: case SAVE_READ_ONLY: show_funds_failure(path); break;
        default: show_save_failure(path, result); break;
    }
}

}  // namespace

int16_t save_funds(const char* dir) {
    char path[GAME_PATH_SIZE];
    char temp_path[GAME_PATH_SIZE];
    form_game_path(path, dir, "LIGLOB.DAT");
    form_game_path(temp_path, dir, "TEMP01.DAT");
    static SaveReport report;
    bool again = false;
    for (;;) {
        // The whole file is read; its first four bytes become the funds, the
        // rest stays as it is. A file shorter than four bytes becomes four.
        dos_clear_cause();
        uint8_t* old = nullptr;
        size_t length = 0;
        int state = read_whole_file(path, FUNDS_FILE_MAX, &old, &length);
        FileMark seen;
        // A file gone since it was read is another program's change, which
        // the player is asked about; one never read cannot be rewritten.
        bool gone = state == 1 && has_read_mark(path) && check_read_bytes(path, 1, nullptr, 0, &seen) != READ_SAME;
        if (state != 0 && !gone) {
            free(old);
            last_save_cause = (int16_t)dos_last_cause();
            // Making TEMP01.DAT is the rewrite's first step: when that could
            // not be done either, TEMP01.DAT is the file named (the look
            // changes nothing on the disk).
            bool no_temp = !dos_file_could_be_created(temp_path);
            show_funds_failure(no_temp ? temp_path : path);
            return no_temp ? SAVE_NOT_CREATED : SAVE_NOT_READ;
        }
        size_t size = length < 4 ? 4 : length;
        uint8_t* bytes = (uint8_t*)calloc(size, 1);
        if (!bytes) {
            free(old);
            last_save_cause = DOS_CAUSE_NONE;
            show_funds_failure(temp_path);
            return SAVE_NOT_CREATED;
        }
        if (length) memcpy(bytes, old, length);
        uint32_t value = (uint32_t)funds_value;
        for (int i = 0; i < 4; i++) bytes[i] = (uint8_t)(value >> 8 * i);
        const SaveFile file{"LIGLOB.DAT", "TEMP01.DAT", bytes, size};
        const SaveRequest q{dir, &file, 1, nullptr, 0, (int16_t)(again ? 1 : 0), 1};
        // The bytes kept are those just read: when they are not what the
        // editor read, that is asked about before anything is done.
        int16_t result = SAVE_CHANGED;
        if (!gone && check_read_bytes(path, state, old, length, &seen) == READ_SAME) {
            result = run_save_transaction(q, &report);
            seen = report.seen[0];
        }
        free(old);
        free(bytes);
        if (result != SAVE_CHANGED) {
            show_funds_save(path, temp_path, result);
            return result;
        }
        if (!ask_save_over_changed(path)) return SAVE_DECLINED;
        // What the file held when it was looked at counts as read: the next
        // round reads it again and asks again should it change once more.
        remember_mark(path, seen);
        again = true;
    }
}
