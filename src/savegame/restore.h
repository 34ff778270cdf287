// Putting a backup back: the files the backup holds replace the game's, in
// one save transaction (savegame/transaction.h): the present state is backed
// up first, every file of the backup is written beside its old one before
// any takes its place, under the journal, and when one cannot, those already
// replaced get their old contents back.
#pragma once

#include <cstdint>

// Results of restore_backup.
enum {
    RESTORE_DONE = 0,
    RESTORE_UNREADABLE = 1,    // a file of the backup, or of the game, cannot be read (its path in where)
    RESTORE_NO_BACKUP = 2,     // the present state cannot be backed up first (the folder in where)
    RESTORE_NOT_WRITTEN = 3,   // a game file cannot be replaced (its path in where); the game is as it was
    RESTORE_HALF_DONE = 4,     // and it could not all be put back: the state before is in where
    RESTORE_CHANGED = 5,       // the game's files changed since remember_game_files; nothing done
    RESTORE_LOCKED = 6,        // another copy is saving into the game directory; nothing done
    RESTORE_PENDING = 7        // an earlier save cut short could not be put right first; nothing done
};

// Remembers dir's game files as they are now (what a restore then checks).
void remember_game_files(const char* dir);

// Puts the backup `name` back into dir. name is a backup's name (looked up
// in KORBAK, then in the player's own place) or a folder as
// list_backup_folders gives it. The files the backup does not hold are left
// alone; a backup folder without game files is unreadable; a missing save
// directory is made again. RESTORE_DONE with the folder of the new backup in
// where (BACKUP_PATH_SIZE bytes; "" when dir held no game file), or why not.
//
// Each of dir's game files must still hold what remember_game_files saw;
// otherwise nothing is done and the result is RESTORE_CHANGED. With
// over_changed, what the files held when that was found counts as seen
// (the player chose to put the backup back over it), and they are checked
// against that.
int16_t restore_backup_checked(const char* dir, const char* name, char* where, int16_t over_changed);
// The same over whatever the game's files hold now.
int16_t restore_backup(const char* dir, const char* name, char* where);
