// A clean screen for tests that draw: headless host, mode 0x12, all planes 0.
#pragma once

#include <cstring>

#include "platform/host.h"
#include "screen/video.h"

inline void start_clean_screen() {
    use_headless_backend();
    set_video_mode(0x12);
    memset(vga_planes, 0, sizeof vga_planes);
    clip_x1 = 0;
    clip_y1 = 0;
    clip_x2 = 639;
    clip_y2 = 479;
}

// Colour at (x, y) straight from the planes, whatever the clip rectangle.
inline int pixel_at(int x, int y) {
    int offset = y * 80 + x / 8, bit = 7 - x % 8, c = 0;
    for (int p = 0; p < 4; p++) c |= (vga_planes[p][offset] >> bit & 1) << p;
    return c;
}

// Number of pixels of a colour in a rectangle (inclusive corners); rows up
// to 818 reach into the area below the screen.
inline int count_colour(int colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) n += pixel_at(x, y) == colour;
    return n;
}
