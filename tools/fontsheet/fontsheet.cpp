// fontsheet: draws a built TRAZO.FNT into a PNG picture to look at.
//
//     fontsheet TRAZO.FNT OUTPUT.png [SCALE [CURSOR.CUR]]
//
// The picture shows every glyph 32 to 255 on a grid, sample lines in the
// three languages in black on the face grey and in white on the title-bar
// blue, and the symbol glyphs where the screens use them: the close box,
// scroll and step buttons, a check mark and a value box with the text
// cursor. SCALE (1 to 8, default 3) enlarges every pixel. With a pointer
// shape such as I-BEAM.CUR it also draws that pointer, hot spot (3, 7), over
// the value box and over the grey face.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "screen/font_signature.h"

namespace {

enum { SHEET_W = 640, SHEET_H = 420, PIXEL_OFFSET = 989, TABLE_OFFSET = 88 };

const uint8_t palette[16 * 3] = {
    0, 0, 0,       32, 48, 140,   28, 100, 44,   36, 120, 128,
    140, 32, 28,   104, 48, 136,  136, 88, 36,   180, 180, 180,
    92, 92, 92,    88, 140, 228,  96, 208, 96,   108, 224, 232,
    240, 60, 60,   224, 112, 216, 240, 216, 72,  252, 252, 252,
};

uint8_t sheet[SHEET_H][SHEET_W];
std::vector<uint8_t> font;

void put(int x, int y, int colour)
{
    if (x >= 0 && x < SHEET_W && y >= 0 && y < SHEET_H)
        sheet[y][x] = (uint8_t)colour;
}

void fill(int x1, int y1, int x2, int y2, int colour)
{
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            put(x, y, colour);
}

void frame(int x1, int y1, int x2, int y2, int colour)
{
    for (int x = x1; x <= x2; x++) {
        put(x, y1, colour);
        put(x, y2, colour);
    }
    for (int y = y1; y <= y2; y++) {
        put(x1, y, colour);
        put(x2, y, colour);
    }
}

int glyph_width(uint8_t code)
{
    if (code < 32)
        return 0;
    return font[TABLE_OFFSET + (code - 32) * 4] + 1;
}

void draw_glyph(uint8_t code, int x, int y, int colour)
{
    const uint8_t* entry = &font[TABLE_OFFSET + (code - 32) * 4];
    int w = entry[0] + 1, h = entry[1] + 1;
    size_t at = PIXEL_OFFSET + entry[2] * 256u + entry[3];
    for (int row = 0; row < h; row++)
        for (int col = 0; col < w; col++)
            if (at + row * w + col < font.size() && font[at + row * w + col] == 15)
                put(x + col, y + row, colour);
}

int text_width(const char* text)
{
    int width = 0;
    for (const uint8_t* p = (const uint8_t*)text; *p; p++)
        width += glyph_width(*p);
    return width;
}

void draw_text(const char* text, int x, int y, int colour)
{
    for (const uint8_t* p = (const uint8_t*)text; *p; p++) {
        if (*p >= 32) {
            draw_glyph(*p, x, y, colour);
            x += glyph_width(*p);
        }
    }
}

void draw_utf8(const char* utf8, int x, int y, int colour)
{
    char text[256];
    utf8_to_cp437(utf8, text, sizeof text, '?');
    draw_text(text, x, y, colour);
}

// A bevelled label as the screens draw it, with its text centred.
void draw_label(const char* text, int x1, int y1, int x2, int y2)
{
    frame(x1, y1, x2, y2, 0);
    fill(x1 + 2, y1 + 2, x2 - 2, y2 - 2, 7);
    for (int y = y1 + 1; y <= y2 - 1; y++) {
        put(x1 + 1, y, 15);
        put(x2 - 1, y, 8);
    }
    for (int x = x1 + 1; x <= x2 - 1; x++) {
        put(x, y1 + 1, 15);
        put(x, y2 - 1, 8);
    }
    put(x2 - 1, y1 + 1, 7);
    put(x1 + 1, y2 - 1, 7);
    draw_text(text, (x1 + x2) / 2 - text_width(text) / 2, (y1 + y2) / 2 - 7, 0);
}

void draw_symbol_label(uint8_t code, int x1, int y1, int x2, int y2)
{
    char text[2] = {(char)code, 0};
    draw_label(text, x1, y1, x2, y2);
}

void draw_sheet(void)
{
    std::memset(sheet, 7, sizeof sheet);

    // every glyph on a grid of 16 columns
    for (int code = 32; code <= 255; code++) {
        int col = (code - 32) % 16, row = (code - 32) / 16;
        int x = 8 + col * 20, y = 8 + row * 18;
        fill(x, y, x + 17, y + 16, 15);
        draw_glyph((uint8_t)code, x + 2, y + 1, 0);
    }

    // the same glyphs with their pen advance shown
    for (int code = 32; code <= 255; code++) {
        int col = (code - 32) % 16, row = (code - 32) / 16;
        int x = 336 + col * 18, y = 8 + row * 18;
        int w = glyph_width((uint8_t)code);
        fill(x, y, x + w - 1, y + 14, 9);
        draw_glyph((uint8_t)code, x, y, 0);
    }

    const char* samples[] = {
        "\xc2\xbf" "Desea salir? S\xc3\xad No",
        "\xc3\x9c" "ber Gr\xc3\xb6\xc3\x9f" "e \xc3\x96lf\xc3\xb6rderung",
        "Soldiers Bases Stores Funds Quit",
        "\xc2\xa1" "A\xc3\xb1o! Pe\xc3\xb1" "a Configuraci\xc3\xb3n Ib\xc3\xa1\xc3\xb1" "ez "
        "Mu\xc3\xb1oz Ag\xc3\xbc" "ero Ra\xc3\xbal",
        "\xc3\x84nderungen speichern? Schlie\xc3\x9f" "en M\xc3\xbcller K\xc3\xa4" "fer",
        "Wie viele Soldaten? 0123456789 +-*/=%() [] {} <> @#&$",
    };
    int y = 264;
    fill(0, y - 4, SHEET_W / 2 - 1, y + 6 * 16, 7);
    fill(SHEET_W / 2, y - 4, SHEET_W - 1, y + 6 * 16, 1);
    for (const char* s : samples) {
        draw_utf8(s, 8, y, 0);
        draw_utf8(s, SHEET_W / 2 + 8, y, 15);
        y += 15;
    }

    // symbols where the screens use them
    y = 372;
    fill(0, y - 4, SHEET_W - 1, SHEET_H - 1, 7);
    fill(4, y - 3, 40, y + 19, 1);
    draw_symbol_label(0xBA, 6, y - 1, 22, y + 15);           // close box, 17 x 17
    draw_symbol_label(248, 60, y - 2, 80, y + 18);           // scroll up, 21 x 21
    draw_symbol_label(249, 90, y - 2, 110, y + 18);          // scroll down
    draw_symbol_label(252, 130, y - 2, 150, y + 18);         // previous
    draw_symbol_label(253, 160, y - 2, 180, y + 18);         // next
    draw_symbol_label(249, 180, y - 2, 200, y + 18);         // list
    char mark[2] = {(char)0xBB, 0};
    draw_text(mark, 220, y, 0);                              // option mark
    draw_utf8("Terminar construcciones", 240, y, 0);

    // a value box with the text cursor right after the text
    int bx1 = 420, by1 = y - 3, bx2 = 620, by2 = y + 15;
    frame(bx1, by1, bx2, by2, 0);
    fill(bx1 + 1, by1 + 1, bx2 - 1, by2 - 1, 15);
    char name[64];
    utf8_to_cp437("Jos\xc3\xa9 Pe\xc3\xb1" "a", name, sizeof name, '?');
    draw_text(name, bx1 + 7, by1 + 3, 0);
    char bar[2] = {(char)221, 0};
    draw_text(bar, bx1 + 7 + text_width(name), by1 + 3, 0);
}

// Draws a 64-byte pointer shape with its hot spot (3, 7) at (x, y) as the
// mouse driver does: (screen AND a) XOR x per pixel.
void draw_pointer(const uint8_t shape[64], int x, int y)
{
    for (int row = 0; row < 16; row++) {
        unsigned and_bits = shape[2 * row] | shape[2 * row + 1] << 8;
        unsigned xor_bits = shape[32 + 2 * row] | shape[32 + 2 * row + 1] << 8;
        for (int col = 0; col < 16; col++) {
            int sx = x - 3 + col, sy = y - 7 + row;
            if (sx < 0 || sx >= SHEET_W || sy < 0 || sy >= SHEET_H)
                continue;
            unsigned bit = 0x8000u >> col;
            int a = (and_bits & bit) ? 15 : 0, o = (xor_bits & bit) ? 15 : 0;
            sheet[sy][sx] = (uint8_t)((sheet[sy][sx] & a) ^ o);
        }
    }
}

int load_pointer(const char* path, uint8_t shape[64])
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return 1;
    size_t got = std::fread(shape, 1, 64, file);
    std::fclose(file);
    return got == 64 ? 0 : 1;
}

int load_font(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return 1;
    uint8_t chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        font.insert(font.end(), chunk, chunk + got);
    std::fclose(file);
    if (font.size() < PIXEL_OFFSET || std::memcmp(font.data(), font_signature, sizeof font_signature) != 0)
        return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: fontsheet TRAZO.FNT OUTPUT.png [SCALE [CURSOR.CUR]]\n");
        return 2;
    }
    int scale = argc >= 4 ? std::atoi(argv[3]) : 3;
    if (scale < 1 || scale > 8) {
        std::fprintf(stderr, "fontsheet: SCALE must be 1 to 8\n");
        return 2;
    }
    if (load_font(argv[1])) {
        std::fprintf(stderr, "fontsheet: %s is not a TRAZO.FNT font\n", argv[1]);
        return 1;
    }
    draw_sheet();
    if (argc == 5) {
        uint8_t shape[64];
        if (load_pointer(argv[4], shape)) {
            std::fprintf(stderr, "fontsheet: cannot read the 64-byte pointer shape %s\n", argv[4]);
            return 1;
        }
        draw_pointer(shape, 560, 378);
        draw_pointer(shape, 630, 378);
        draw_pointer(shape, 400, 400);
    }
    std::vector<uint8_t> big((size_t)SHEET_W * scale * SHEET_H * scale);
    for (int y = 0; y < SHEET_H * scale; y++)
        for (int x = 0; x < SHEET_W * scale; x++)
            big[(size_t)y * SHEET_W * scale + x] = sheet[y / scale][x / scale];
    if (write_png_indexed(argv[2], SHEET_W * scale, SHEET_H * scale, big.data(), palette, 16)) {
        std::fprintf(stderr, "fontsheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
