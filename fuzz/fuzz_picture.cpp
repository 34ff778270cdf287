// The title picture decoder: a PCX file as an archive member, decoded into
// video memory at places the input chooses.
#include "fuzz_util.h"
#include "screen/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_fuzz_dir();
    open_one_member_archive("KORVADEN.PCX", data, size);
    Choices choose(data, size);
    static const int16_t places[][2] = {{0, 28}, {0, 0}, {320, 240}, {639, 479}, {0, 818}};
    const int16_t* at = places[choose.next(5)];
    uint8_t palette[768];
    (void)load_picture("KORVADEN.PCX", at[0], at[1], palette);
    archive_close();
    return 0;
}
