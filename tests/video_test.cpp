#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "screen_fixture.h"

namespace {

using Points = std::set<std::pair<int, int>>;

// Every pixel of colour c in the rectangle x 0..w, y 0..h.
Points pixels_of(int c, int w = 64, int h = 64) {
    Points s;
    for (int y = 0; y <= h; y++) {
        for (int x = 0; x <= w; x++) {
            if (pixel_at(x, y) == c) s.insert({x, y});
        }
    }
    return s;
}

class Video : public ::testing::Test {
protected:
    void SetUp() override { start_clean_screen(); }
    void TearDown() override { set_text_mode(); }
};

TEST_F(Video, ModeSetsStateAndRefusesOtherModes) {
    EXPECT_EQ(screen_width, 640);
    EXPECT_EQ(screen_height, 480);
    EXPECT_EQ(clip_x2, 639);
    EXPECT_EQ(clip_y2, 479);
    EXPECT_EQ(set_video_mode(0x100), 1);
    EXPECT_EQ(set_video_mode(0x101), 1);  // no VESA here
    EXPECT_EQ(set_video_mode(0x200), 1);
    EXPECT_EQ(set_video_mode(0x12), 0);
}

TEST_F(Video, PixelsGoToTheirPlanesAndBits) {
    put_pixel(9, 2, 0b1010);
    int offset = 2 * 80 + 1;
    EXPECT_EQ(vga_planes[0][offset], 0);
    EXPECT_EQ(vga_planes[1][offset], 0x40);
    EXPECT_EQ(vga_planes[2][offset], 0);
    EXPECT_EQ(vga_planes[3][offset], 0x40);
    EXPECT_EQ(read_pixel(9, 2), 10);
    EXPECT_EQ(read_pixel(-1, 0), 255);
    EXPECT_EQ(read_pixel(640, 0), 255);
    xor_pixel(9, 2, 6);
    EXPECT_EQ(read_pixel(9, 2), 12);
    xor_pixel(9, 2, 6);
    EXPECT_EQ(read_pixel(9, 2), 10);
    put_pixel(700, 5, 15);  // outside: nothing, and no write outside a plane
    put_pixel(5, -3, 15);
    EXPECT_EQ(count_colour(15, 0, 0, 639, 818), 0);
}

TEST_F(Video, HorizontalSpansSetExactlyTheirPixels) {
    struct Case { int x1, x2, first, last; } cases[] = {
        {3, 5, 3, 5},      // inside one byte column
        {6, 17, 6, 17},    // masked edges and a whole byte between
        {17, 6, 6, 17},    // swapped
        {0, 639, 0, 639},  // the whole row
        {-20, 4, 0, 4},    // clamped on the left
        {630, 900, 630, 639},
    };
    for (const Case& c : cases) {
        start_clean_screen();
        draw_hline((int16_t)c.x1, (int16_t)c.x2, 7, 9);
        for (int x = 0; x < 640; x++) {
            bool in = x >= c.first && x <= c.last;
            ASSERT_EQ(pixel_at(x, 7), in ? 9 : 0) << "span " << c.x1 << ".." << c.x2 << " at x " << x;
        }
        EXPECT_EQ(count_colour(9, 0, 0, 639, 818), c.last - c.first + 1);
    }
}

TEST_F(Video, BoxesAndFrames) {
    fill_box(10, 10, 5, 5, 4);
    Points swapped = pixels_of(4);
    start_clean_screen();
    fill_box(5, 5, 10, 10, 4);
    EXPECT_EQ(pixels_of(4), swapped);
    EXPECT_EQ(swapped.size(), 36u);

    start_clean_screen();
    draw_frame(0, 0, 0, 0, 3);
    EXPECT_EQ(pixels_of(3), (Points{{0, 0}}));

    start_clean_screen();
    draw_frame(2, 3, 6, 5, 3);
    EXPECT_EQ(pixels_of(3).size(), 12u);
    EXPECT_EQ(pixel_at(4, 4), 0);
}

TEST_F(Video, ClipRectangleConfinesEveryPrimitive) {
    clip_y1 = 154;
    clip_y2 = 156;
    fill_box(0, 100, 639, 300, 5);
    draw_vline(3, 0, 479, 6);
    draw_line(0, 150, 20, 160, 7);
    EXPECT_EQ(count_colour(0, 0, 0, 639, 153) + count_colour(0, 0, 157, 639, 818), 640 * (154 + 662));
    EXPECT_EQ(count_colour(0, 0, 154, 639, 156), 0);
    EXPECT_EQ(count_colour(6, 0, 0, 639, 818), 3);
    EXPECT_GT(count_colour(7, 0, 0, 639, 818), 0);
    EXPECT_EQ(count_colour(7, 0, 154, 639, 156), count_colour(7, 0, 0, 639, 818));
    for (int y = 0; y < 480; y++) {
        if (y < 154 || y > 156) {
            ASSERT_EQ(pixel_at(3, y), 0);
        }
    }
}

TEST_F(Video, LinesFollowTheStepRule) {
    draw_line(0, 0, 4, 2, 1);
    Points expected{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
    EXPECT_EQ(pixels_of(1), expected);
    start_clean_screen();
    draw_line(4, 2, 0, 0, 1);
    EXPECT_EQ(pixels_of(1), expected);
    // Steep: the same with x and y exchanged.
    start_clean_screen();
    draw_line(0, 0, 2, 4, 1);
    EXPECT_EQ(pixels_of(1), (Points{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}));
    start_clean_screen();
    draw_line(2, 4, 0, 0, 1);
    EXPECT_EQ(pixels_of(1), (Points{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}));
    // Diagonals both ways include both end points.
    start_clean_screen();
    draw_line(5, 1, 1, 5, 2);
    EXPECT_EQ(pixels_of(2), (Points{{5, 1}, {4, 2}, {3, 3}, {2, 4}, {1, 5}}));
    // Every sloped line is connected and ends on its end points.
    for (int dx = -9; dx <= 9; dx++) {
        for (int dy = -9; dy <= 9; dy++) {
            start_clean_screen();
            draw_line(20, 20, (int16_t)(20 + dx), (int16_t)(20 + dy), 3);
            Points p = pixels_of(3, 40, 40);
            ASSERT_TRUE(p.count({20, 20}) && p.count({20 + dx, 20 + dy})) << dx << "," << dy;
            int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
            ASSERT_EQ((int)p.size(), (adx > ady ? adx : ady) + 1) << dx << "," << dy;
        }
    }
}

TEST_F(Video, IconsIgnoreTheClipRectangleOnceAnyPartShows) {
    uint8_t image[8 * 16];
    for (int r = 0; r < 8; r++)
        for (int b = 0; b < 16; b++) image[r * 16 + b] = (b / 4 == 0) ? 0xFF : 0;  // plane 0 only: colour 1
    clip_y1 = 154;
    clip_y2 = 156;
    draw_icon32(image, 128, 150, 8);
    for (int y = 150; y <= 157; y++) {
        for (int x = 128; x < 160; x++) ASSERT_EQ(pixel_at(x, y), 1) << x << "," << y;
    }
    EXPECT_EQ(count_colour(1, 0, 0, 639, 818), 8 * 32);
    start_clean_screen();
    draw_icon32(image, 640, 10, 8);
    EXPECT_EQ(count_colour(1, 0, 0, 639, 818), 0);
    clip_y2 = 818;
    draw_icon32(image, 560, 818, 8);  // runs past the end of the planes: cut there
    EXPECT_EQ(count_colour(1, 0, 818, 639, 818), 32);
    clip_y2 = 479;
}

// Fills a rectangle with a pattern that shows any shift.
void pattern(int x0, int y0, int w, int h) {
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) put_pixel((int16_t)(x0 + x), (int16_t)(y0 + y), (int16_t)((x * 7 + y * 3) % 16));
}

std::vector<int> grab(int x0, int y0, int w, int h) {
    std::vector<int> v;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) v.push_back(pixel_at(x0 + x, y0 + y));
    return v;
}

TEST_F(Video, BlockCopiesAtEveryAlignment) {
    for (int sx = 8; sx < 16; sx++) {
        for (int dx = 100; dx < 108; dx++) {
            start_clean_screen();
            pattern(sx, 10, 37, 5);
            ASSERT_EQ(copy_block((int16_t)sx, 10, (int16_t)dx, 30, 37, 5), 0);
            ASSERT_EQ(grab(dx, 30, 37, 5), grab(sx, 10, 37, 5)) << sx << " -> " << dx;
            // Nothing beside the destination changed.
            ASSERT_EQ(pixel_at(dx - 1, 30), 0);
            ASSERT_EQ(pixel_at(dx + 37, 30), 0);
        }
    }
}

TEST_F(Video, PressedLookCopiesComeBackExactly) {
    pattern(100, 100, 60, 40);
    std::vector<int> before = grab(101, 101, 50, 30);
    // Pressed: the area's pixels stand one right and one down.
    ASSERT_EQ(copy_block(101, 101, 102, 102, 50, 30), 0);
    EXPECT_EQ(grab(102, 102, 50, 30), before);
    EXPECT_NE(grab(101, 101, 50, 30), before);
    // Released: back where they were.
    ASSERT_EQ(copy_block(102, 102, 101, 101, 50, 30), 0);
    EXPECT_EQ(grab(101, 101, 50, 30), before);
}

TEST_F(Video, BlockCopyResultCodes) {
    EXPECT_EQ(copy_block(10, 10, 10, 10, 20, 20), 3);
    EXPECT_EQ(copy_block(10, 10, -50, 10, 20, 20), 1);
    EXPECT_EQ(copy_block(10, 10, 10, 480, 20, 20), 1);
    EXPECT_EQ(copy_block(640, 10, 0, 0, 20, 20), 2);
    EXPECT_EQ(copy_block(10, 480, 0, 0, 20, 20), 2);
    EXPECT_EQ(copy_block_aligned(0, 500, 0, 100, 640, 290), 2);
    clip_y2 = 818;
    fill_box(0, 500, 639, 789, 6);
    EXPECT_EQ(copy_block_aligned(0, 500, 0, 100, 640, 290), 0);
    clip_y2 = 479;
    EXPECT_EQ(count_colour(6, 0, 100, 639, 389), 640 * 290);
}

TEST_F(Video, SaveAreaRoundTrip) {
    pattern(0, 100, 640, 290);
    std::vector<int> menu = grab(0, 100, 640, 290);
    clip_y2 = 818;
    fill_box(0, 480, 639, 818, 0);
    copy_block_aligned(0, 100, 0, 500, 640, 290);
    clip_y2 = 479;
    fill_box(0, 0, 639, 479, 3);
    clip_y2 = 818;
    copy_block_aligned(0, 500, 0, 100, 640, 290);
    clip_y2 = 479;
    EXPECT_EQ(grab(0, 100, 640, 290), menu);
}

TEST_F(Video, OverlappingCopiesInEveryDirection) {
    const int dirs[][2] = {{0, 3}, {0, -3}, {3, 0}, {-3, 0}, {5, 2}, {-5, -2}, {8, 8}, {-8, 8}};
    for (auto d : dirs) {
        start_clean_screen();
        pattern(200, 200, 80, 40);
        std::vector<int> before = grab(200, 200, 80, 40);
        copy_block(200, 200, (int16_t)(200 + d[0]), (int16_t)(200 + d[1]), 80, 40);
        ASSERT_EQ(grab(200 + d[0], 200 + d[1], 80, 40), before) << d[0] << "," << d[1];
        // The aligned copy keeps the byte column, so only vertical moves and moves by whole bytes apply.
        if (d[0] % 8 == 0) {
            start_clean_screen();
            pattern(200, 200, 80, 40);
            copy_block_aligned(200, 200, (int16_t)(200 + d[0]), (int16_t)(200 + d[1]), 80, 40);
            ASSERT_EQ(grab(200 + d[0], 200 + d[1], 80, 40), before) << "aligned " << d[0] << "," << d[1];
        }
    }
}

TEST_F(Video, ListScrollByThreeRows) {
    clip_y1 = 154;
    clip_y2 = 270;
    pattern(151, 154, 216, 117);
    std::vector<int> before = grab(151, 154, 216, 114);
    copy_block_aligned(151, 154, 151, 157, 216, 117);
    EXPECT_EQ(grab(151, 157, 216, 114), before);
}

TEST_F(Video, PaletteGoesToTheColourRegisters) {
    uint8_t table[48];
    for (int i = 0; i < 48; i++) table[i] = (uint8_t)(i + 10);
    set_palette16(table);
    uint8_t rgb[3];
    get_dac_color(5, rgb);
    EXPECT_EQ(rgb[0], 25);
    EXPECT_EQ(rgb[1], 26);
    EXPECT_EQ(rgb[2], 27);
    set_palette_entry(15, 63, 0, 1);
    get_dac_color(15, rgb);
    EXPECT_EQ(rgb[0], 63);
    EXPECT_EQ(rgb[2], 1);
}

}  // namespace
