// LIGLOB.DAT: the funds loaded, changed and saved; the rest of the file
// must stay as it was.
#include "fuzz_game_file.h"
#include "savegame/funds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_game_dir();
    std::string path = game_host_path("LIGLOB.DAT");
    write_whole_file(path.c_str(), data, size);
    set_funds(0);
    if (load_funds(game_dir) != 0) return 0;
    Choices choose(data, size);
    int32_t funds;
    get_funds(&funds);
    set_funds(funds ^ (int32_t)choose.next(0x7FFFFFFF));
    get_funds(&funds);
    if (save_funds(game_dir) == SAVE_OK) {
        std::string now = read_whole_file(path.c_str());
        expect(now.size() == (size < 4 ? 4 : size), "the file keeps its length (four bytes at least)");
        expect(size <= 4 || memcmp(now.data() + 4, data + 4, size - 4) == 0, "the bytes past the funds stay");
        uint32_t stored = 0;
        for (int i = 0; i < 4; i++) stored |= (uint32_t)(uint8_t)now[i] << 8 * i;
        expect((int32_t)stored == funds, "the funds are stored");
    }
    return 0;
}
