// Backups of the saved games: made, listed, ordered and pruned.
//
// A backup is a folder KORBAK\GAME_n\YYYYMMDD-HHMMSS\ in the game directory
// (a second one in the same second gets -2, -3 ... behind the time), or the
// same layout in the player's own place (savegame/own_place.h) where KORBAK
// cannot be made or written. It holds the game's files as they were on disk
// and BACKUP.SEQ, the order it was made in. It is built in a folder named
// ....NEW, each file written under a temporary name, synced and renamed, and
// the folder gets its real name last. Where the file system renames no
// folder (the browser's), it is built under its real name with a marker
// file in it, BACKUP.NEW, made before the first file goes in and removed
// after the last one (BACKUP.SEQ) is on the disk; a backup goes the same
// way, marked first. A marked folder, and one that holds neither a game
// file nor BACKUP.SEQ, is no backup: whatever a folder under a backup's
// name is listed, put back or counted as, it is whole. The 20 made last of each saved game are kept, across both
// places, whatever the clock said; they are listed newest-made first.
//
// When a backup is made, and when the oldest go, is the save transaction's
// business (savegame/transaction.h); putting one back is savegame/restore.h.
// Nothing here is reached through a link: a link where a backup or a file of
// one should be is left as it is and said on the console, and removing a
// backup removes only what a backup holds (the game's files, BACKUP.SEQ,
// our temporary file and the marker), then the folder when it is empty.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    BACKUPS_KEPT = 20,
    // Backups of one directory a caller of list_backups may ask for at once.
    BACKUPS_LISTED = 256,
    // "YYYYMMDD-HHMMSS" and at most "-99", with its NUL.
    BACKUP_NAME_SIZE = 20,
    // A place (KORBAK, or the player's own) + a save directory's name + a
    // backup's name.
    BACKUP_PATH_SIZE = 1024,
    // BACKUP.SEQ: at most this many decimal digits, read and written alike.
    SEQUENCE_DIGITS = 18
};

// The folder that holds every backup, in the game directory.
extern const char backup_root[];

// Makes a backup of dir now, under the lock the caller holds, and counts dir
// as backed up in this run. Nothing is pruned. 0 made, its folder
// ("KORBAK\GAME_3\20261222-101503") in made_path (BACKUP_PATH_SIZE bytes), or
// "" when dir holds no game file and there is nothing to back up; 1 it cannot
// be made (nothing is left of the attempt; last_backup_place_problem tells
// whether the own place was refused).
int16_t make_backup(const char* dir, char* made_path);
// The same with the lock taken here, and the oldest pruned after it (tests
// and tools; the saves make theirs in the transaction). made_path may be null.
int16_t back_up_game(const char* dir, char* made_path);
// Why the last make_backup could not use the player's own place
// (OWN_PLACE_OK when it did not need it or used it).
int16_t last_backup_place_problem(void);

// 1 when dir was backed up in this run (or backups are counted as made).
int16_t backed_up_in_this_run(const char* dir);
// Counts dir as not backed up in this run again.
void forget_backup_made(const char* dir);
// Forgets which directories were backed up in this run (tests start afresh).
void forget_backups(void);
// Counts every directory as backed up for the rest of the run, or again not
// (tests of the saves that are about something else turn backups off).
void set_backups_made(int16_t made);

// Removes dir's backups beyond the BACKUPS_KEPT made last, counted across
// both places. The backup spared (null or a folder) stays and counts among
// those kept wherever it sorts. The caller holds the lock.
void prune_backups(const char* dir, const char* spared);
// Removes one backup: renamed to ....NEW first, or where folders cannot be
// renamed marked (so that a removal cut short leaves no backup with files
// missing), then emptied of what a backup holds.
void remove_backup(const char* folder);
// Removes what backups of dir cut short left (their ....NEW folders, marked
// folders, folders with nothing of a backup), in both places; the caller
// holds the lock.
void tidy_backups(const char* dir);

// The complete backups of dir in both places, newest-made first, with each
// one's folder (malloc'd, the caller frees *entries). The number found, 0
// when there are none, -1 when no place can be read.
struct BackupEntry {
    char name[BACKUP_NAME_SIZE];
    char folder[BACKUP_PATH_SIZE];
};
int16_t list_backup_folders(const char* dir, BackupEntry** entries);
// The same, names only, at most max.
int16_t list_backups(const char* dir, char (*names)[BACKUP_NAME_SIZE], int16_t max);
// true when the folder is a backup, whole: there, not marked, holding a
// game file or BACKUP.SEQ.
bool backup_is_whole(const char* folder);
// A backup's folder: a folder path as listed, or a backup's name looked up
// in KORBAK and then in the player's own place. false when none can be formed.
bool find_backup_folder(const char* dir, const char* name, char* folder);

// The order a BACKUP.SEQ's bytes tell: 1 to 10^18 - 1; 0 when they are
// damaged (anything but 1 to SEQUENCE_DIGITS digits, optionally followed by
// CR LF), which counts as made before every other.
int64_t parse_backup_sequence(const uint8_t* bytes, size_t length);

// A backup's name as a time: "2026-12-22 10:15:03", "(2)" behind it for a
// second one in that second; into BACKUP_PATH_SIZE bytes.
void format_backup_time(char* out, const char* name);
