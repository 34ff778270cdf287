// The save transaction: every write into a saved game (an editor's save,
// the funds, the base and craft pair, /RESTORE) is one, in this order:
//
// 1. take the lock of the game directory (a GameLock: let go on every path);
// 2. a save of this directory cut short earlier (its journal still there)
//    is first completed or undone, as at start-up; when it cannot be, the
//    save is refused (SAVE_PENDING): a pending record is never overwritten;
// 3. check that each file still holds what was read of it (a file with no
//    mark counts as changed, one that cannot be read is told as such);
// 4. back the game up (once a run, and again after the player chose to save
//    over another program's change); no backup, no save;
// 5. write every new file beside its old one, then the journal when the save
//    changes several files or rewrites one in place;
// 6. put each file in place. Where the host layer exchanges the new file
//    with the old one, the file swapped out is compared with what was read,
//    and when the game saved meanwhile it is swapped back; otherwise the
//    check runs just before the rename or the first write. Of several files,
//    when one cannot take its place (or was changed meanwhile), those put in
//    place already get their old contents back;
// 7. remove the journal, prune the backups after a change (or take the
//    backup made for a save that changed nothing away again), remember what
//    the files hold now as read; let go of the lock.
//
// It shows nothing: SAVE_CHANGED tells the caller which file another
// program changed (the question is asked with the lock let go).
#pragma once

#include <cstddef>
#include <cstdint>

#include "savegame/backups.h"
#include "savegame/gamefile.h"
#include "savegame/read_marks.h"

enum { SAVE_FILES_MAX = GAME_FILE_COUNT };

// One file a transaction writes: its name in the save directory, its
// temporary file's name, its new contents (valid until the end).
struct SaveFile {
    const char* name;
    const char* temp_name;
    const uint8_t* bytes;
    size_t length;
};

struct SaveRequest {
    const char* dir;
    const SaveFile* files;
    int count;
    // The files checked against what was read (names in dir); null: the
    // files written.
    const char* const* checked;
    int checked_count;
    // A backup even when this run made one already.
    int16_t back_up_again;
    // When the files come apart: the new contents of those left behind are
    // kept in files of their own (the next start then completes the save);
    // otherwise they go (and the next start puts every file back).
    int16_t keep_on_split;
};

struct SaveReport {
    int16_t result;   // SAVE_OK, the failure that stopped it, SAVE_PAIR_SPLIT, SAVE_CHANGED ...
    int16_t failed;   // which file (index into files) the failure was about; -1 none
    int16_t state[SAVE_FILES_MAX];  // SAVED_FILE_OLD, _NEW or _DAMAGED, for each file written
    // For a file without its new contents after a split: where they are.
    char kept[SAVE_FILES_MAX][KEPT_PATH_SIZE];
    // For SAVE_CHANGED and SAVE_UNREADABLE: the file's path, and what each
    // checked file held when it was looked at (see accept_seen).
    char changed_path[GAME_PATH_SIZE];
    int16_t changed[SAVE_FILES_MAX];
    FileMark seen[SAVE_FILES_MAX];
    // The backup made for this save ("" none).
    char backup[BACKUP_PATH_SIZE];
};

// Runs the transaction. report may not be null. The result is also in
// report->result; last_save_cause and last_save_place_problem are set.
int16_t run_save_transaction(const SaveRequest& request, SaveReport* report);

// After the player chose to save over another program's change: what each
// changed file held when it was looked at counts as read, so that a change
// made after the question is asked about again.
void accept_seen(const SaveRequest& request, const SaveReport& report);

// The editors' saves: the transaction, and when another program changed a
// file, the question (ask_save_over_changed, gamefile.h), asked with the
// lock let go; Yes runs it again with a backup of the game's version, No
// gives SAVE_DECLINED.
int16_t save_asking(SaveRequest request, SaveReport* report);
// One file, as save_asking.
int16_t save_one_file(const char* dir, const char* name, const char* temp_name, const uint8_t* bytes,
                      int32_t length);
