// The bitmap font TRAZO.FNT and text output.
//
// The font file begins with its signature; a table of 4-byte entries for the
// codes 32 to 255 gives each glyph's width and height (each minus 1) and the
// offset of its pixels, one byte per pixel, 15 for ink. A font is taken only
// when its signature matches and every glyph's pixels lie inside the file,
// so drawing never reads outside the font buffer.
#include "screen/font.h"

#include <cstring>

#include "resources/archive.h"
#include "screen/font_signature.h"
#include "screen/mouse.h"
#include "screen/video.h"

int16_t text_align = 1;
int16_t tab_step = 32;
int16_t line_step = 15;

uint8_t* font_buffer;
uint32_t font_buffer_size;

namespace {

enum { SIGNATURE_SIZE = 73, GLYPH_TABLE = 88, GLYPH_PIXELS = 989, FIRST_CODE = 32, GLYPH_COUNT = 224 };

bool font_ready;  // the buffer holds a font that passed every check

struct Glyph {
    int width;
    int height;
    const uint8_t* pixels;
};

Glyph glyph_of(uint8_t code) {
    const uint8_t* entry = font_buffer + GLYPH_TABLE + (code - FIRST_CODE) * 4;
    return Glyph{entry[0] + 1, entry[1] + 1, font_buffer + GLYPH_PIXELS + (entry[2] << 8 | entry[3])};
}

bool glyphs_inside(uint32_t size) {
    for (int i = 0; i < GLYPH_COUNT; i++) {
        const uint8_t* entry = font_buffer + GLYPH_TABLE + i * 4;
        uint32_t end = GLYPH_PIXELS + (uint32_t)(entry[2] << 8 | entry[3]) + (uint32_t)(entry[0] + 1) * (entry[1] + 1);
        if (end > size) return false;
    }
    return true;
}

int aligned_x(const char* text, int x) {
    switch (text_align) {
    case 2: return x - text_width(text) / 2;
    case 3: return x - text_width(text);
    default: return x;
    }
}

enum DrawMode { DRAW_NORMAL, DRAW_BARE, DRAW_XOR };

// Draws the ink of one glyph at (x, y); a glyph wholly outside the clip
// rectangle costs only this test.
void draw_glyph(uint8_t code, int x, int y, int16_t colour, DrawMode mode) {
    Glyph g = glyph_of(code);
    if (x + g.width - 1 < clip_x1 || x > clip_x2 || y + g.height - 1 < clip_y1 || y > clip_y2) return;
    for (int row = 0; row < g.height; row++) {
        const uint8_t* p = g.pixels + row * g.width;
        for (int col = 0; col < g.width; col++) {
            if (p[col] != 15) continue;
            if (mode == DRAW_XOR) xor_pixel((int16_t)(x + col), (int16_t)(y + row), colour);
            else put_pixel((int16_t)(x + col), (int16_t)(y + row), colour);
        }
    }
}

void draw_string(const char* text, int16_t x, int16_t y, int16_t colour, DrawMode mode) {
    if (!font_ready) return;
    int pen_x = mode == DRAW_XOR ? x : aligned_x(text, x);
    int pen_y = y;
    for (const char* p = text; *p; p++) {
        uint8_t c = (uint8_t)*p;
        if (c == 13) {
            pen_y += line_step;
            pen_x = mode == DRAW_NORMAL ? aligned_x(p, x) : x;
        } else if (c == 9) {
            pen_x += tab_step;
        } else if (c >= FIRST_CODE) {
            draw_glyph(c, pen_x, pen_y, colour, mode);
            pen_x += glyph_of(c).width;
        }
    }
}

}  // namespace

int16_t load_font(const char* name) {
    font_ready = false;
    int16_t entry;
    if (archive_find(name, &entry) != 0) return -1;
    uint32_t size = archive_size(entry);
    bool whole = font_buffer && size >= GLYPH_PIXELS && size <= font_buffer_size &&
                 archive_read_block(font_buffer, size, entry) == 1;
    archive_close_entry(entry);
    if (!whole || memcmp(font_buffer, font_signature, SIGNATURE_SIZE) != 0 || !glyphs_inside(size)) return -1;
    font_ready = true;
    return 0;
}

int16_t text_width(const char* text) {
    if (!font_ready) return 0;
    int sum = 0, widest = 0;
    for (const uint8_t* p = (const uint8_t*)text; *p; p++) {
        if (*p == 10) sum = 0;
        else if (*p >= FIRST_CODE) sum += glyph_of(*p).width;
        if (sum > widest) widest = sum;
    }
    return (int16_t)(widest > 32767 ? 32767 : widest);
}

void draw_text(const char* text, int16_t x, int16_t y, int16_t colour) {
    hide_pointer();
    draw_string(text, x, y, colour, DRAW_NORMAL);
    show_pointer();
}

void draw_text_right(const char* text, int16_t right, int16_t y, int16_t colour) {
    int16_t saved = text_align;
    text_align = 3;
    draw_text(text, right, y, colour);
    text_align = saved;
}

void draw_text_bare(const char* text, int16_t x, int16_t y, int16_t colour) {
    draw_string(text, x, y, colour, DRAW_BARE);
}

void xor_text(const char* text, int16_t x, int16_t y, int16_t colour) {
    hide_pointer();
    draw_string(text, x, y, colour, DRAW_XOR);
    show_pointer();
}
