// In-process harness for the widget and event-poll tests: a host backend of
// its own whose frames run a list of scripted input steps (mouse, keys,
// Ctrl), an observer called at every frame before the next step, a clock
// the test sets, and a tiny font of solid blocks whose widths are easy to
// add up.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/host.h"
#include "readers_test_util.h"
#include "resources/archive.h"
#include "screen/font.h"
#include "screen/font_signature.h"
#include "screen/mouse.h"
#include "screen/video.h"
#include "screen_fixture.h"

namespace harness {

enum StepKind { STEP_MOUSE, STEP_KEY, STEP_CTRL, STEP_CLOSE, STEP_WAIT };

struct Step {
    StepKind kind;
    int a, b, c;
};

inline std::vector<Step> steps;
inline size_t next_step;
inline std::function<void(void)> observer;
inline long clock_base_seconds = 12 * 3600;  // time of day at frame 0
inline long clock_base_days = 10392;         // 1998-06-15
inline uint32_t frame_limit = 20000;

inline void mouse(int x, int y, int buttons) { steps.push_back({STEP_MOUSE, x, y, buttons}); }
inline void key(int scan, int character) { steps.push_back({STEP_KEY, scan, character, 0}); }
inline void ctrl(int held) { steps.push_back({STEP_CTRL, held, 0, 0}); }
inline void close_window() { steps.push_back({STEP_CLOSE, 0, 0, 0}); }
// Frames in which nothing new happens.
inline void wait(int frames) { steps.push_back({STEP_WAIT, frames, 0, 0}); }

inline void advance(void) {
    host_frame++;
    if (host_frame > frame_limit) {
        fprintf(stderr, "harness: the code under test is still waiting after %u frames\n", host_frame);
        abort();
    }
    if (observer) observer();
    if (next_step >= steps.size()) return;
    Step& s = steps[next_step];
    switch (s.kind) {
        case STEP_MOUSE:
            host_mouse_motion(s.a, s.b);
            host_mouse_buttons((uint16_t)s.c);
            break;
        case STEP_KEY:
            host_push_key((uint8_t)s.a, (uint8_t)s.b);
            break;
        case STEP_CTRL:
            host_set_ctrl(s.a);
            break;
        case STEP_CLOSE:
            host_request_close();
            break;
        case STEP_WAIT:
            if (s.a-- > 0) return;
            break;
    }
    next_step++;
}

inline int open_display_ok(void) { return 0; }
inline void nothing(void) {}
inline void pointer_moved(int, int) {}
inline void clock(int* dow, int* day, int* month, int* year, int* h, int* m, int* s) {
    long total = clock_base_seconds + host_frame / 60;
    long days = clock_base_days + total / 86400;
    long secs = total % 86400;
    civil_from_days(days, year, month, day);
    *dow = (int)(((days % 7) + 11) % 7);
    *h = (int)(secs / 3600);
    *m = (int)(secs / 60 % 60);
    *s = (int)(secs % 60);
}

inline const HostBackend backend = {
    "test", open_display_ok, nothing, nothing, advance, advance, pointer_moved, clock, nothing, nullptr, nullptr, nullptr,
};

// The font: every glyph a solid block 10 rows high; 'i' is 1 pixel wide,
// 'm' 8, every other code 5.
enum { GLYPH_HEIGHT = 10 };
inline int glyph_width(int code) { return code == 'i' ? 1 : code == 'm' ? 8 : 5; }

inline std::vector<uint8_t> make_font(void) {
    std::vector<uint8_t> font(989);
    memcpy(font.data(), font_signature, sizeof font_signature);
    for (int code = 32; code < 256; code++) {
        int w = glyph_width(code);
        size_t offset = font.size() - 989;
        uint8_t* entry = &font[88 + (code - 32) * 4];
        entry[0] = (uint8_t)(w - 1);
        entry[1] = GLYPH_HEIGHT - 1;
        entry[2] = (uint8_t)(offset >> 8);
        entry[3] = (uint8_t)(offset & 0xFF);
        font.insert(font.end(), (size_t)w * GLYPH_HEIGHT, 15);
    }
    return font;
}

inline void fill_screen(int colour) {
    for (int p = 0; p < 4; p++) memset(vga_planes[p], (colour >> p & 1) ? 0xFF : 0, sizeof vga_planes[p]);
}

// Bounding box of the pixels of a colour in a rectangle; false when none.
inline bool bounds_of(int colour, int x1, int y1, int x2, int y2, int* bx1, int* by1, int* bx2, int* by2) {
    *bx1 = x2 + 1, *by1 = y2 + 1, *bx2 = x1 - 1, *by2 = y1 - 1;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            if (pixel_at(x, y) == colour) {
                if (x < *bx1) *bx1 = x;
                if (x > *bx2) *bx2 = x;
                if (y < *by1) *by1 = y;
                if (y > *by2) *by2 = y;
            }
    return *bx2 >= x1;
}

// Writes rows 0 to 479 as a PNG in a fixed 16-colour palette (for looking).
inline void write_picture(const char* path) {
    static const uint8_t palette[48] = {
        0, 0, 0,       32, 48, 140,   28, 100, 44,   36, 120, 128, 140, 32, 28,    104, 48, 136,
        136, 88, 36,   180, 180, 180, 92, 92, 92,    88, 140, 228, 96, 208, 96,   108, 224, 232,
        240, 60, 60,   224, 112, 216, 240, 216, 72,  252, 252, 252,
    };
    std::vector<uint8_t> pixels(640 * 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) pixels[(size_t)y * 640 + x] = (uint8_t)pixel_at(x, y);
    write_png_indexed(path, 640, 480, pixels.data(), palette, 16);
}

// Puts the program in graphics on the test backend with the test font,
// inside a scratch directory of its own.
class Screen : public readers_test::ScratchDirTest {
protected:
    const HostBackend* saved_host = nullptr;

    void SetUp() override {
        readers_test::ScratchDirTest::SetUp();
        saved_host = host;
        host = &backend;
        steps.clear();
        next_step = 0;
        observer = nullptr;
        clock_base_seconds = 12 * 3600;
        host_frame = 0;
        host_close_flag = 0;
        host_set_ctrl(0);
        while (bios_key_ready()) bios_read_key();
        mouse_driver_reset();
        set_video_mode(0x12);
        show_pointer();
        std::vector<uint8_t> font = make_font();
        readers_test::write_file("KORVADEN.PAK", readers_test::make_archive({{"TRAZO.FNT", font}}));
        ASSERT_EQ(archive_open("KORVADEN.PAK"), 0);
        font_buffer_size = (uint32_t)font.size();
        font_buffer = (uint8_t*)malloc(font_buffer_size);
        ASSERT_EQ(load_font("TRAZO.FNT"), 0);
        archive_close();
        text_align = 1;
        tab_step = 32;
        line_step = 15;
        fill_screen(4);
    }

    void TearDown() override {
        free(font_buffer);
        font_buffer = nullptr;
        font_buffer_size = 0;
        observer = nullptr;
        host = saved_host;
        readers_test::ScratchDirTest::TearDown();
    }
};

}  // namespace harness
