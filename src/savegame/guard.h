// What keeps a saved game whole while the game itself, a second copy of the
// program or a kill may come between a read and a write:
//
// - one writer at a time: every save, backup, prune, restore and start-up
//   recovery holds the lock of the game directory (an advisory lock on the
//   directory itself), never while it waits for the player;
// - what was read: each game file an editor loads is remembered (its length
//   and a digest of its bytes), and a save first checks that the file on
//   disk still holds that;
// - the journal: a save of several files, or of one rewritten in place,
//   first writes an intent record (KORVADEN.JNL beside the files, or in the
//   player's own place where that directory takes no file of ours) naming
//   each file, its temporary file and its old bytes; it goes last. At
//   start-up a journal left over is rolled forward when every new file is
//   whole, back otherwise, and leftover temporary files of ours go.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// --- the lock --------------------------------------------------------------

// How long a save waits for another copy to finish, in milliseconds.
enum { GAME_LOCK_WAIT_MS = 3000 };
// Takes the lock of the game directory (nested takes count): 0 held; 1
// another copy holds it; 2 it cannot be had.
int16_t lock_game_dir(void);
void unlock_game_dir(void);

// --- what was read ---------------------------------------------------------

// A digest of bytes (64-bit FNV-1a).
uint64_t digest_bytes(const uint8_t* bytes, size_t length);
// Remembers the file at path as read: these bytes, or missing.
void remember_read(const char* path, const uint8_t* bytes, size_t length);
void remember_missing(const char* path);
// 1 when the file at path no longer holds what was remembered of it (or
// cannot be read); 0 when it does or nothing was remembered of it.
int16_t changed_since_read(const char* path);
// Forgets everything remembered (tests start afresh).
void forget_reads(void);

// The question, in a box with Yes and No: the file path was changed by
// another program since it was read; save over it? 1 yes; 0 no, Esc, or
// no screen to ask on.
int16_t ask_save_over_changed(const char* path);

// The player's own place for the game directory the program runs in:
// dos_state_place, then one folder named from the game directory's absolute
// path. 0, or 1 when it cannot be formed.
int16_t form_own_place(char* out, size_t size);

// The temporary files of ours in a save directory.
extern const char* const game_temp_names[];
extern const int game_temp_count;
