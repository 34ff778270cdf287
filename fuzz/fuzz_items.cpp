// The item catalogue STORES.DAT as an archive member, then its animations
// stepped, pointed at and left alone, and every picture asked for.
#include "fuzz_util.h"
#include "resources/items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_fuzz_dir();
    open_one_member_archive("STORES.DAT", data, size);
    int16_t loaded = load_item_catalogue("STORES.DAT");
    archive_close();
    if (loaded == 0) {
        Choices choose(data, size);
        for (int16_t r = 0; r < ITEM_RECORDS; r++) {
            for (int step = 0; step < 200; step++) {
                if (choose.next(3)) (void)step_loop(r);
                else (void)step_settle(r);
                (void)item_picture(frame_picture(r, item_records[r].current_frame));
            }
            for (int16_t f = -1; f <= ITEM_MAX_FRAMES; f++) (void)item_picture(frame_picture(r, f));
        }
        for (int16_t p = -1; p <= item_picture_count() + 1; p++) touch(item_picture(p), ITEM_PICTURE_SIZE);
        for (int16_t b = 0; b < item_block_count(); b++) {
            const uint8_t* block = item_block(b);
            uint32_t n = item_block_size(b);
            if (block) touch(block, n);
        }
    }
    release_item_catalogue();
    return 0;
}
