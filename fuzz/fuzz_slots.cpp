// SAVEINFO.DAT: the input's bytes in some of the ten slot directories (cut
// at places the input chooses), the slot scan over them, and the current
// game's header read into its larger name.
#include "fuzz_util.h"
#include "savegame/gamefile.h"
#include "savegame/slots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_fuzz_dir();
    static bool buffers = alloc_game_buffers() == 0;
    if (!buffers) abort();
    Choices choose(data, size);
    for (int i = 1; i <= SLOT_COUNT; i++) {
        char dir[16], path[32];
        snprintf(dir, sizeof dir, "GAME_%d", i);
        snprintf(path, sizeof path, "GAME_%d/SAVEINFO.DAT", i);
        mkdir(dir, 0755);
        unlink(path);
        uint32_t way = choose.next(4);
        if (way == 0) continue;
        write_whole_file(path, data, way == 1 ? size : choose.next((uint32_t)size + 1));
    }
    scan_slots();
    for (int i = 0; i < SLOT_COUNT; i++) {
        expect(memchr(slot_table[i].name, 0, SLOT_NAME_SIZE) != nullptr, "a slot name ends inside its field");
        touch(slot_table[i].name, strlen(slot_table[i].name));
    }
    write_whole_file("SAVEINFO.DAT", data, size);
    if (read_slot_header("SAVEINFO.DAT", current_game_name, -1) == 0)
        expect(memchr(current_game_name, 0, GAME_NAME_SIZE) != nullptr, "the game name ends inside its field");
    return 0;
}
