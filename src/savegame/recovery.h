// Recovery of a save directory after a save was cut short: the record the
// save left (savegame/journal.h) is checked against every file it names,
// and acted on only when each file is recognised:
// - forward, when each file holds its new bytes, or still its old ones with
//   its temporary holding the new: the temporaries are put in place;
// - back, when each file holds its new or its old bytes (or, rewritten in
//   place, a mix of the two): every file gets its old bytes again;
// - otherwise nothing changes: a file holds neither (the game saved since),
//   and the record is kept under another name for the player.
// A record cut off before it was whole (it is synced before any file
// changes) is removed; one that is damaged or not ours is kept aside, and
// something that is not a file at all (a link, a FIFO, a folder) is left as
// it is. The temporary files of ours are removed once no record is left.
#pragma once

#include <cstddef>
#include <cstdint>

#include "savegame/journal.h"

enum {
    RECOVERED_NOTHING = 0,   // no record: only leftover temporaries went
    RECOVERED_FINISHED = 1,  // completed: every file holds its new bytes
    RECOVERED_UNDONE = 2,    // put back: every file holds its old bytes again
    RECOVERED_FAILED = 3,    // a file could not be put right: the record stays for the next start
    RECOVERED_STALE = 4,     // a file holds neither (the game saved since): nothing changed, record kept aside
    RECOVERED_CUT_OFF = 5,   // a record cut off before it was whole: removed, nothing had changed
    RECOVERED_UNCHANGED = 6, // the save had changed nothing: every file is old; the record removed
    RECOVERED_DAMAGED = 7,   // damaged or not ours: nothing changed, the record kept aside
    RECOVERED_NOT_A_FILE = 8,// a link, FIFO or folder stands there: left alone, nothing changed
    RECOVERED_UNREADABLE = 9,// the record cannot be read: left as it is, nothing changed
    RECOVERED_BUSY = 10,     // another copy holds the lock: not looked at
    RECOVERED_FOREIGN = 11   // a file another user may have put there: not read, left as it is
};

// What recovery did with one record of the last recover_game_dir.
struct RecoveryNote {
    int16_t outcome;
    char journal[JOURNAL_PATH_SIZE];  // the record's path
    char file[JOURNAL_NAME_FIELD];    // the file that holds neither (RECOVERED_STALE, _FAILED)
    char kept[JOURNAL_PATH_SIZE];     // where the record was kept ("" when it could not be)
};
enum { RECOVERY_NOTES_MAX = 3 };

// Recovers the save directory dir (GAME_n\), under the lock (taken here
// too, nested, when the caller holds it; RECOVERED_BUSY when another copy
// does). The most serious outcome of its records (RECOVERED_NOTHING when
// there was none); each is told by recovery_notes.
int16_t recover_game_dir(const char* dir);
// The notes of the last recover_game_dir, and their count.
const RecoveryNote* recovery_notes(int* count);
// The console text of one note for the saved game numbered slot (lines
// separated by LF). Empty for RECOVERED_NOTHING.
void format_recovery_note(char* out, size_t size, int slot, const RecoveryNote* note);
// 1 when the outcome leaves the slot without a pending record, so that a
// save may write its own.
int16_t recovery_cleared(int16_t outcome);

// The same for GAME_1 to GAME_10 at start-up, each slot under the lock and
// each outcome told on the console. Another copy holding the lock is waited
// for once in all (GAME_LOCK_WAIT_MS at most); the slots it keeps are
// named on the console.
void recover_all_games(void);
