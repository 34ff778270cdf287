// artsheet: a contact sheet (PNG) of the item catalogue STORES.DAT and the
// base table BASE.DAT as built: every record's pictures with its number and
// timing, and the pictures put together as the screens show them (the armour
// choice strip, the flags on their buttons, the game selection mosaic and a
// base grid).
//
//   artsheet [--stores FILE] [--bases FILE] [--records A-B] [--scale N] -o OUT.png
//
// The member files are read on their own terms here (not with the program's
// loaders), so the sheet also shows what a damaged member really holds.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The 16 colours of the title picture (8-bit values).
const uint8_t palette_rgb[16][3] = {
    {0, 0, 0},       {32, 48, 140},   {28, 100, 44},   {36, 120, 128}, {140, 32, 28},   {104, 48, 136},
    {136, 88, 36},   {180, 180, 180}, {92, 92, 92},    {88, 140, 228}, {96, 208, 96},   {108, 224, 232},
    {240, 60, 60},   {224, 112, 216}, {240, 216, 72},  {252, 252, 252}};

enum { SHEET_BG = 16, SHEET_TEXT = 17, SHEET_LINE = 18 };
const uint8_t extra_rgb[3][3] = {{44, 44, 52}, {230, 230, 160}, {90, 90, 110}};

enum { MAX_W = 1400, MAX_H = 6000 };
uint8_t canvas[MAX_H][MAX_W];
int canvas_h = 0;
int canvas_w = 1240;

struct Member {
    int pictures;
    int records;
    int frame_count[100];
    int delay[100];
    int loop_start[100];
    int loop_end[100];
    int frames[100][64];
    const uint8_t* area;
    int rows;
    int ok;
};

Member stores;
Member bases;
uint8_t stores_bytes[200000];
uint8_t bases_bytes[200000];

// 3 x 5 glyphs, one row per 3 bits.
struct Glyph {
    char c;
    uint8_t rows[5];
};
const Glyph glyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'-', {0, 0, 7, 0, 0}}, {'R', {6, 5, 6, 5, 5}},
    {'K', {5, 5, 6, 5, 5}}, {'D', {6, 5, 5, 5, 6}}, {'L', {4, 4, 4, 4, 7}}, {'N', {6, 5, 5, 5, 5}},
    {'S', {7, 4, 7, 1, 7}}, {'T', {7, 2, 2, 2, 2}}, {'O', {7, 5, 5, 5, 7}}, {'E', {7, 4, 6, 4, 7}},
    {'A', {7, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'F', {7, 4, 6, 4, 4}}, {'G', {7, 4, 5, 5, 7}},
    {'I', {7, 2, 2, 2, 7}}, {'M', {5, 7, 7, 5, 5}}, {'P', {7, 5, 7, 4, 4}}, {'C', {7, 4, 4, 4, 7}},
    {'H', {5, 5, 7, 5, 5}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'Q', {7, 5, 5, 7, 1}}, {'V', {5, 5, 5, 5, 2}}, {'J', {1, 1, 1, 5, 7}},
    {'Z', {7, 1, 2, 4, 7}}, {'/', {1, 1, 2, 4, 4}}, {':', {0, 2, 0, 2, 0}}, {'x', {0, 5, 2, 5, 0}},
};

void put(int x, int y, uint8_t c)
{
    if (x >= 0 && x < canvas_w && y >= 0 && y < MAX_H) {
        canvas[y][x] = c;
        if (y + 1 > canvas_h)
            canvas_h = y + 1;
    }
}

void fill(int x1, int y1, int x2, int y2, uint8_t c)
{
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            put(x, y, c);
}

// Text in the 3 x 5 glyphs, each pixel 2 x 2; returns the end x.
int text(int x, int y, const char* s, uint8_t colour)
{
    for (; *s; s++) {
        for (const Glyph& g : glyphs)
            if (g.c == *s)
                for (int r = 0; r < 5; r++)
                    for (int b = 0; b < 3; b++)
                        if (g.rows[r] & (4 >> b))
                            fill(x + 2 * b, y + 2 * r, x + 2 * b + 1, y + 2 * r + 1, colour);
        x += 8;
    }
    return x;
}

// One icon-format picture (32 wide, rows high, draw rows of it) at (x, y).
void icon(const uint8_t* image, int rows_drawn, int x, int y, int scale)
{
    for (int r = 0; r < rows_drawn; r++)
        for (int px = 0; px < 32; px++) {
            int c = 0;
            for (int p = 0; p < 4; p++)
                if (image[r * 16 + p * 4 + px / 8] & (0x80 >> (px % 8)))
                    c |= 1 << p;
            fill(x + px * scale, y + r * scale, x + px * scale + scale - 1, y + r * scale + scale - 1, (uint8_t)c);
        }
}

long read_all(const char* path, uint8_t* buffer, long size)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return -1;
    long n = (long)fread(buffer, 1, (size_t)size, f);
    fclose(f);
    return n;
}

int parse_member(Member* m, const uint8_t* b, long length, int records, int wide, int rows)
{
    memset(m, 0, sizeof *m);
    m->rows = rows;
    long at = 0;
    if (length < 1)
        return 1;
    m->pictures = b[at++];
    m->records = records;
    for (int i = 0; i < records; i++) {
        int head = wide ? 5 : 3;
        if (at + head > length || b[at] != i)
            return 1;
        m->frame_count[i] = b[at + 1];
        m->delay[i] = b[at + 2];
        if (wide) {
            m->loop_start[i] = b[at + 3];
            m->loop_end[i] = b[at + 4];
        }
        at += head;
        if (m->frame_count[i] > 64)
            return 1;
        for (int f = 0; f < m->frame_count[i]; f++) {
            if (at + (wide ? 2 : 1) > length)
                return 1;
            m->frames[i][f] = wide ? b[at] | b[at + 1] << 8 : b[at];
            at += wide ? 2 : 1;
        }
    }
    if (at + (long)m->pictures * rows * 16 != length)
        return 1;
    m->area = b + at;
    m->ok = 1;
    return 0;
}

const uint8_t* picture(const Member* m, int number)
{
    static uint8_t missing[32 * 16];
    if (number < 0 || number >= m->pictures) {
        memset(missing, 0xFF, sizeof missing);  // white: a picture number past the end
        return missing;
    }
    return m->area + (long)number * m->rows * 16;
}

// One record: its number, timing and every distinct picture of its frame list.
int draw_record(const Member* m, int i, const char* letter, int x, int y, int scale, int per_line)
{
    char label[64];
    if (m->records == 100)
        snprintf(label, sizeof label, "%s%d D%d L%d-%d N%d", letter, i, m->delay[i], m->loop_start[i],
                 m->loop_end[i], m->frame_count[i]);
    else
        snprintf(label, sizeof label, "%s%d D%d N%d", letter, i, m->delay[i], m->frame_count[i]);
    text(x, y, label, SHEET_TEXT);
    int seen[64];
    int count = 0;
    for (int f = 0; f < m->frame_count[i]; f++) {
        int dup = 0;
        for (int k = 0; k < count; k++)
            dup |= seen[k] == m->frames[i][f];
        if (!dup)
            seen[count++] = m->frames[i][f];
    }
    int cell_w = 32 * scale + 4;
    int cell_h = m->rows * scale + 4;
    for (int k = 0; k < count; k++) {
        int cx = x + (k % per_line) * cell_w;
        int cy = y + 14 + (k / per_line) * cell_h;
        icon(picture(m, seen[k]), m->rows, cx, cy, scale);
    }
    int lines = count ? (count + per_line - 1) / per_line : 1;
    return 14 + lines * cell_h + 6;
}

int write_png(const char* path)
{
    FILE* f = fopen(path, "wb");
    if (!f)
        return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)canvas_w, (png_uint_32)canvas_h, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[19];
    for (int i = 0; i < 19; i++) {
        const uint8_t* rgb = i < 16 ? palette_rgb[i] : extra_rgb[i - 16];
        colours[i].red = rgb[0];
        colours[i].green = rgb[1];
        colours[i].blue = rgb[2];
    }
    png_set_PLTE(png, info, colours, 19);
    png_write_info(png, info);
    for (int y = 0; y < canvas_h; y++)
        png_write_row(png, canvas[y]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(f) != 0;
}

// Pictures as the screens put them together.
int draw_screens(int y, int scale)
{
    text(8, y, "SCREENS", SHEET_TEXT);
    y += 16;
    int x0 = 8;
    if (stores.ok && stores.frame_count[43] >= 3) {
        // Armour choice strip: pictures at 408, 440, 472 and the line at 407;
        // box 1 shown pressed (pixels one right and down, dark edges).
        static uint8_t strip[24][100];
        for (int k = 0; k < 3; k++) {
            const uint8_t* image = picture(&stores, stores.frames[43][k]);
            for (int r = 0; r < 24; r++)
                for (int px = 0; px < 32; px++) {
                    int c = 0;
                    for (int p = 0; p < 4; p++)
                        if (image[r * 16 + p * 4 + px / 8] & (0x80 >> (px % 8)))
                            c |= 1 << p;
                    strip[r][1 + 32 * k + px] = (uint8_t)c;
                }
        }
        for (int r = 0; r <= 20; r++)
            strip[r][0] = 0;
        static uint8_t pressed[24][100];
        memcpy(pressed, strip, sizeof strip);
        // press_picture on box 1's inner rectangle (428,318)-(446,336): strip x 21..39, rows 1..19.
        int x1 = 21, y1 = 1, x2 = 39, y2 = 19;
        for (int c = x1; c <= x2; c++)
            pressed[y2][c] = 7;
        for (int r = y1; r <= y2; r++)
            pressed[r][x2] = 7;
        for (int r = y2 - 1; r >= y1 + 1; r--)
            for (int c = x2 - 1; c >= x1 + 1; c--)
                pressed[r + 1][c + 1] = pressed[r][c];
        for (int r = y1; r <= y2; r++)
            pressed[r][x1] = 8;
        for (int c = x1; c <= x2; c++)
            pressed[y1][c] = 8;
        for (int r = 0; r < 24; r++)
            for (int c = 0; c < 97; c++)
                fill(x0 + c * scale * 2, y + r * scale * 2, x0 + c * scale * 2 + 2 * scale - 1,
                     y + r * scale * 2 + 2 * scale - 1, pressed[r][c]);
        text(x0, y + 24 * scale * 2 + 4, "R43 STRIP BOX 1 PRESSED", SHEET_TEXT);
        x0 += 97 * scale * 2 + 24;
    }
    if (stores.ok && stores.frame_count[44] >= 3) {
        for (int k = 0; k < 3; k++) {
            int by = y + k * 30 * scale;
            fill(x0, by, x0 + 120 * scale, by + 28 * scale, 7);
            icon(picture(&stores, stores.frames[44][k]), 20, x0 + 50 * scale, by + 6 * scale, scale);
        }
        text(x0, y + 90 * scale + 4, "R44 FLAGS 20 ROWS", SHEET_TEXT);
        x0 += 120 * scale + 24;
    }
    if (stores.ok && stores.frame_count[45] >= 20) {
        fill(x0, y, x0 + 131 * scale + scale - 1, y + 123 * scale + scale - 1, 7);
        for (int k = 0; k < 20; k++)
            icon(picture(&stores, stores.frames[45][k]), 24, x0 + (2 + 32 * (k % 4)) * scale,
                 y + (2 + 24 * (k / 4)) * scale, scale);
        text(x0, y + 124 * scale + 4, "R45 MOSAIC", SHEET_TEXT);
        x0 += 132 * scale + 24;
    }
    int height = 124 * scale + 20;
    if (bases.ok) {
        // A sample base: every kind once, the hangar in the middle, ground around.
        static const int layout[36] = {255, 0,  1,  2,  3,  255, 4,  5,  16, 17, 6,  7,
                                       8,   9,  18, 19, 10, 11,  12, 13, 14, 15, 255, 1,
                                       255, 2,  3,  7,  255, 255, 255, 255, 255, 0, 4, 255};
        int by = y + height;
        text(8, by, "BASE GRID", SHEET_TEXT);
        by += 14;
        fill(8, by, 8 + 194 * scale - 1, by + 194 * scale - 1, 0);
        for (int c = 0; c < 36; c++) {
            int kind = layout[c] == 255 ? 20 : layout[c];
            icon(picture(&bases, bases.frames[kind][0]), 32, 8 + (1 + 32 * (c % 6)) * scale,
                 by + (1 + 32 * (c / 6)) * scale, scale);
        }
        height += 14 + 194 * scale + 10;
    }
    return y + height;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* stores_path = nullptr;
    const char* bases_path = nullptr;
    const char* out = nullptr;
    int from = 0, to = 99, scale = 2;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--stores") == 0 && i + 1 < argc)
            stores_path = argv[++i];
        else if (strcmp(argv[i], "--bases") == 0 && i + 1 < argc)
            bases_path = argv[++i];
        else if (strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (strcmp(argv[i], "--records") == 0 && i + 1 < argc) {
            if (sscanf(argv[++i], "%d-%d", &from, &to) != 2) {
                fprintf(stderr, "artsheet: --records takes A-B\n");
                return 1;
            }
        } else if (strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            scale = atoi(argv[++i]);
            if (scale < 1 || scale > 4) {
                fprintf(stderr, "artsheet: --scale takes 1 to 4\n");
                return 1;
            }
        } else {
            fprintf(stderr, "usage: artsheet [--stores FILE] [--bases FILE] [--records A-B] [--scale N] -o OUT.png\n");
            return 1;
        }
    }
    if (!out || (!stores_path && !bases_path)) {
        fprintf(stderr, "usage: artsheet [--stores FILE] [--bases FILE] [--records A-B] [--scale N] -o OUT.png\n");
        return 1;
    }
    if (stores_path) {
        long n = read_all(stores_path, stores_bytes, sizeof stores_bytes);
        if (n < 0 || parse_member(&stores, stores_bytes, n, 100, 1, 24)) {
            fprintf(stderr, "artsheet: %s is not a readable item catalogue\n", stores_path);
            return 1;
        }
    }
    if (bases_path) {
        long n = read_all(bases_path, bases_bytes, sizeof bases_bytes);
        if (n < 0 || parse_member(&bases, bases_bytes, n, 21, 0, 32)) {
            fprintf(stderr, "artsheet: %s is not a readable base table\n", bases_path);
            return 1;
        }
    }
    memset(canvas, SHEET_BG, sizeof canvas);
    int per_line = 8;
    int col_w = per_line * (32 * scale + 4) + 16;
    int columns = canvas_w / col_w;
    if (columns < 1)
        columns = 1;
    int y = 8;
    if (stores.ok) {
        char head[64];
        snprintf(head, sizeof head, "STORES %d PICTURES", stores.pictures);
        text(8, y, head, SHEET_TEXT);
        y += 18;
        int col = 0, row_h = 0;
        for (int i = from; i <= to && i < 100; i++) {
            if (stores.frame_count[i] == 0 || i == 45)
                continue;
            int h = draw_record(&stores, i, "R", 8 + col * col_w, y, scale, per_line);
            if (h > row_h)
                row_h = h;
            if (++col == columns) {
                col = 0;
                y += row_h;
                row_h = 0;
            }
        }
        y += row_h + 8;
    }
    if (bases.ok) {
        char head[64];
        snprintf(head, sizeof head, "BASES %d PICTURES", bases.pictures);
        text(8, y, head, SHEET_TEXT);
        y += 18;
        int col = 0, row_h = 0;
        for (int i = 0; i < 21; i++) {
            int h = draw_record(&bases, i, "K", 8 + col * col_w, y, scale, per_line);
            if (h > row_h)
                row_h = h;
            if (++col == columns) {
                col = 0;
                y += row_h;
                row_h = 0;
            }
        }
        y += row_h + 8;
    }
    draw_screens(y, scale);
    canvas_h += 8;
    if (canvas_h > MAX_H)
        canvas_h = MAX_H;
    if (write_png(out)) {
        fprintf(stderr, "artsheet: %s cannot be written\n", out);
        return 1;
    }
    return 0;
}
