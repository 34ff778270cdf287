// The PCX encoder: ZSoft version 5, run-length encoded, 1 bit a pixel in 4
// planes, 80 bytes a plane line. A run never crosses the end of a plane line.
#include "mktitle.h"

#include <cstring>

static constexpr int PLANE_LINE = CANVAS_WIDTH / 8;

static void put_word(uint8_t* at, int value)
{
    at[0] = (uint8_t)(value & 0xFF);
    at[1] = (uint8_t)((value >> 8) & 0xFF);
}

// The bytes of one plane of one row, leftmost pixel in the top bit.
static void gather_plane_line(int row, int plane, uint8_t line[PLANE_LINE])
{
    for (int b = 0; b < PLANE_LINE; b++) {
        uint8_t v = 0;
        for (int bit = 0; bit < 8; bit++)
            if ((canvas[row][b * 8 + bit] >> plane) & 1)
                v |= (uint8_t)(0x80 >> bit);
        line[b] = v;
    }
}

long encode_pcx(const uint8_t palette_rgb[48], uint8_t* out, long capacity)
{
    if (capacity < 128)
        return 0;
    std::memset(out, 0, 128);
    out[0] = 10;  // manufacturer: ZSoft
    out[1] = 5;   // version
    out[2] = 1;   // run-length encoding
    out[3] = 1;   // bits per pixel per plane
    put_word(out + 4, 0);
    put_word(out + 6, 0);
    put_word(out + 8, CANVAS_WIDTH - 1);
    put_word(out + 10, PICTURE_HEIGHT - 1);
    put_word(out + 12, 640);  // resolution of the screen it was made for
    put_word(out + 14, 480);
    std::memcpy(out + 16, palette_rgb, 48);
    out[65] = 4;  // planes
    put_word(out + 66, PLANE_LINE);
    put_word(out + 68, 1);  // colour palette
    put_word(out + 70, 640);
    put_word(out + 72, 480);

    long n = 128;
    uint8_t line[PLANE_LINE];
    for (int r = 0; r < PICTURE_HEIGHT; r++) {
        for (int plane = 0; plane < 4; plane++) {
            gather_plane_line(PICTURE_TOP + r, plane, line);
            int i = 0;
            while (i < PLANE_LINE) {
                int run = 1;
                while (i + run < PLANE_LINE && run < 63 && line[i + run] == line[i])
                    run++;
                if (n + 2 > capacity)
                    return 0;
                if (run > 1 || line[i] >= 0xC0)
                    out[n++] = (uint8_t)(0xC0 | run);
                out[n++] = line[i];
                i += run;
            }
        }
    }
    return n;
}
