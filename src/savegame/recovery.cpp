// Start-up recovery: a journal left over rolled forward or back, and the
// temporary files of ours removed.
#include "savegame/recovery.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"
#include "savegame/backups.h"
#include "savegame/gamefile.h"
#include "savegame/journal.h"
#include "savegame/lock.h"
#include "savegame/names.h"
#include "savegame/read_marks.h"

namespace {

enum { MSG_FINISHED = 488, MSG_UNDONE = 489, MSG_NOT_RECOVERED = 490, PLACE_SIZE = 1024 };

int read_all(const char* path, uint8_t** bytes, size_t* length) {
    int read = dos_peek_file(path, (size_t)1 << 26, bytes, length);
    return read > 2 ? 2 : read;
}

// What the file at path holds: 1 these bytes (length, digest), 0 not,
// -1 it is missing.
int holds(const char* path, size_t length, uint64_t digest) {
    uint8_t* bytes;
    size_t got;
    int read = read_all(path, &bytes, &got);
    if (read == 1) return -1;
    int same = read == 0 && got == length && digest_bytes(bytes, got) == digest ? 1 : 0;
    free(bytes);
    return same;
}

// Rolls one journal of dir forward or back. RECOVERED_FINISHED or _UNDONE,
// or _FAILED when a file could not be put right (the journal then stays for
// the next start).
int16_t replay_journal(const char* dir, const uint8_t* bytes, size_t length) {
    JournalEntry entries[JOURNAL_ENTRIES_MAX];
    int count = 0;
    if (!parse_journal(bytes, length, entries, &count)) return RECOVERED_UNDONE;
    char paths[JOURNAL_ENTRIES_MAX][GAME_PATH_SIZE], temps[JOURNAL_ENTRIES_MAX][GAME_PATH_SIZE];
    // Every temporary file was synced before the journal was written, and
    // a rename is whole or not done. When every file holds its new bytes or
    // has them whole in its temporary file, the write goes forward (after a
    // kill); otherwise (a rewrite in place cut short, or a failure whose
    // undoing failed too) every file goes back.
    bool forward = true;
    for (int i = 0; i < count; i++) {
        const JournalEntry& e = entries[i];
        form_game_path(paths[i], dir, e.name);
        form_game_path(temps[i], dir, e.temp[0] ? e.temp : "RECOVER.$$$");
        bool is_new = holds(paths[i], e.new_length, e.new_digest) == 1;
        bool temp_whole = e.way == 1 && e.temp[0] && holds(temps[i], e.new_length, e.new_digest) == 1;
        if (!is_new && !temp_whole) forward = false;
    }
    bool ok = true;
    for (int i = 0; i < count; i++) {
        const JournalEntry& e = entries[i];
        int now_new = holds(paths[i], e.new_length, e.new_digest);
        if (forward) {
            if (e.way == 1 && now_new != 1 && holds(temps[i], e.new_length, e.new_digest) == 1 &&
                dos_rename(temps[i], paths[i]) != 0)
                ok = false;
            continue;
        }
        // Back. A file renamed into place holds its new bytes or, when it
        // holds neither, is no longer ours to change (the game saved it).
        if (e.way == 1 && now_new != 1) continue;
        if (!e.old_present) {
            if (holds(paths[i], 0, 0) != -1 && dos_remove(paths[i]) != 0) ok = false;
        } else if (holds(paths[i], e.old_length, e.old_digest) != 1) {
            char temp[16];
            snprintf(temp, sizeof temp, "%s", e.temp[0] ? e.temp : "RECOVER.$$$");
            int r = dos_replace_file(paths[i], temp, e.old_bytes, e.old_length);
            if (r != DOS_REPLACE_OK && r != DOS_REPLACE_UNCONFIRMED) ok = false;
        }
    }
    if (!ok) return RECOVERED_FAILED;
    return forward ? RECOVERED_FINISHED : RECOVERED_UNDONE;
}

}  // namespace

int16_t recover_game_dir(const char* dir) {
    if (!dos_dir_exists(dir)) return RECOVERED_NOTHING;
    // Another copy holding the lock is saving: its journal and temporary
    // files are its work in progress.
    GameLock lock;
    if (!lock.held()) return RECOVERED_NOTHING;
    int16_t outcome = RECOVERED_NOTHING;
    char path[PLACE_SIZE];
    for (int beside = 1; beside >= 0; beside--) {
        if (!form_journal_path(dir, path, sizeof path, beside == 1) || !dos_file_exists(path)) continue;
        uint8_t* bytes;
        size_t length;
        int16_t result = RECOVERED_FAILED;
        if (read_all(path, &bytes, &length) == 0) {
            result = replay_journal(dir, bytes, length);
            free(bytes);
        }
        if (result != RECOVERED_FAILED && dos_remove(path) == 0) dos_sync_dir_of(path);
        if (outcome != RECOVERED_FAILED) outcome = result;
    }
    // What is left of our temporary files: nobody else writes them while
    // the lock is held.
    bool removed = false;
    for (int i = 0; i < game_temp_count; i++) {
        char temp[GAME_PATH_SIZE];
        form_game_path(temp, dir, game_temp_names[i]);
        if (dos_file_exists(temp) && dos_remove(temp) == 0) removed = true;
    }
    char temp[GAME_PATH_SIZE];
    form_game_path(temp, dir, "RECOVER.$$$");
    if (dos_file_exists(temp) && dos_remove(temp) == 0) removed = true;
    if (removed) dos_sync_dir_of(temp);
    // And what a backup cut short left.
    tidy_backups(dir);
    return outcome;
}

void recover_all_games(void) {
    for (int n = 1; n <= 10; n++) {
        char dir[16];
        snprintf(dir, sizeof dir, "GAME_%d\\", n);
        int16_t outcome = recover_game_dir(dir);
        if (outcome == RECOVERED_NOTHING) continue;
        char number[8];
        snprintf(number, sizeof number, "%d", n);
        int16_t message = outcome == RECOVERED_FINISHED ? MSG_FINISHED
                          : outcome == RECOVERED_UNDONE  ? MSG_UNDONE
                                                         : MSG_NOT_RECOVERED;
        char text[256];
        const char* texts[1] = {number};
        format_message_texts(text, sizeof text, message, texts, 1);
        console_printf("\n%s\n", text);
    }
}
