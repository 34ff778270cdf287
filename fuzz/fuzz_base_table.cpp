// The base table BASE.DAT of the archive as a member, then its animation
// ticked and every cell's picture asked for.
#include "fuzz_util.h"
#include "resources/base_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_fuzz_dir();
    open_one_member_archive("BASE.DAT", data, size);
    int16_t loaded = load_base_table("BASE.DAT");
    archive_close();
    if (loaded == 0) {
        reset_base_animation();
        for (int tick = 0; tick < 300; tick++) {
            tick_base_animation();
            for (int16_t k = 0; k < BASE_KINDS; k++) {
                if (base_kind_changed(k)) touch(cell_picture((uint8_t)k), BASE_PICTURE_SIZE);
            }
        }
        for (int v = 0; v < 256; v++) touch(cell_picture((uint8_t)v), BASE_PICTURE_SIZE);
        for (int16_t p = -1; p <= base_picture_count() + 1; p++) touch(base_picture(p), BASE_PICTURE_SIZE);
    }
    release_base_table();
    return 0;
}
