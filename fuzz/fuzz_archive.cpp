// The archive reader: its directory, then every member read by bytes and by
// blocks, in an order the input chooses.
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_fuzz_dir();
    write_whole_file("FUZZ.PAK", data, size);
    if (archive_open("FUZZ.PAK") != 0) return 0;
    Choices choose(data, size);
    uint8_t block[4096];
    for (uint16_t i = 0; i < archive_member_count(); i++) {
        int16_t entry;
        char name[ARCHIVE_NAME_SIZE + 1] = {};
        strncpy(name, archive_name((int16_t)i), ARCHIVE_NAME_SIZE);
        if (archive_find(name, &entry) != 0) continue;
        uint32_t left = archive_size(entry);
        (void)archive_offset(entry);
        for (int step = 0; step < 64 && left; step++) {
            if (choose.next(2)) {
                if (archive_read_byte(entry) < 0) break;
                left--;
            } else {
                uint32_t n = choose.next(sizeof block) + 1;
                if (archive_read_block(block, n, entry) != 1) break;
                left = n > left ? 0 : left - n;
            }
        }
        archive_close_entry(entry);
    }
    // Entries that do not exist and names not in it.
    int16_t entry;
    (void)archive_find("NO SUCH.DAT", &entry);
    (void)archive_read_byte(-1);
    (void)archive_read_byte((int16_t)archive_member_count());
    (void)archive_name(ARCHIVE_MAX_MEMBERS);
    archive_close();
    return 0;
}
