// Putting a backup back, as one save transaction.
#include "savegame/restore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "savegame/backups.h"
#include "savegame/gamefile.h"
#include "savegame/lock.h"
#include "savegame/names.h"
#include "savegame/read_marks.h"
#include "savegame/transaction.h"

namespace {

enum { BACKUP_FILE_MAX = 1 << 24 };

struct HeldFile {
    const char* name;
    uint8_t* bytes;
    size_t length;
};

// The files of a restore, held in memory. Large, so kept out of the stack.
HeldFile held[GAME_FILE_COUNT];
char temp_names[GAME_FILE_COUNT][16];
SaveReport report;
// What the game's files held when a restore found them changed.
SaveRequest last_changed;
bool have_changed;

void release_held(int count) {
    for (int i = 0; i < count; i++) {
        free(held[i].bytes);
        held[i].bytes = nullptr;
    }
}

// Reads the game files that the backup folder holds into `held`. 0, or 1
// with the path that cannot be read in where. Nothing is read through a link.
int16_t read_backup_files(const char* folder, int* count, char* where) {
    *count = 0;
    for (const char* file : game_file_names) {
        char path[BACKUP_PATH_SIZE];
        if ((size_t)snprintf(path, sizeof path, "%s\\%s", folder, file) >= sizeof path) return 1;
        HeldFile& h = held[*count];
        h = HeldFile{file, nullptr, 0};
        int state = read_whole_file(path, BACKUP_FILE_MAX, &h.bytes, &h.length);
        if (state == 1) continue;
        (*count)++;
        if (state != 0) {
            memcpy(where, path, strlen(path) + 1);
            return 1;
        }
    }
    return 0;
}

int16_t restore_result(int16_t saved, const SaveReport& r) {
    switch (saved) {
        case SAVE_OK: case SAVE_UNCONFIRMED: return RESTORE_DONE;
        case SAVE_LOCKED: return RESTORE_LOCKED;
        case SAVE_CHANGED: return RESTORE_CHANGED;
        case SAVE_PENDING: return RESTORE_PENDING;
        case SAVE_NO_BACKUP: return RESTORE_NO_BACKUP;
        case SAVE_UNREADABLE: return RESTORE_UNREADABLE;
        case SAVE_PAIR_SPLIT: case SAVE_DAMAGED: return RESTORE_HALF_DONE;
        default:
            for (int i = 0; i < SAVE_FILES_MAX; i++)
                if (r.state[i] != SAVED_FILE_OLD) return RESTORE_HALF_DONE;
            return RESTORE_NOT_WRITTEN;
    }
}

}  // namespace

void remember_game_files(const char* dir) {
    for (const char* file : game_file_names) {
        char path[GAME_PATH_SIZE];
        form_game_path(path, dir, file);
        uint8_t* bytes = nullptr;
        size_t length = 0;
        int read = dos_peek_file(path, READ_CHECK_MAX, &bytes, &length);
        if (read == 0) remember_read(path, bytes, length);
        else if (read == 1) remember_missing(path);
        else forget_read(path);  // unreadable: the restore says so
        free(bytes);
    }
    have_changed = false;
}

int16_t restore_backup(const char* dir, const char* name, char* where) {
    remember_game_files(dir);
    return restore_backup_checked(dir, name, where, 0);
}

int16_t restore_backup_checked(const char* dir, const char* name, char* where, int16_t over_changed) {
    where[0] = 0;
    // Held from the first look at the backup: no other copy removes it
    // file by file while it is read.
    GameLock lock;
    if (!lock.held()) return RESTORE_LOCKED;
    char folder[BACKUP_PATH_SIZE];
    if (!find_backup_folder(dir, name, folder)) return RESTORE_UNREADABLE;
    if (!backup_is_whole(folder)) {
        // Being made or removed, or no backup at all.
        memcpy(where, folder, strlen(folder) + 1);
        return RESTORE_UNREADABLE;
    }
    int count = 0;
    if (read_backup_files(folder, &count, where) != 0) {
        release_held(count);
        return RESTORE_UNREADABLE;
    }
    if (count == 0) {
        // A folder without game files is no backup to put back.
        memcpy(where, folder, strlen(folder) + 1);
        return RESTORE_UNREADABLE;
    }
    SaveFile files[GAME_FILE_COUNT];
    for (int i = 0; i < count; i++) {
        form_temp_name(temp_names[i], held[i].name);
        files[i] = SaveFile{held[i].name, temp_names[i], held[i].bytes, held[i].length};
    }
    // What the game holds now is always backed up first, so that a restore
    // can be undone by another.
    SaveRequest q{dir, files, count, game_file_names, GAME_FILE_COUNT, 1, 0};
    // The player chose to put it back over what the game wrote: that counts
    // as seen, and is backed up first.
    if (over_changed && have_changed) {
        accept_seen(last_changed, report);
    }
    bool dir_missing = !dos_dir_exists(dir);
    int16_t result;
    if (dir_missing && dos_make_dir(dir) != 0) {
        // The save directory was deleted and cannot be made again.
        form_game_path(where, dir, held[0].name);
        result = RESTORE_NOT_WRITTEN;
    } else {
        int16_t saved = run_save_transaction(q, &report);
        result = restore_result(saved, report);
        have_changed = saved == SAVE_CHANGED;
        if (have_changed) last_changed = SaveRequest{dir, nullptr, 0, game_file_names, GAME_FILE_COUNT, 1, 0};
        if (result == RESTORE_DONE || result == RESTORE_HALF_DONE) {
            memcpy(where, report.backup, strlen(report.backup) + 1);
        } else if (result == RESTORE_NO_BACKUP) {
            char name_of_dir[SLOT_DIR_NAME_SIZE];
            if (form_slot_name(name_of_dir, sizeof name_of_dir, dir) == 0)
                snprintf(where, BACKUP_PATH_SIZE, "%s\\%s", backup_root, name_of_dir);
        } else if (result == RESTORE_NOT_WRITTEN || result == RESTORE_UNREADABLE) {
            int failed = report.failed >= 0 ? report.failed : 0;
            if (result == RESTORE_UNREADABLE) snprintf(where, BACKUP_PATH_SIZE, "%s", report.changed_path);
            else form_game_path(where, dir, held[failed].name);
        }
        if (result == RESTORE_DONE) remember_game_files(dir);
        // A directory made again for a restore that put nothing back goes again.
        if (dir_missing && result != RESTORE_DONE && result != RESTORE_HALF_DONE) dos_remove_dir(dir);
    }
    release_held(count);
    return result;
}
