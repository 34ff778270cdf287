// The byte-aligned block copy moves whole plane bytes; its fast path must
// give the pixels of a plain, pixel-by-pixel model of it for every shape:
// edges inside one byte, moves within the same rows in both directions,
// overlapping blocks, sources in the save area.
#include <gtest/gtest.h>

#include <vector>

#include "screen_fixture.h"

namespace {

// The model: destination pixel x (dx <= x < dx + width) takes the source
// pixel at the same place within its byte, counted from the source's byte
// column; every source pixel is read before anything is written.
std::vector<int> model_copy(int sx, int sy, int dx, int dy, int width, int height) {
    std::vector<int> screen(640 * 819);
    for (int y = 0; y < 819; y++)
        for (int x = 0; x < 640; x++) screen[y * 640 + x] = pixel_at(x, y);
    std::vector<int> result = screen;
    for (int r = 0; r < height; r++) {
        for (int x = dx; x < dx + width; x++) {
            int from = x - (dx & ~7) + (sx & ~7);
            result[(dy + r) * 640 + x] = screen[(sy + r) * 640 + from];
        }
    }
    return result;
}

TEST(BlockCopy, AlignedCopyGivesThePixelsOfThePlainModel) {
    struct Case {
        int sx, sy, dx, dy, width, height;
    } cases[] = {
        {0, 100, 0, 500, 640, 290},   // the menu area into the save area
        {0, 500, 0, 100, 640, 290},   // and back
        {13, 20, 77, 300, 5, 9},      // both edges in one byte
        {16, 40, 40, 40, 200, 30},    // to the right within the same rows
        {40, 40, 16, 40, 200, 30},    // to the left within the same rows
        {3, 10, 11, 14, 301, 120},    // overlapping, downwards
        {11, 14, 3, 10, 301, 120},    // overlapping, upwards
        {600, 700, 1, 2, 39, 100},    // from the save area, odd edges
        {8, 0, 9, 0, 631, 1},         // one row, one pixel to the right
    };
    for (const Case& c : cases) {
        start_clean_screen();
        uint32_t seed = 99;
        for (int p = 0; p < 4; p++) {
            for (int i = 0; i < 65536; i++) {
                seed = seed * 1103515245u + 12345u;
                vga_planes[p][i] = (uint8_t)(seed >> 16);
            }
        }
        std::vector<int> expected = model_copy(c.sx, c.sy, c.dx, c.dy, c.width, c.height);
        clip_y2 = 818;
        copy_block_aligned((int16_t)c.sx, (int16_t)c.sy, (int16_t)c.dx, (int16_t)c.dy, (int16_t)c.width,
                           (int16_t)c.height);
        clip_y2 = 479;
        int wrong = 0, first = -1;
        for (int i = 0; i < 640 * 819; i++) {
            if (pixel_at(i % 640, i / 640) != expected[i]) {
                if (first < 0) first = i;
                wrong++;
            }
        }
        EXPECT_EQ(wrong, 0) << "copy " << c.sx << "," << c.sy << " to " << c.dx << "," << c.dy << " size "
                            << c.width << "x" << c.height << ": first wrong pixel " << first % 640 << ","
                            << first / 640;
    }
}

}  // namespace
