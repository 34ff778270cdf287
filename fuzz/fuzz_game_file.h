// What the targets of the game files share: the buffers, a game directory
// holding the input as one of its files, and the check that a save leaves
// exactly the edited bytes on the disk.
#pragma once

#include "fuzz_util.h"
#include "savegame/gamefile.h"

inline void enter_game_dir(void) {
    enter_fuzz_dir();
    static bool buffers = alloc_game_buffers() == 0;
    if (!buffers) abort();
    mkdir("GAME_1", 0755);
}

inline const char game_dir[] = "GAME_1\\";

// The file name in the game directory, on the host.
inline std::string game_host_path(const char* name) {
    return std::string("GAME_1/") + name;
}

// After a save that reported SAVE_OK: the file holds the buffer's bytes.
inline void expect_saved(int16_t result, const char* name, const uint8_t* bytes, int32_t length) {
    std::string now = read_whole_file(game_host_path(name).c_str());
    if (result == SAVE_OK)
        expect(now.size() == (size_t)length && memcmp(now.data(), bytes, (size_t)length) == 0,
               "a save that reports success leaves the new bytes");
}
