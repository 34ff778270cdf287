// The funds: the signed 32-bit amount at the start of LIGLOB.DAT. The rest
// of the file is never interpreted; saving writes a whole new copy through
// TEMP01.DAT beside it.
#pragma once

#include <cstdint>

// The longest LIGLOB.DAT read: far beyond the game's own.
enum { FUNDS_FILE_MAX = 65536 };

// 0 read; 1 LIGLOB.DAT cannot be opened or read; 2 it is longer than
// FUNDS_FILE_MAX (message 147 shown).
int16_t load_funds(const char* dir);
void get_funds(int32_t* funds);
void set_funds(int32_t funds);
// Rewrites LIGLOB.DAT with the funds: SAVE_OK or a failure, as every save
// of savegame/gamefile.h (SAVE_NOT_READ when LIGLOB.DAT cannot be read,
// or has grown past FUNDS_FILE_MAX).
// Unlike the others it shows its own failures: message 83 with TEMP01.DAT
// when the new file cannot be made or written, with LIGLOB.DAT when that
// cannot be read, written (read-only) or replaced, the save-failure messages
// otherwise, and the backup's box for SAVE_NO_BACKUP.
int16_t save_funds(const char* dir);
