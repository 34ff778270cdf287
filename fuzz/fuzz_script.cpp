// The headless script reader: any bytes at all as a script.
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_fuzz_dir();
    write_whole_file("FUZZ.SCR", data, size);
    (void)load_script("FUZZ.SCR");
    forget_script();
    return 0;
}
