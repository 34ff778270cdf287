// drawdemo: a small program of the host layer alone. It switches to
// graphics, draws a test picture with the primitives, shows the arrow and
// waits for a whole click (or Esc, or the window's close button), then
// prints where the click was. Both backends run it; the tests drive it with
// KORVADEN_SCRIPT.
#include <cstdio>

#include "platform/host.h"
#include "screen/mouse.h"
#include "screen/video.h"

namespace {

// The program's palette, 6-bit.
const uint8_t demo_palette[48] = {
    0,  0,  0,  8,  12, 35, 7,  25, 11, 9,  30, 32, 35, 8,  7,  26, 12, 34, 34, 22, 9,  45, 45, 45,
    23, 23, 23, 22, 35, 57, 24, 52, 24, 27, 56, 58, 60, 15, 15, 56, 28, 54, 60, 54, 18, 63, 63, 63,
};

void draw_picture(void) {
    fill_box(0, 0, 639, 479, 8);
    for (int i = 0; i < 16; i++) fill_box((int16_t)(40 + i * 35), 40, (int16_t)(70 + i * 35), 100, (int16_t)i);
    draw_frame(20, 20, 619, 459, 15);
    for (int i = 0; i < 41; i++) draw_line(320, 300, (int16_t)(i * 16), 459, (int16_t)(i % 15 + 1));
    fill_box(200, 140, 439, 200, 7);
    draw_frame(200, 140, 439, 200, 0);
    draw_line(200, 140, 439, 200, 12);
}

}  // namespace

int main(void) {
    if (start_host() != 0) return 98;  // a script or a setting of the scripted run that cannot be used
    if (mouse_driver_reset() < 0) {
        console_write("no mouse\n");
        return 1;
    }
    if (set_video_mode(0x12) != 0) {
        console_write("no graphics\n");
        return 3;
    }
    for (int i = 0; i < 16; i++) set_palette_entry((int16_t)i, 0, 0, 0);
    draw_picture();
    limit_pointer_x(0, 639);
    limit_pointer_y(0, 479);
    move_pointer(320, 240);
    set_arrow_pointer();
    show_pointer();
    wait_vertical_retrace();
    set_palette16(demo_palette);
    int pressed = 0;
    int code = 0;
    MouseState m;
    for (;;) {
        m = read_mouse();
        if (m.buttons) pressed = 1;
        if (pressed && !m.buttons) break;
        if (key_waiting()) {
            int key = read_key_no_echo();
            if (key == 27) {
                code = 1;
                break;
            }
            if (key == 0) {
                // Arrow keys move the pointer by 5.
                int scan = read_key_no_echo();
                int dx = scan == SCAN_LEFT ? -5 : scan == SCAN_RIGHT ? 5 : 0;
                int dy = scan == SCAN_UP ? -5 : scan == SCAN_DOWN ? 5 : 0;
                move_pointer((int16_t)(m.x + dx), (int16_t)(m.y + dy));
            }
        }
        if (host_close_requested()) {
            code = 1;
            break;
        }
    }
    hide_pointer();
    set_text_mode();
    int dow, day, month, year, h, mi, sec;
    get_host_date(&dow, &day, &month, &year);
    get_host_time(&h, &mi, &sec);
    console_printf("click at %d,%d frame %u\n", m.x, m.y, current_frame());
    console_printf("clock %04d-%02d-%02d %02d:%02d:%02d weekday %d\n", year, month, day, h, mi, sec, dow);
    exit_program(code);
}
