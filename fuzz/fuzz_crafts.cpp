// CRAFT.DAT: loaded, the craft option applied, changed through the
// accessors, saved alone and as the pair's second file (with a BASE.DAT
// cut from the same bytes), and the files checked against the buffers.
#include "fuzz_game_file.h"
#include "savegame/bases.h"
#include "savegame/crafts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_game_dir();
    Choices choose(data, size);
    write_whole_file(game_host_path("CRAFT.DAT").c_str(), data, size);
    write_whole_file(game_host_path("BASE.DAT").c_str(), data, choose.next((uint32_t)size + 1));
    if (load_crafts(game_dir) != 0) return 0;
    expect(craft_length == (int32_t)size, "the whole file is read");
    apply_craft_option();
    int16_t records = (int16_t)(craft_length / CRAFT_RECORD_SIZE);
    for (int i = 0; records && i < 20; i++) {
        int16_t craft = (int16_t)choose.next((uint32_t)records);
        int16_t offset = (int16_t)choose.next(CRAFT_RECORD_SIZE);
        set_craft_byte(offset, craft, (int16_t)(get_craft_byte(offset, craft) + (int)choose.next(256)));
    }
    expect_saved(save_crafts(game_dir), "CRAFT.DAT", craft_buffer, craft_length);
    if (load_bases(game_dir) == 0) {
        PairSave report;
        int16_t result = save_bases_and_crafts(game_dir, &report);
        expect_saved(result, "BASE.DAT", base_buffer, base_length);
        expect_saved(result, "CRAFT.DAT", craft_buffer, craft_length);
    }
    return 0;
}
