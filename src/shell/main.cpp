// A first program: switches to graphics, draws with the primitives and waits
// for a click. The real start-up replaces this.
#include "platform/platform.h"
#include "screen/mouse.h"
#include "screen/video.h"

namespace {

const uint8_t first_palette[48] = {
    0, 0, 0,    8, 12, 35,  7, 25, 11,  9, 30, 32,  35, 8, 7,   26, 12, 34, 34, 22, 9,  45, 45, 45,
    23, 23, 23, 22, 35, 57, 24, 52, 24, 27, 56, 58, 60, 15, 15, 56, 28, 54, 60, 54, 18, 63, 63, 63,
};

}  // namespace

int korvaden_main(int, char**) {
    reset_pointer_state();
    if (detect_mouse() < 0) {
        console_write("\nNo mouse driver.\n");
        return 1;
    }
    if (set_video_mode(0x12) != 0) {
        console_write("\nThe graphics mode cannot be set.\n");
        return 3;
    }
    for (int i = 0; i < 16; i++) set_palette_entry((int16_t)i, 0, 0, 0);
    fill_box(0, 0, 639, 479, 1);
    for (int i = 0; i < 16; i++) fill_box((int16_t)(40 + i * 35), 40, (int16_t)(70 + i * 35), 100, (int16_t)i);
    draw_frame(20, 20, 619, 459, 15);
    for (int i = 0; i < 40; i++) draw_line(320, 300, (int16_t)(i * 16), 459, (int16_t)(i % 15 + 1));
    fill_box(200, 140, 439, 200, 7);
    draw_frame(200, 140, 439, 200, 0);
    limit_pointer_x(0, 639);
    limit_pointer_y(0, 479);
    move_pointer(320, 240);
    pointer_kind = (uint8_t)set_arrow_pointer();
    show_pointer();
    wait_vertical_retrace();
    set_palette16(first_palette);
    // Wait for a whole click (press and release), Esc or the close button.
    int pressed = 0;
    for (;;) {
        MouseState m = read_mouse();
        if (m.buttons) pressed = 1;
        if (pressed && !m.buttons) break;
        if (key_waiting() && read_key_no_echo() == 27) break;
        if (host_close_requested()) break;
    }
    hide_pointer();
    set_text_mode();
    return 0;
}
