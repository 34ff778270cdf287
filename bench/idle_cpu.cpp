// idle_cpu: the CPU a screen's polling loop costs in the real window.
// Opens the window, shows the arrow, then for SECONDS (default 10) runs a
// loop of nothing but read_mouse and the keyboard tests, and prints the CPU
// time used as a share of one core. Needs a display (e.g. under Xvfb).
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/host.h"
#include "screen/mouse.h"
#include "screen/video.h"

int main(int argc, char** argv) {
    double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    if (start_host() != 0 || mouse_driver_reset() < 0 || set_video_mode(0x12) != 0) {
        fprintf(stderr, "idle_cpu: no display\n");
        return 1;
    }
    for (int i = 0; i < 16; i++) set_palette_entry((int16_t)i, (int16_t)(i * 4), (int16_t)(i * 4), (int16_t)(i * 4));
    fill_box(0, 0, 639, 479, 7);
    set_arrow_pointer();
    show_pointer();
    uint32_t frames = (uint32_t)(seconds * 60);
    uint32_t start_frame = current_frame();
    clock_t start = clock();
    long polls = 0;
    while (current_frame() - start_frame < frames) {
        MouseState m = read_mouse();
        (void)m;
        if (key_waiting()) read_key_no_echo();
        bios_keyboard_flags();
        polls++;
    }
    double cpu = (double)(clock() - start) / CLOCKS_PER_SEC;
    set_text_mode();
    printf("idle loop: %.1f s, %ld passes, CPU %.3f s = %.2f %% of one core\n", seconds, polls, cpu,
           100.0 * cpu / seconds);
    return 0;
}
