// The text cursor I-BEAM.CUR: as an archive member and as a plain file,
// set as the pointer's shape and drawn over the screen at its edges.
#include "fuzz_util.h"
#include "screen/mouse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enter_fuzz_dir();
    static bool ready = false;
    if (!ready) {
        reset_pointer_state();
        detect_mouse();
        ready = true;
    }
    open_one_member_archive("I-BEAM.CUR", data, size);
    (void)set_pointer_from_archive("I-BEAM.CUR", 7, 8);
    archive_close();
    static const int16_t places[][2] = {{0, 0}, {639, 479}, {320, 240}, {-5, -5}, {700, 500}};
    show_pointer();
    for (const auto& p : places) {
        move_pointer(p[0], p[1]);
        hide_pointer();
        show_pointer();
    }
    write_whole_file("I-BEAM.CUR", data, size);
    (void)set_pointer_from_file("I-BEAM.CUR", 7, 8);
    for (const auto& p : places) {
        move_pointer(p[0], p[1]);
        hide_pointer();
        show_pointer();
    }
    hide_pointer();
    (void)set_arrow_pointer();
    return 0;
}
