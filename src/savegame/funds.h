// The funds: the signed 32-bit amount at the start of LIGLOB.DAT. The rest
// of the file is never interpreted; saving writes a whole new copy through
// TEMP01.DAT beside it.
#pragma once

#include <cstdint>

// 0 read; 1 LIGLOB.DAT cannot be opened.
int16_t load_funds(const char* dir);
void get_funds(int32_t* funds);
void set_funds(int32_t funds);
// 0 the new file is in place; 1 a file cannot be opened; 2 a read or write
// failed; 3 the new file cannot replace the old one. Each of these shows
// message 83 with the path concerned, leaves LIGLOB.DAT as it was and
// removes TEMP01.DAT. 4 (SAVE_NO_BACKUP, savegame/backup.h): no backup could
// be made and nothing was written or shown; the caller shows
// show_backup_failure.
int16_t save_funds(const char* dir);
