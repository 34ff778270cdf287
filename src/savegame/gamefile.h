// The game-file buffers and what every game file shares: reading a file whole
// into its buffer, the results of the saves, and the boxes that tell them.
// The saves themselves go through the save transaction
// (savegame/transaction.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "savegame/names.h"

enum {
    HEADER_BUFFER_SIZE = 1024,
    SOLDIER_BUFFER_SIZE = 18432,
    BASE_BUFFER_SIZE = 4096,
    CRAFT_BUFFER_SIZE = 6000
};

// Results of the saves: the new file is in place, or what stopped it and
// what the file holds now (the host layer's own numbers).
//
// What every save of a game file promises (save_soldiers, save_bases,
// save_crafts, save_funds, save_bases_and_crafts, restore_backup; all of them
// run the save transaction, savegame/transaction.h):
// - Before it first writes into a saved game in a run it backs the game up
//   (savegame/backups.h); when that cannot be done it writes nothing and
//   returns SAVE_NO_BACKUP.
// - SAVE_OK and SAVE_UNCONFIRMED: the new contents are in place (the disk
//   did not confirm the last step of an unconfirmed one).
// - Every other result: the file holds its old contents, but for
//   SAVE_DAMAGED, where neither the old nor the new bytes could be written
//   (only an in-place rewrite can end so). Of a pair, SAVE_PAIR_SPLIT: one
//   file is new and the other not, as the PairSave tells.
// - No temporary file of ours is left in the game directory, but the one
//   where a split pair kept its new contents (PairSave.kept).
// - The save shows nothing; its caller tells a failure (show_save_failure,
//   show_pair_save, show_backup_failure). The funds rewrite alone shows its
//   own failures.
enum {
    SAVE_OK = DOS_REPLACE_OK,
    SAVE_NOT_CREATED = DOS_REPLACE_NOT_CREATED,      // no new file could be made; nothing changed
    SAVE_NOT_WRITTEN = DOS_REPLACE_NOT_WRITTEN,      // a write, the sync or the close failed; nothing changed
    SAVE_NOT_REPLACED = DOS_REPLACE_NOT_REPLACED,    // the new file cannot take the old one's place; nothing changed
    SAVE_READ_ONLY = DOS_REPLACE_READ_ONLY,          // the user may not write the file; nothing changed
    SAVE_NOT_REWRITTEN = DOS_REPLACE_NOT_REWRITTEN,  // rewriting it in place failed; its old bytes are back
    SAVE_UNCONFIRMED = DOS_REPLACE_UNCONFIRMED,      // saved, but the disk did not confirm the last step
    SAVE_DAMAGED = DOS_REPLACE_DAMAGED,              // neither the new nor the old bytes could be written
    SAVE_NOT_READ = DOS_REPLACE_NOT_READ,            // the old file cannot be read; nothing changed
    SAVE_PAIR_SPLIT = 9,  // of a pair, one file is new and the other not: see the PairSave
    SAVE_NO_BACKUP = 10,  // no backup could be made (savegame/backups.h); nothing changed, nothing shown
    SAVE_DECLINED = 11,   // another program changed the file and the player chose not to save over it
    SAVE_LOCKED = 12,     // another copy of the program is saving into the game directory; nothing changed
    SAVE_UNREADABLE = 13, // a file cannot be read to check it against what was read; nothing changed
    SAVE_PENDING = 14,    // an earlier save cut short could not be put right first; nothing changed
    SAVE_CHANGED = 15     // another program changed a file since it was read; nothing changed (the
                          // transaction's answer; the saves ask the player and then give SAVE_DECLINED)
};

// The four buffers of fixed size, allocated at start-up by
// alloc_game_buffers; null until then and after free_game_buffers. Each
// length is that of the file last read into the buffer.
extern uint8_t* header_buffer;
extern int32_t header_length;
extern uint8_t* soldier_buffer;
extern int32_t soldier_length;
extern uint8_t* base_buffer;
extern int32_t base_length;
extern uint8_t* craft_buffer;
extern int32_t craft_length;

// 1 when one of the four buffers cannot be allocated.
int16_t alloc_game_buffers(void);
void free_game_buffers(void);

// A 16-bit field of a record, little-endian.
inline int16_t get_field_word(const uint8_t* p) {
    return (int16_t)(uint16_t)(p[0] | p[1] << 8);
}
inline void set_field_word(uint8_t* p, int16_t value) {
    p[0] = (uint8_t)((uint16_t)value & 0xFF);
    p[1] = (uint8_t)((uint16_t)value >> 8);
}

// Shows a failure of the game files in a message box (title message 5,
// button message 15), or prints it on the console while the screen is still
// in text mode, where a box could be neither seen nor answered. The text is
// kept in last_game_file_message.
void show_game_file_message(const char* text);
extern char last_game_file_message[256];
// The same with the cause of the failure (DOS_CAUSE_..., platform.h) as the
// box's title, or a line after the text on the console.
void show_game_file_message_caused(const char* text, int16_t cause);
// The same with a title of its own (null: message 5).
void show_game_file_message_titled(const char* text, const char* title);
// The cause of the failure of the last save (DOS_CAUSE_NONE after one that
// did not fail for the disk's or the system's reason), and when it made no
// backup, why the player's own place was refused (OWN_PLACE_OK when it was
// not; savegame/own_place.h).
extern int16_t last_save_cause;
extern int16_t last_save_place_problem;
// The text of a cause (messages 484 to 487, 495 for DOS_CAUSE_IN_USE), or
// null for DOS_CAUSE_NONE.
const char* cause_text(int16_t cause);

// Message 147 with the path and the length.
void show_file_too_long(const char* path, long length);

// Message 83 with the path: the file cannot be created or written.
void show_cannot_write(const char* path);

// Reads a regular file whole, at most max bytes, into a new buffer (malloc'd,
// the caller frees it) through the file layer: 0 read, 1 missing, 2 it
// cannot be read (or is longer than max, or is no regular file).
int read_whole_file(const char* path, size_t max, uint8_t** bytes, size_t* length);

// Reads the file whole into buffer (size bytes). 0 read, *length set and the
// bytes past it cleared; 1 the file cannot be opened or read; 2 it is longer
// than size (message 147 shown). On a failure *length keeps its value.
int16_t load_game_file(const char* path, uint8_t* buffer, int32_t size, int32_t* length);

// The question, in a box with Yes and No: the file path was changed by
// another program since it was read; save over it? 1 yes; 0 no, Esc, or
// no screen to ask on.
int16_t ask_save_over_changed(const char* path);

// 1 when a save with this result changed a file.
bool save_changed_a_file(int16_t result);

// Two files saved together (BASE.DAT and CRAFT.DAT): both new files are
// complete before either takes its old one's place, and when the second
// cannot, the first gets its old contents back. What each file holds
// afterwards is told, file by file.
enum { SAVED_FILE_OLD = 0, SAVED_FILE_NEW = 1, SAVED_FILE_DAMAGED = 2 };

enum { KEPT_PATH_SIZE = 160 };
struct PairSave {
    int16_t result;   // SAVE_OK, the failure of the step that stopped the save, or SAVE_PAIR_SPLIT
    int16_t failed;   // which file (0 or 1) that step was about; -1 none
    int16_t state[2];  // SAVED_FILE_OLD, _NEW or _DAMAGED, for each file
    // For a file that does not hold its new contents after a split: the
    // file where they were left (code page 437), or empty when none could
    // be written.
    char kept[2][KEPT_PATH_SIZE];
};

// The message box text that tells a failed save of path (messages 440 to
// 444); kept is where its new contents are, or null.
void format_save_failure(char* text, size_t size, const char* path, int16_t result, const char* kept);
// Shows it with show_game_file_message; nothing for SAVE_OK.
void show_save_failure(const char* path, int16_t result);
// Shows what a paired save of dir + names left: nothing when both files
// are new; otherwise a box for each file that is not.
void show_pair_save(const char* dir, const char* const names[2], const PairSave* report);

// Message box (title message 5, button message 15): no backup of dir could
// be made, so nothing has been saved. On the console while in text mode.
// The title is why the player's own place was not used, when it was
// refused, or else the cause. show_save_failure and show_pair_save show
// the same for a result SAVE_NO_BACKUP.
void show_backup_failure(const char* dir);
// Its text (message 455 with the save directory's name).
void format_backup_failure(char* text, size_t size, const char* dir);
// The text of why the own place was refused (messages 503 to 506), or null.
const char* own_place_problem_text(int16_t problem);
