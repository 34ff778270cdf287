#include <gtest/gtest.h>

#include <vector>

#include "screen/mouse.h"
#include "screen_fixture.h"

namespace {

// The four planes filled with pseudo-random bytes, and a palette whose
// entries all differ.
void fill_planes_at_random(uint32_t argb[16]) {
    start_clean_screen();
    uint32_t seed = 12345;
    for (int p = 0; p < 4; p++) {
        for (int i = 0; i < 480 * 80; i++) {
            seed = seed * 1103515245u + 12345u;
            vga_planes[p][i] = (uint8_t)(seed >> 16);
        }
    }
    for (int i = 0; i < 16; i++) argb[i] = 0xFF000000u | (uint32_t)(i * 0x0F0D0B + 7);
}

// Expands random planes the given way and checks every pixel against the
// screen model.
void expect_expansion_matches_the_model(int way) {
    uint32_t argb[16];
    fill_planes_at_random(argb);
    std::vector<uint32_t> out(640 * 480);
    expand_screen_argb_by(way, out.data(), 640, argb);
    for (int y = 0; y < 480; y++) {
        for (int x = 0; x < 640; x++) ASSERT_EQ(out[y * 640 + x], argb[pixel_at(x, y)]) << x << "," << y;
    }
}

TEST(Present, PlainExpansionGivesEachPixelItsColour) {
    expect_expansion_matches_the_model(0);
}

TEST(Present, FastExpansionGivesEachPixelItsColour) {
    if (!fast_expansion_available()) {
        GTEST_SKIP() << "this processor has no SSSE3: the fast expansion cannot run here";
    }
    expect_expansion_matches_the_model(1);
}

TEST(Present, PointerIsDrawnOverThePresentedPictureOnly) {
    start_clean_screen();
    fill_box(0, 0, 639, 479, 7);
    mouse_driver_reset();
    set_arrow_pointer();
    move_pointer(0, 0);
    show_pointer();
    uint32_t argb[16];
    for (int i = 0; i < 16; i++) argb[i] = (uint32_t)i;
    std::vector<uint32_t> out(640 * 480);
    expand_screen_argb(out.data(), 640, argb);
    EXPECT_EQ(out[0], 0u);            // outline
    EXPECT_EQ(out[640 + 1], 15u);     // body
    EXPECT_EQ(out[2], 7u);            // outside the mask
    EXPECT_EQ(pixel_at(1, 1), 7);     // the model is untouched
    // Changes are noticed once: picture, palette, pointer.
    screen_changed_since_present();
    EXPECT_EQ(screen_changed_since_present(), 0);
    put_pixel(300, 300, 1);
    EXPECT_EQ(screen_changed_since_present(), 1);
    EXPECT_EQ(screen_changed_since_present(), 0);
    put_pixel(300, 600, 1);  // the save area is not shown
    EXPECT_EQ(screen_changed_since_present(), 0);
    set_dac_color(3, 1, 2, 3);
    EXPECT_EQ(screen_changed_since_present(), 1);
    move_pointer(10, 10);
    EXPECT_EQ(screen_changed_since_present(), 1);
    hide_pointer();
    EXPECT_EQ(screen_changed_since_present(), 1);
    move_pointer(20, 20);  // a hidden pointer's moves show nothing
    EXPECT_EQ(screen_changed_since_present(), 0);
}

}  // namespace
