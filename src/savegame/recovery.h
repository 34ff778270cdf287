// Recovery of a save directory after a save was cut short.
#pragma once

#include <cstdint>

// Recovery of the save directory dir, under the lock: a journal rolled
// forward or back, and the temporary files of ours removed, those of its
// backups too.
enum { RECOVERED_NOTHING = 0, RECOVERED_FINISHED = 1, RECOVERED_UNDONE = 2, RECOVERED_FAILED = 3 };
int16_t recover_game_dir(const char* dir);
// The same for GAME_1 to GAME_10, each outcome told on the console.
void recover_all_games(void);

