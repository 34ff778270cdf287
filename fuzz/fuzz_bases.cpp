// BASE.DAT with CRAFT.DAT: both loaded (the input as BASE.DAT, and cut as
// the input chooses for CRAFT.DAT), changed through the accessors, saved as
// a pair and alone, and the files checked against the buffers.
#include "fuzz_game_file.h"
#include "savegame/bases.h"
#include "savegame/crafts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_game_dir();
    Choices choose(data, size);
    write_whole_file(game_host_path("BASE.DAT").c_str(), data, size);
    write_whole_file(game_host_path("CRAFT.DAT").c_str(), data, choose.next((uint32_t)size + 1));
    if (load_bases(game_dir) != 0 || load_crafts(game_dir) != 0) return 0;
    int16_t count = count_bases();
    expect(count >= 0 && count <= BASE_RECORDS, "a base count inside the file");
    static const char* names[] = {"", "B", "Far Too Long A Base Name Here", "\xA5\xFF"};
    for (int16_t b = 0; b < count; b++) {
        char name[BASE_NAME_SIZE];
        get_base_name(b, name);
        expect(memchr(name, 0, sizeof name) != nullptr, "a base name ends inside its field");
        for (int i = 0; i < 6; i++) {
            switch (choose.next(5)) {
            case 0: (void)set_base_name(b, names[choose.next(4)]); break;
            case 1: {
                int16_t cell = (int16_t)(BASE_GRID + choose.next(BASE_GRID_CELLS));
                set_base_byte(b, cell, get_base_byte(b, cell) == FACILITY_EMPTY ? 0 : FACILITY_EMPTY);
                set_base_byte(b, (int16_t)(cell - BASE_GRID + BASE_DAYS), (int16_t)choose.next(256));
                break;
            }
            case 2: {
                int16_t item = (int16_t)(BASE_STORES + 2 * choose.next(BASE_STORES_ITEMS));
                set_base_word(b, item, (int16_t)(get_base_word(b, item) + (int)choose.next(65536)));
                break;
            }
            case 3:
                set_base_byte(b, BASE_ENGINEERS, (int16_t)choose.next(256));
                set_base_byte(b, BASE_SCIENTISTS, (int16_t)choose.next(256));
                break;
            default: break;
            }
        }
    }
    apply_craft_option();
    for (int16_t k = 0; k < craft_length / CRAFT_RECORD_SIZE; k++)
        set_craft_byte(CRAFT_DAMAGE, k, (int16_t)(get_craft_byte(CRAFT_DAMAGE, k) & 0x7F));
    PairSave report;
    int16_t result = save_bases_and_crafts(game_dir, &report);
    expect(result == report.result, "the pair's result is the report's");
    expect_saved(result, "BASE.DAT", base_buffer, base_length);
    expect_saved(result, "CRAFT.DAT", craft_buffer, craft_length);
    expect_saved(save_bases(game_dir), "BASE.DAT", base_buffer, base_length);
    expect_saved(save_crafts(game_dir), "CRAFT.DAT", craft_buffer, craft_length);
    return 0;
}
