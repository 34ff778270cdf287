// The names every part of the save layer shares: the game's files of a save
// directory, our temporary files beside them, and the paths formed from a
// save directory.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    // Room for a save directory (39 characters) and an 8.3 file name.
    GAME_PATH_SIZE = 80,
    // A save directory's own name ("GAME_10") with its NUL, at most.
    SLOT_DIR_NAME_SIZE = 40,
    GAME_FILE_COUNT = 5
};

// The game's files of a save directory, in the order they are backed up.
extern const char* const game_file_names[GAME_FILE_COUNT];
// The temporary files of ours in a save directory.
extern const char* const game_temp_names[];
extern const int game_temp_count;

// dir followed by name, e.g. "GAME_3\" and "SOLDIER.DAT", into GAME_PATH_SIZE
// bytes.
void form_game_path(char* out, const char* dir, const char* name);

// The save directory's own name, the last component of dir in upper case
// ("GAME_3" for "GAME_3\" or "game_3"), into size bytes. 0, or 1 when dir
// names no directory (empty, "." or "..") or the name does not fit.
int16_t form_slot_name(char* out, size_t size, const char* dir);

// The separator of a path below folder: '/' below a host path from the
// root ("/home/x/.local/state/korvaden", the player's own place on Linux,
// where a backslash is a character of a name), '\\' below any other.
char pick_separator(const char* folder);

// The temporary name of a game file while it is replaced: SOLDIER.$$$ for
// SOLDIER.DAT (16 bytes are enough).
void form_temp_name(char* out, const char* file);
