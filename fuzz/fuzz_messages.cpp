// A message file: loaded, every text read, and each formatted with its
// placeholders filled.
#include "fuzz_util.h"
#include "runtime/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_fuzz_dir();
    write_whole_file("FUZZ.MSG", data, size);
    if (load_catalogue("FUZZ.MSG") == 0) {
        const char* texts[] = {"GAME_1\\SOLDIER.DAT", "12345", nullptr, "x"};
        char out[256];
        char small[8];
        for (int16_t k = -1; k <= CATALOGUE_ENTRIES; k++) {
            const char* text = message_text(k);
            touch(text, strlen(text));
            format_message_text(out, sizeof out, k, texts[0], texts[1]);
            format_message_text(small, sizeof small, k, "long first text", nullptr);
            format_message_texts(out, sizeof out, k, texts, 4);
            format_message_texts(small, sizeof small, k, texts, 2);
            touch(out, strlen(out));
        }
        char date[80], time[16];
        format_date(date);
        format_time(time);
    }
    release_catalogue();
    return 0;
}
