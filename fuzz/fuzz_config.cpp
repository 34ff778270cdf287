// KORVADEN.CFG: read, then written and read back; what was written must
// read back as the same settings.
#include "fuzz_util.h"
#include "runtime/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_fuzz_dir();
    write_whole_file(config_file_name, data, size);
    (void)read_config(config_file_name);
    uint8_t values[3] = {max_soldier_value, max_soldier_changing_value, random_range};
    std::string name = message_file_name;
    if (write_config_file("FUZZ2.CFG") == 0) {
        max_soldier_value = max_soldier_changing_value = random_range = 0;
        expect(read_config("FUZZ2.CFG") == 0, "the written file reads");
        expect(values[0] == max_soldier_value && values[1] == max_soldier_changing_value &&
                   values[2] == random_range,
               "the written file reads back the same limits");
        expect(name == message_file_name, "the written file reads back the same message file");
    }
    max_soldier_value = DEFAULT_MAX_SOLDIER_VALUE;
    max_soldier_changing_value = DEFAULT_MAX_SOLDIER_CHANGING_VALUE;
    random_range = DEFAULT_RANDOM_RANGE;
    return 0;
}
