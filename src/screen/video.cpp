// The planar screen: drawing primitives, block copies, mode and palette.
//
// The screen model is four bit planes (vga_planes); bit p of a pixel's colour
// lives in plane p, at byte y * 80 + x / 8, bit 7 - x % 8. Every primitive
// draws only inside the clip rectangle, and never outside the 65,536 bytes of
// a plane, whatever a caller has set the clip rectangle to.
#include "screen/video.h"

#include "screen/polls.h"

#include <cstring>

#include "platform/platform.h"

int16_t screen_width;
int16_t screen_height;
int16_t clip_x1;
int16_t clip_y1;
int16_t clip_x2;
int16_t clip_y2;

const uint8_t left_edge_mask[8] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
const uint8_t right_edge_mask[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

namespace {

const int ROW = VGA_ROW_BYTES;
const int LAST_ROW = 65535 / VGA_ROW_BYTES - 1;  // 818: the last whole row of a plane

// The clip rectangle cut to what the planes hold.
struct Clip {
    int x1, y1, x2, y2;
};

Clip current_clip(void) {
    Clip c{clip_x1, clip_y1, clip_x2, clip_y2};
    if (c.x1 < 0) c.x1 = 0;
    if (c.y1 < 0) c.y1 = 0;
    if (c.x2 > 639) c.x2 = 639;
    if (c.y2 > LAST_ROW) c.y2 = LAST_ROW;
    return c;
}

inline void write_masked(int offset, uint8_t mask, int colour) {
    for (int p = 0; p < 4; p++) {
        uint8_t& b = vga_planes[p][offset];
        b = (colour >> p & 1) ? (uint8_t)(b | mask) : (uint8_t)(b & ~mask);
    }
}

// A horizontal span already inside the planes and the clip rectangle.
void span(int x1, int x2, int y, int colour) {
    int base = y * ROW;
    int first = x1 / 8, last = x2 / 8;
    if (first == last) {
        for (int x = x1; x <= x2; x++) write_masked(base + first, (uint8_t)(0x80 >> (x & 7)), colour);
        return;
    }
    write_masked(base + first, left_edge_mask[x1 & 7], colour);
    for (int p = 0; p < 4; p++) {
        if (last - first > 1) memset(&vga_planes[p][base + first + 1], (colour >> p & 1) ? 0xFF : 0x00, last - first - 1);
    }
    write_masked(base + last, right_edge_mask[x2 & 7], colour);
}

inline int plane_byte(int p, long offset) {
    return offset >= 0 && offset < 65536 ? vga_planes[p][offset] : 0;
}

// The bytes between a copied row's edges. Rows of different source and
// destination never overlap, so they move sixteen bytes at a time (the last
// piece overlapping the one before); within one row the move may overlap.
inline void move_bytes(uint8_t* to, const uint8_t* from, int n, bool same_row) {
    if (same_row || n < 16) {
        memmove(to, from, (size_t)n);
        return;
    }
    uint8_t piece[16];
    for (int k = 0; k + 16 < n; k += 16) {
        memcpy(piece, from + k, 16);
        memcpy(to + k, piece, 16);
    }
    memcpy(piece, from + n - 16, 16);
    memcpy(to + n - 16, piece, 16);
}

}  // namespace

void put_pixel(int16_t x, int16_t y, int16_t colour) {
    Clip c = current_clip();
    if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) return;
    write_masked(y * ROW + x / 8, (uint8_t)(0x80 >> (x & 7)), colour);
}

int16_t read_pixel(int16_t x, int16_t y) {
    Clip c = current_clip();
    if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) return 255;
    int offset = y * ROW + x / 8;
    int bit = 7 - (x & 7);
    int value = 0;
    for (int p = 3; p >= 0; p--) value = value << 1 | (vga_planes[p][offset] >> bit & 1);
    return (int16_t)value;
}

void xor_pixel(int16_t x, int16_t y, int16_t colour) {
    int16_t old = read_pixel(x, y);
    if (old == 255) return;
    put_pixel(x, y, (int16_t)(colour ^ old));
}

void draw_hline(int16_t x1, int16_t x2, int16_t y, int16_t colour) {
    int a = x1, b = x2;
    if (a > b) {
        int t = a; a = b; b = t;
    }
    Clip c = current_clip();
    if (y < c.y1 || y > c.y2 || b < c.x1 || a > c.x2) return;
    if (a < c.x1) a = c.x1;
    if (b > c.x2) b = c.x2;
    span(a, b, y, colour);
}

void draw_vline(int16_t x, int16_t y1, int16_t y2, int16_t colour) {
    int a = y1, b = y2;
    if (a > b) {
        int t = a; a = b; b = t;
    }
    Clip c = current_clip();
    if (a < c.y1) a = c.y1;
    if (b > c.y2) b = c.y2;
    if (x < c.x1 || x > c.x2 || a > c.y2 || b < c.y1) return;
    uint8_t mask = (uint8_t)(0x80 >> (x & 7));
    for (int y = a; y <= b; y++) write_masked(y * ROW + x / 8, mask, colour);
}

void fill_box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    int ax = x1, bx = x2, ay = y1, by = y2;
    if (ax > bx) {
        int t = ax; ax = bx; bx = t;
    }
    if (ay > by) {
        int t = ay; ay = by; by = t;
    }
    Clip c = current_clip();
    if (ax > c.x2 || ay > c.y2 || bx < c.x1 || by < c.y1) return;
    if (ax < c.x1) ax = c.x1;
    if (ay < c.y1) ay = c.y1;
    if (bx > c.x2) bx = c.x2;
    if (by > c.y2) by = c.y2;
    for (int y = ay; y <= by; y++) span(ax, bx, y, colour);
}

void draw_frame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    draw_hline(x1, x2, y1, colour);
    draw_hline(x1, x2, y2, colour);
    draw_vline(x2, y1, y2, colour);
    draw_vline(x1, y1, y2, colour);
}

void draw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    if (x1 == x2) {
        draw_vline(x1, y1, y2, colour);
        return;
    }
    if (y1 == y2) {
        draw_hline(x1, x2, y1, colour);
        return;
    }
    int dx = x2 - x1, dy = y2 - y1;
    int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx == ady) {
        int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
        for (int x = x1, y = y1;; x += sx, y += sy) {
            put_pixel((int16_t)x, (int16_t)y, colour);
            if (y == y2) break;
        }
        return;
    }
    if (ady < adx) {
        int ax = x1, ay = y1, bx = x2, by = y2;
        if (ax > bx) {
            ax = x2; ay = y2; bx = x1; by = y1;
        }
        int step = ay < by ? 1 : -1;
        int run = bx - ax;
        int y = ay;
        put_pixel((int16_t)ax, (int16_t)y, colour);
        int error = 2 * ady - run;
        for (int x = ax + 1; x <= bx; x++) {
            if (error > 0) y += step;
            put_pixel((int16_t)x, (int16_t)y, colour);
            error += error > 0 ? 2 * (ady - run) : 2 * ady;
        }
    } else {
        int ax = x1, ay = y1, bx = x2, by = y2;
        if (ay > by) {
            ax = x2; ay = y2; bx = x1; by = y1;
        }
        int step = ax < bx ? 1 : -1;
        int run = by - ay;
        int x = ax;
        put_pixel((int16_t)x, (int16_t)ay, colour);
        int error = 2 * adx - run;
        for (int y = ay + 1; y <= by; y++) {
            if (error > 0) x += step;
            put_pixel((int16_t)x, (int16_t)y, colour);
            error += error > 0 ? 2 * (adx - run) : 2 * adx;
        }
    }
}

void draw_icon32(const uint8_t* image, int16_t x, int16_t y, int16_t rows) {
    if (x + 32 < clip_x1 || x > clip_x2 || y + rows < clip_y1 || y > clip_y2) return;
    for (int r = 0; r < rows; r++) {
        long offset = (long)(y + r) * ROW + x / 8;
        if (offset < 0 || offset + 4 > 65536) continue;  // outside the planes
        for (int p = 0; p < 4; p++) memcpy(&vga_planes[p][offset], image + r * 16 + p * 4, 4);
    }
}

namespace {

int16_t copy_rectangle(int sx, int sy, int dx, int dy, int width, int height, bool aligned) {
    Clip c{clip_x1, clip_y1, clip_x2, clip_y2};
    // Destination clipping.
    if (dx + width - 1 < c.x1 || dy + height - 1 < c.y1 || dx > c.x2 || dy > c.y2) return 1;
    if (dx < c.x1) {
        sx += c.x1 - dx; width -= c.x1 - dx; dx = c.x1;
    }
    if (dy < c.y1) {
        sy += c.y1 - dy; height -= c.y1 - dy; dy = c.y1;
    }
    if (dx + width - 1 > c.x2) width = c.x2 - dx + 1;
    if (dy + height - 1 > c.y2) height = c.y2 - dy + 1;
    // Source check.
    int limit = aligned ? clip_y2 : screen_height;
    if (sx + width - 1 < 0 || sy + height - 1 < 0 || sx >= screen_width || sy >= limit) return 2;
    if (sx < 0) {
        dx -= sx; width += sx; sx = 0;
    }
    if (sy < 0) {
        dy -= sy; height += sy; sy = 0;
    }
    if (sx + width > screen_width) width = screen_width - sx;
    if (sy + height > limit) height = limit - sy;
    if (sx == dx && sy == dy) return 3;
    // Never outside the planes, whatever the clip rectangle says.
    if (dx < 0) {
        sx -= dx; width += dx; dx = 0;
    }
    if (dy < 0) {
        sy -= dy; height += dy; dy = 0;
    }
    if (dx + width > 640) width = 640 - dx;
    if (dy + height - 1 > LAST_ROW) height = LAST_ROW - dy + 1;
    if (sy + height - 1 > LAST_ROW) height = LAST_ROW - sy + 1;
    if (width <= 0 || height <= 0) return 0;

    int dright = dx + width - 1;
    int first = dx / 8, last = dright / 8;
    int count = last - first + 1;
    uint8_t lmask = left_edge_mask[dx & 7], rmask = right_edge_mask[dright & 7];
    if (first == last) lmask = rmask = (uint8_t)(lmask & rmask);
    long s = (long)sy * ROW + sx / 8, d = (long)dy * ROW + dx / 8;
    bool top_down = d < s || (sx > dx && sy == dy);
    int shift_src = sx & 7, shift_dst = dx & 7;
    uint8_t staged[100 + 2];
    uint8_t out[100 + 2];
    long last_src = (long)(sy + height - 1) * ROW + sx / 8 + count;
    if (aligned && last_src <= 65536) {
        // Whole bytes move as they are, a plane at a time: the edge bytes
        // through their masks, the ones between in one go. The edges are
        // read first, as the move may overwrite them when source and
        // destination share the row.
        long first_row = top_down ? 0 : height - 1;
        long step = top_down ? ROW : -ROW;
        bool same_row = sy == dy;
        for (int p = 3; p >= 0; p--) {
            const uint8_t* from = &vga_planes[p][(sy + first_row) * ROW + sx / 8];
            uint8_t* row = &vga_planes[p][(dy + first_row) * ROW + first];
            for (int i = 0; i < height; i++, from += step, row += step) {
                uint8_t left = from[0], right = from[count - 1];
                if (count > 2) move_bytes(row + 1, from + 1, count - 2, same_row);
                row[0] = (uint8_t)((row[0] & ~lmask) | (left & lmask));
                if (count > 1) row[count - 1] = (uint8_t)((row[count - 1] & ~rmask) | (right & rmask));
            }
        }
        return 0;
    }
    for (int i = 0; i < height; i++) {
        int r = top_down ? i : height - 1 - i;
        long src = (long)(sy + r) * ROW + sx / 8;
        long dst = (long)(dy + r) * ROW + first;
        for (int p = 3; p >= 0; p--) {
            if (aligned) {
                for (int k = 0; k < count; k++) out[k] = (uint8_t)plane_byte(p, src + k);
            } else {
                // Stage the row with the pixel at sx as the top bit of byte 0,
                // then shift it right into the destination's bit position.
                int nbytes = width / 8 + 1;
                for (int k = 0; k <= nbytes; k++) {
                    int a = plane_byte(p, src + k), b = plane_byte(p, src + k + 1);
                    staged[k] = (uint8_t)(a << shift_src | b >> (8 - shift_src));
                }
                for (int k = 0; k < count; k++) {
                    int prev = k > 0 ? staged[k - 1] : 0;
                    // The analyser loses that count is at most width / 8 + 2,
                    // the bytes staged above.
                    // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult)
                    out[k] = (uint8_t)(staged[k] >> shift_dst | prev << (8 - shift_dst));
                }
            }
            uint8_t* row = &vga_planes[p][dst];
            for (int k = 0; k < count; k++) {
                uint8_t mask = k == 0 ? lmask : k == count - 1 ? rmask : 0xFF;
                row[k] = (uint8_t)((row[k] & ~mask) | (out[k] & mask));
            }
        }
    }
    return 0;
}

}  // namespace

int16_t copy_block(int16_t sx, int16_t sy, int16_t dx, int16_t dy, int16_t width, int16_t height) {
    return copy_rectangle(sx, sy, dx, dy, width, height, false);
}

int16_t copy_block_aligned(int16_t sx, int16_t sy, int16_t dx, int16_t dy, int16_t width, int16_t height) {
    return copy_rectangle(sx, sy, dx, dy, width, height, true);
}

int16_t set_video_mode(int16_t mode) {
    uint16_t m = (uint16_t)mode;
    if (m >= 0x100) return 1;  // VESA modes are not offered here
    if (m == 0x12) {
        if (open_display() != 0) return 1;
        screen_width = 640;
        screen_height = 480;
        clip_x1 = 0;
        clip_y1 = 0;
        clip_x2 = 639;
        clip_y2 = 479;
    } else if (m == 0x03) {
        close_display();
    }
    return 0;
}

void set_text_mode(void) {
    close_display();
}

void wait_vertical_retrace(void) {
    wait_paced_retrace();
}

void set_palette_entry(int16_t index, int16_t red, int16_t green, int16_t blue) {
    set_dac_color(index, red, green, blue);
}

void set_palette16(const uint8_t* table) {
    for (int i = 0; i < 16; i++) set_palette_entry((int16_t)i, table[3 * i], table[3 * i + 1], table[3 * i + 2]);
}
