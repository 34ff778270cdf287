// The journal: before a save of several files, or of one rewritten in
// place, changes anything, a record of it is put beside the files
// (KORVADEN.JNL), or in the player's own place (GAME_n.JNL) where the save
// directory takes no file of ours. It goes last, once every file is new or
// back to old; a journal left over after a kill is what recovery
// (savegame/recovery.h) reads.
//
// The record proves itself against the disk: it names only the slot's own
// game files (SAVEINFO.DAT, SOLDIER.DAT, BASE.DAT, CRAFT.DAT, LIGLOB.DAT) and
// their temporaries, and for each the length and digest of its old and of
// its new contents, whether it existed, and its old bytes (its new ones too
// for a rewrite in place), so that recovery acts only where every file holds
// what the record says it may.
//
// Layout (little-endian), at most JOURNAL_SIZE_MAX bytes:
//   "KORJNL02"                      8 bytes
//   total length of the record      u32
//   number of files (1..5)          u32
//   each file:
//     name, NUL-padded              16 bytes
//     temporary name, NUL-padded    16 bytes ("" for a rewrite in place)
//     way (1 temporary, 2 in place) u8
//     existed before (0, 1)         u8
//     new bytes follow (0, 1)       u8 (1 exactly for a rewrite in place)
//     zero                          u8
//     old length, old digest        u32, u64
//     new length, new digest        u32, u64
//     the old bytes                 old length bytes (none when it did not exist)
//     the new bytes                 new length bytes, when they follow
//   digest of all the bytes before  u64
// Digests are 64-bit FNV-1a (digest_bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// --- writing ---------------------------------------------------------------

// One file of a multi-file write or a rewrite in place, as prepared by
// dos_prepare_replace: its name in dir, its temporary file's name ("" when
// rewritten in place) and the replacement (old and new bytes).
struct JournalFile {
    const char* name;
    const char* temp_name;
    const DosReplacement* replacement;
};

enum {
    JOURNAL_WRITTEN = 0,
    JOURNAL_NOT_WRITTEN = 1,  // it could be written nowhere (nothing has changed)
    JOURNAL_PENDING = 2,      // a record of an earlier save is there: recover it first
    JOURNAL_REFUSED = 3       // a name outside the slot's files, or a file too long
};
// Writes the record of dir's save through a temporary file (KORVADEN.$JN),
// synced, put in place and its directory synced, before the first file is
// put in place. Never over a record already there.
int16_t write_journal(const char* dir, const JournalFile* files, int count);
// Removes it once every file is in place or back.
void remove_journal(const char* dir);
// 1 when something lies where dir's record goes (beside its files, or in
// the own place when that place is the player's alone): a record not yet
// recovered, or something in its way that is no file (a file another user
// may have put there is none of ours and pends nothing: journal_not_ours).
int16_t journal_pending(const char* dir);

// --- where it is -----------------------------------------------------------

enum { JOURNAL_PATH_SIZE = 1024 };
// The record's path (KORVADEN.JNL beside the files, or GAME_n.JNL in the own
// place), its temporary's (KORVADEN.$JN, GAME_n.$JN), or the name number
// (1..99) of a record kept for the player (KORVADEN.J01, GAME_n.J01). false
// when the path cannot be formed. own_place: 0 beside the files, 1 the
// player's own place (only when it is the player's alone: made when make is
// set).
enum { JOURNAL_RECORD = 0, JOURNAL_TEMP = -1 };
bool form_journal_path(const char* dir, int own_place, int which, bool make, char* out, size_t size);
// true when a regular file stands at path that another user may have put
// there: another user's, with other names, or one that others may write.
// It is never read, removed or written over, and is no record pending.
bool journal_not_ours(const char* path);

// --- reading ---------------------------------------------------------------

enum {
    JOURNAL_FILES_MAX = 5,
    JOURNAL_NAME_FIELD = 16,
    JOURNAL_ENTRY_HEAD = 2 * JOURNAL_NAME_FIELD + 4 + 12 + 12,
    JOURNAL_HEAD = 16,
    // The largest each file can be: its game-file buffer, and for LIGLOB.DAT
    // room far beyond the game's own.
    JOURNAL_SAVEINFO_MAX = 1024,
    JOURNAL_SOLDIER_MAX = 18432,
    JOURNAL_BASE_MAX = 4096,
    JOURNAL_CRAFT_MAX = 6000,
    JOURNAL_LIGLOB_MAX = 65536,
    JOURNAL_SIZE_MAX = JOURNAL_HEAD + JOURNAL_FILES_MAX * JOURNAL_ENTRY_HEAD +
                       2 * (JOURNAL_SAVEINFO_MAX + JOURNAL_SOLDIER_MAX + JOURNAL_BASE_MAX + JOURNAL_CRAFT_MAX +
                            JOURNAL_LIGLOB_MAX) +
                       8
};

// The slot's files a record may name, in this order, with the temporary each
// may have (LIGLOB.DAT two: TEMP01.DAT for the funds, LIGLOB.$$$ for a
// restore) and the largest it can be. -1 for another name.
int journal_file_index(const char* name);
int16_t journal_temp_allowed(int file, const char* temp_name);
size_t journal_file_max(int file);

struct JournalEntry {
    char name[JOURNAL_NAME_FIELD];
    char temp[JOURNAL_NAME_FIELD];  // "" for a rewrite in place
    int way;                        // 1 by a temporary, 2 in place
    int existed;
    size_t old_length, new_length;
    uint64_t old_digest, new_digest;
    const uint8_t* old_bytes;       // into the record's bytes; old_length of them
    const uint8_t* new_bytes;       // the same, or nullptr when they do not follow
};
struct JournalRecord {
    int count;
    JournalEntry entries[JOURNAL_FILES_MAX];
};
enum {
    JOURNAL_READ = 0,
    JOURNAL_CUT_OFF = 1,  // the beginning of a record, cut off before it was whole
    JOURNAL_DAMAGED = 2   // not a record of ours: damaged, foreign names, bounds broken
};
// Reads a record: JOURNAL_READ (record filled, pointing into bytes),
// JOURNAL_CUT_OFF or JOURNAL_DAMAGED.
int16_t parse_journal(const uint8_t* bytes, size_t length, JournalRecord* record);
