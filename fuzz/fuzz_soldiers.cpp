// SOLDIER.DAT: loaded, changed through the accessors (names, bytes, words,
// the improved fields), saved, and the file checked against the buffer.
#include "fuzz_game_file.h"
#include "savegame/soldiers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_game_dir();
    write_whole_file(game_host_path("SOLDIER.DAT").c_str(), data, size);
    if (load_soldiers(game_dir) != 0) return 0;
    expect(soldier_length == (int32_t)size, "the whole file is read");
    Choices choose(data, size);
    int16_t count = count_soldiers();
    expect(count >= 0 && count <= SOLDIER_MAX_RECORDS, "a soldier count inside the file");
    static const char* names[] = {"", "A", "Sergeant Ludmila Vasquez-Oyelaran the Third", "\x80\xA5\xFF"};
    for (int16_t s = 0; s < count; s++) {
        char name[SOLDIER_NAME_LENGTH + 1];
        get_soldier_name(s, name);
        touch(name, strlen(name));
        for (int i = 0; i < 4; i++) {
            int16_t offset = (int16_t)choose.next(SOLDIER_RECORD_SIZE - 1);
            switch (choose.next(5)) {
            case 0: (void)set_soldier_name(s, names[choose.next(4)]); break;
            case 1: set_soldier_byte(s, offset, get_soldier_byte(s, offset) + (int16_t)choose.next(512) - 256); break;
            case 2: set_soldier_word(s, offset, (int16_t)(get_soldier_word(s, offset) + (int)choose.next(65536))); break;
            case 3: set_soldier_byte(s, (int16_t)(SOLDIER_FIRST_IMPROVED + choose.next(7)), (int16_t)choose.next(256)); break;
            default: break;
            }
        }
    }
    expect(count_soldiers() <= count || count == 0, "edits keep the soldier count");
    expect_saved(save_soldiers(game_dir), "SOLDIER.DAT", soldier_buffer, soldier_length);
    return 0;
}
