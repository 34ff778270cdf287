// Backups of the saved games: before the first write into a save directory
// in a run of the program, its game files as they are on disk go into
// KORBAK\<directory>\YYYYMMDD-HHMMSS\ in the game directory (a second one in
// the same second gets -2, -3 ... behind the time), or, where KORBAK cannot
// be made or written there (a shared install), into the same layout in the
// player's own place (guard.h, form_own_place). Each backup holds the order
// it was made in (BACKUP.SEQ): the 20 made last of each directory are kept,
// whatever the clock said, and they are listed newest-made first. A backup
// is built in a folder of a temporary name, each file written under a
// temporary name and renamed, and the folder gets its real name last: a
// folder under a backup's name is always complete. The oldest go only once
// the save that made a new one has succeeded; a backup made for a save that
// then changed nothing is taken away again.
//
// Every save of the game files (save_soldiers, save_bases, save_crafts,
// save_bases_and_crafts, save_funds) first calls back_up_game_once. When no
// backup can be made the save writes nothing and returns SAVE_NO_BACKUP
// (gamefile.h). save_funds then shows the box itself, as it shows all its
// failures; the others show nothing, and the caller tells it like any failed
// save (show_save_failure, show_pair_save) or with show_backup_failure(dir).
#pragma once

#include <cstddef>
#include <cstdint>

#include "savegame/gamefile.h"  // SAVE_NO_BACKUP among the saves' results

enum {
    BACKUPS_KEPT = 20,
    // Backups of one directory that are looked at (listed, kept, removed).
    BACKUPS_LISTED = 256,
    // "YYYYMMDD-HHMMSS" and at most "-99", with its NUL.
    BACKUP_NAME_SIZE = 20,
    // A place (KORBAK, or the player's own) + a save directory's name + a
    // backup's name.
    BACKUP_PATH_SIZE = 1024
};

// The folder that holds every backup, in the game directory.
extern const char backup_root[];

// Makes the backup of the save directory dir ("GAME_3\") unless one was made
// for it earlier in this run. 0 there is one; 1 it cannot be made (nothing
// is left of the attempt and nothing was shown).
int16_t back_up_game_once(const char* dir);

// Makes a backup of dir now, whether or not one was made in this run, and
// counts dir as backed up. 0 made, its folder ("KORBAK\GAME_3\20261222-101503")
// in made_path (BACKUP_PATH_SIZE bytes; may be null), or "" when dir holds no
// game file and there is nothing to back up; 1 it cannot be made.
int16_t back_up_game(const char* dir, char* made_path);

// The steps every save of game files takes around its writing. begin_save
// takes the lock of the game directory, checks that each of the files
// (names in dir) still holds what was read of it, asking the player where
// one does not, and makes the backup (once a run, and again after the
// player chose to save over another program's change). SAVE_OK, the lock
// held: write, then call end_save. Otherwise nothing was written and the
// lock is not held: SAVE_LOCKED (another copy is saving), SAVE_DECLINED
// (the player chose not to save over the change), SAVE_NO_BACKUP.
int16_t begin_save(const char* dir, const char* const* names, int count);
// changed: the save changed a file (done, or not all undone). Then the
// oldest backups go; otherwise the backup made for this save goes again.
// After a change, what the files hold now is remembered as read; the lock
// is let go.
void end_save(const char* dir, const char* const* names, int count, bool changed);

// Message box (title message 5, button message 15): no backup of dir could
// be made, so nothing has been saved. On the console while in text mode.
// show_save_failure and show_pair_save (gamefile.h) show the same for a
// result SAVE_NO_BACKUP.
void show_backup_failure(const char* dir);
// Its text (message 455 with the save directory's name).
void format_backup_failure(char* text, size_t size, const char* dir);

// Removes what backups of dir cut short left (their ....NEW folders), in
// both places; the caller holds the lock.
void tidy_backups(const char* dir);

// The folder of dir's backups: "KORBAK\GAME_3" (BACKUP_PATH_SIZE bytes).
// 0, or 1 when dir names no directory.
int16_t form_backup_folder(char* out, const char* dir);

// The complete backups of dir in both places, newest-made first, into names
// (at most max). The number found, 0 when there are none or the folder is
// missing, -1 when it cannot be read.
int16_t list_backups(const char* dir, char (*names)[BACKUP_NAME_SIZE], int16_t max);
// The same with each backup's folder, all of them (malloc'd, the caller
// frees *entries).
struct BackupEntry {
    char name[BACKUP_NAME_SIZE];
    char folder[BACKUP_PATH_SIZE];
};
int16_t list_backup_folders(const char* dir, BackupEntry** entries);
// Remembers dir's game files as they are now (what a restore then checks).
void remember_game_files(const char* dir);

// Results of restore_backup.
enum {
    RESTORE_DONE = 0,
    RESTORE_UNREADABLE = 1,    // a file of the backup cannot be read (its path in where)
    RESTORE_NO_BACKUP = 2,     // the present state cannot be backed up first (the folder in where)
    RESTORE_NOT_WRITTEN = 3,   // a game file cannot be replaced (its path in where); the game is as it was
    RESTORE_HALF_DONE = 4,     // and it could not all be put back: the state before is in where
    RESTORE_CHANGED = 5,       // the game's files changed since remember_game_files; nothing done
    RESTORE_LOCKED = 6         // another copy is saving into the game directory; nothing done
};

// Puts the backup `name` (as listed by list_backups) back into dir: first a
// backup of the present files, then each file of the backup written through
// the saves' temporary files and put in place of the game's. The files the
// backup does not hold are left alone. RESTORE_DONE with the folder of the
// new backup in where (BACKUP_PATH_SIZE bytes; "" when dir held no game
// file), or why not. A backup folder without game files is unreadable.
// name is a backup's name (looked up in KORBAK, then in the player's own
// place) or a folder as list_backup_folders gives it. A missing save
// directory is made again. The lock is held throughout.
int16_t restore_backup(const char* dir, const char* name, char* where);
// The same, but when the game's files changed since remember_game_files and
// over_changed is 0, nothing is done: RESTORE_CHANGED.
int16_t restore_backup_checked(const char* dir, const char* name, char* where, int16_t over_changed);

// A backup's name as a time: "2026-12-22 10:15:03", "(2)" behind it for a
// second one in that second; into BACKUP_PATH_SIZE bytes.
void format_backup_time(char* out, const char* name);

// Forgets which directories were backed up in this run (tests start afresh).
void forget_backups(void);
// Counts every directory as backed up for the rest of the run, or again not
// (tests of the saves that are about something else turn backups off).
void set_backups_made(int16_t made);
