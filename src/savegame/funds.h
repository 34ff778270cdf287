// The funds: the signed 32-bit amount at the start of LIGLOB.DAT. The rest
// of the file is never interpreted; saving writes a whole new copy through
// TEMP01.DAT beside it.
#pragma once

#include <cstdint>

// 0 read; 1 LIGLOB.DAT cannot be opened.
int16_t load_funds(const char* dir);
void get_funds(int32_t* funds);
void set_funds(int32_t funds);
// SAVE_OK, or a failure result of the game files (savegame/gamefile.h):
// SAVE_NOT_READ when LIGLOB.DAT cannot be read. Every failure is shown:
// message 83 with TEMP01.DAT when the new file cannot be made or written,
// with LIGLOB.DAT when that cannot be read, written (read-only) or replaced, and the save-failure
// messages otherwise. LIGLOB.DAT keeps its old contents (but for
// SAVE_DAMAGED) and no TEMP01.DAT is left. SAVE_NO_BACKUP: no backup could
// be made (its message box shown), and nothing was written.
int16_t save_funds(const char* dir);
