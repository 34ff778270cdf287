// The contact sheet: every glyph of TRAZO.FNT, the text cursor, the title
// picture, and every picture of STORES.DAT and BASE.DAT with the records
// and kinds that show them, in the palette of the title picture. The
// members are read with the program's own loaders, so a member that they
// refuse is reported here as well.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korpack.h"
#include "platform/platform.h"
#include "resources/archive.h"
#include "resources/base_table.h"
#include "resources/items.h"
#include "screen/font.h"
#include "screen/picture.h"

namespace {

// The values from BACKGROUND on are palette indexes that follow the picture's own 0 to 15, so
// COLOURS is also the palette size given to the PNG writer. SHEET_MAX_HEIGHT is the height of the
// canvas in memory; the written image is cut to the part in use.
enum {
    SHEET_WIDTH = 1360,
    SHEET_MAX_HEIGHT = 8000,
    MARGIN = 16,
    // Colours beyond the picture's 16.
    BACKGROUND = 16, LABEL = 17, LINE = 18, MARK = 19, INVERTED = 20, PANEL = 21, COLOURS = 22
};

// A default VGA palette for an archive without its title picture.
const uint8_t vga_default[16][3] = {
    {0, 0, 0},     {0, 0, 170},   {0, 170, 0},   {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85}, {85, 85, 255}, {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
// In the order of the enum from BACKGROUND to PANEL, because draw_sheet copies the table as it
// stands behind the first 16 colours. A new colour needs its place in both.
const uint8_t extra_colours[COLOURS - 16][3] = {
    {40, 40, 48}, {236, 236, 200}, {96, 96, 116}, {255, 200, 40}, {255, 0, 200}, {64, 64, 78}};

// Indexed by kind number, the same index that draw_bases uses for base_kinds.
const char* const kind_names[BASE_KINDS] = {
    "access lift", "living quarters", "laboratory", "workshop", "small radar", "large radar",
    "missile defence", "general stores", "alien containment", "laser defence", "plasma defence",
    "fusion defence", "gravity shield", "mind shield", "psionic laboratory", "hyperwave decoder",
    "hangar top left", "hangar top right", "hangar bottom left", "hangar bottom right", "empty ground"};

// One palette index per pixel, row after row, SHEET_WIDTH bytes a row. draw_sheet sizes it before
// anything is plotted.
std::vector<uint8_t> canvas;
// One more than the lowest row plotted so far; it decides where the PNG ends.
int used_height;
// Set by draw_font once the loader has accepted the font. Until then glyphs have width 0 and
// labels leave no mark, so the drawing code can call label without asking.
bool font_loaded;

// All drawing ends here, so this one test clips whatever runs over the canvas. Clipped pixels do
// not raise used_height.
void plot(int x, int y, int colour) {
    if (x < 0 || x >= SHEET_WIDTH || y < 0 || y >= SHEET_MAX_HEIGHT) return;
    canvas[(size_t)y * SHEET_WIDTH + x] = (uint8_t)colour;
    if (y + 1 > used_height) used_height = y + 1;
}

// Both corners are included, so a block of n pixels ends at x1 + n - 1. Reversed corners draw
// nothing.
void fill(int x1, int y1, int x2, int y2, int colour) {
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) plot(x, y, colour);
}

void frame(int x1, int y1, int x2, int y2, int colour) {
    for (int x = x1; x <= x2; x++) plot(x, y1, colour), plot(x, y2, colour);
    for (int y = y1; y <= y2; y++) plot(x1, y, colour), plot(x2, y, colour);
}

// One glyph of the font, scaled; its box in `box` colour unless negative.
// Returns its width (unscaled).
int draw_glyph(uint8_t code, int x, int y, int scale, int colour, int box) {
    // The table starts at code 32; a lower code would index in front of it.
    if (!font_loaded || code < 32) return 0;
    // Four bytes per code: width - 1, height - 1, then the pixel offset, high byte first, counted
    // from byte 989. Code 65 has its entry at 88 + 33 * 4 = 220.
    const uint8_t* entry = font_buffer + 88 + (code - 32) * 4;
    int w = entry[0] + 1, h = entry[1] + 1;
    const uint8_t* pixels = font_buffer + 989 + (entry[2] << 8 | entry[3]);
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            // The font has one byte per pixel and 15 is ink; any other value takes the box colour.
            // A negative box leaves the canvas as it was, which is how label writes over panels.
            int ink = pixels[r * w + c] == 15 ? colour : box;
            if (ink >= 0) fill(x + c * scale, y + r * scale, x + c * scale + scale - 1, y + r * scale + scale - 1, ink);
        }
    return w;
}

// A label in the screen font; returns its width.
int label(const char* text, int x, int y, int colour = LABEL) {
    int start = x;
    for (const uint8_t* p = (const uint8_t*)text; *p; p++) x += draw_glyph(*p, x, y, 1, colour, -1);
    return x - start;
}

int labelf(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Text beyond 255 characters is cut off by vsnprintf, and the colour is LABEL throughout.
int labelf(int x, int y, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return label(text, x, y);
}

// An icon image (16 bytes a row, 4 of each plane), 32 pixels wide.
void draw_icon(const uint8_t* image, int rows, int x, int y) {
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < 32; c++) {
            int colour = 0;
            // Each plane gives one bit of the colour, plane 0 the lowest, and bit 7 is the
            // leftmost pixel. For r = 2, c = 10 the bytes are 33, 37, 41 and 45, and the bit is 5
            // in each.
            for (int p = 0; p < 4; p++) colour |= (image[r * 16 + p * 4 + c / 8] >> (7 - c % 8) & 1) << p;
            plot(x + c, y + r, colour);
        }
}

// Returns the y for the content below: the bar covers 19 rows and 7 stay free under it.
int section_heading(int y, const char* text) {
    fill(MARGIN, y, SHEET_WIDTH - MARGIN - 1, y + 18, PANEL);
    label(text, MARGIN + 6, y + 2);
    return y + 26;
}

// The title picture, whole; returns the bottom row used.
int draw_title(int x, int y, uint8_t* palette6, bool* have_palette, bool* refused) {
    int16_t entry;
    // A missing picture is only noted on the sheet. It does not set refused, and have_palette
    // stays false, so the sheet falls back to the default VGA colours.
    if (archive_find("KORVADEN.PCX", &entry) != 0) {
        label("KORVADEN.PCX: not in the archive", x, y);
        return y + 20;
    }
    // The header is read here only for the size; load_picture finds the member again by its name.
    uint8_t header[128] = {};
    archive_read_block(header, sizeof header, entry);
    archive_close_entry(entry);
    // A PCX header holds the corners as little-endian words: left, top, right, bottom from byte 4.
    // Both corners belong to the picture, hence + 1: 0 to 639 is 640 wide.
    int width = (header[8] | header[9] << 8) - (header[4] | header[5] << 8) + 1;
    int height = (header[10] | header[11] << 8) - (header[6] | header[7] << 8) + 1;
    // Cleared first, so that pixels the decoder does not write show as colour 0 and not as
    // something left in the planes.
    memset(vga_planes, 0, sizeof vga_planes);
    uint8_t result = load_picture("KORVADEN.PCX", 0, 0, palette6);
    if (result != 0) {
        fprintf(stderr, "korpack: KORVADEN.PCX refused by the picture decoder (result %d)\n", result);
        labelf(x, y, "KORVADEN.PCX: refused by the decoder (result %d)", result);
        *refused = true;
        return y + 20;
    }
    *have_palette = true;
    labelf(x, y, "KORVADEN.PCX  %d x %d", width, height);
    y += 20;
    // The outline lies one pixel outside the picture and covers none of it.
    frame(x - 1, y - 1, x + width, y + height, LINE);
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++) {
            // A plane row is 80 bytes, 640 pixels. Pixel 100 of row 2 is at offset 2 * 80 + 12 =
            // 172, bit 3.
            int offset = r * 80 + c / 8, bit = 7 - c % 8, colour = 0;
            for (int p = 0; p < 4; p++) colour |= (vga_planes[p][offset] >> bit & 1) << p;
            plot(x + c, y + r, colour);
        }
    return y + height + 2;
}

// Every glyph at twice its size in a grid of 16 codes a row.
int draw_font(int x, int y, bool* refused) {
    int16_t entry;
    if (archive_find("TRAZO.FNT", &entry) != 0) {
        label("TRAZO.FNT: not in the archive", x, y, MARK);
        fprintf(stderr, "korpack: TRAZO.FNT is not in the archive; the sheet has no labels\n");
        return y + 20;
    }
    font_buffer_size = archive_size(entry);
    // The buffer must exist, with its size set, before load_font runs. An empty member still asks
    // for 1 byte, so a null pointer can only mean that memory ran out. draw_sheet frees the
    // buffer, also after a refusal.
    font_buffer = (uint8_t*)malloc(font_buffer_size ? font_buffer_size : 1);
    if (!font_buffer || load_font("TRAZO.FNT") != 0) {
        fprintf(stderr, "korpack: TRAZO.FNT refused by the font loader\n");
        *refused = true;
        return y + 20;
    }
    font_loaded = true;
    // The largest glyph sets the size of all cells, so the grid stays regular whatever the font
    // holds.
    int max_w = 1, max_h = 1;
    for (int c = 32; c < 256; c++) {
        const uint8_t* e = font_buffer + 88 + (c - 32) * 4;
        if (e[0] + 1 > max_w) max_w = e[0] + 1;
        if (e[1] + 1 > max_h) max_h = e[1] + 1;
    }
    labelf(x, y, "TRAZO.FNT  %u bytes, glyphs up to %d x %d (line step 15)", font_buffer_size, max_w, max_h);
    y += 20;
    // A glyph at double size with 4 pixels free on each side.
    int cell_w = 2 * max_w + 8, cell_h = 2 * max_h + 8;
    for (int col = 0; col < 16; col++) labelf(x + 36 + col * cell_w + 4, y, "%X", col);
    y += 16;
    // 14 rows of 16 make the 224 codes 32 to 255.
    for (int row = 0; row < 14; row++) {
        labelf(x, y + row * cell_h + 4, "%02X", 32 + row * 16);
        for (int col = 0; col < 16; col++) {
            int cx = x + 36 + col * cell_w, cy = y + row * cell_h;
            frame(cx, cy, cx + cell_w - 1, cy + cell_h - 1, LINE);
            draw_glyph((uint8_t)(32 + row * 16 + col), cx + 4, cy + 4, 2, LABEL, PANEL);
        }
    }
    y += 14 * cell_h + 6;
    label("The quick brown fox jumps over the lazy dog. 0123456789", x, y);
    // The literal is split after \xA5 because a hex escape takes in every hex digit that follows,
    // and the "a" of "and" is one.
    label("\xA5" "and\xA3" " \x8E\x99\x9A\xE1 \xA0\x82\xA1\xA2\xA3\xA4 \x81\x84\x94 \xAD\xA8 \xBA", x, y + 16);
    return y + 34;
}

// The text cursor at 6 times its size over black and over grey, the hot
// spot (3, 7) marked.
int draw_cursor(int x, int y, bool* refused) {
    int16_t entry;
    if (archive_find("I-BEAM.CUR", &entry) != 0) {
        label("I-BEAM.CUR: not in the archive", x, y);
        return y + 20;
    }
    uint8_t shape[64];
    // The size is tested first, so a short member is never read into shape. The entry is closed on
    // either outcome.
    bool whole = archive_size(entry) >= 64 && archive_read_block(shape, 64, entry) == 1;
    archive_close_entry(entry);
    if (!whole) {
        fprintf(stderr, "korpack: I-BEAM.CUR is shorter than 64 bytes\n");
        label("I-BEAM.CUR: shorter than a shape", x, y);
        *refused = true;
        return y + 20;
    }
    labelf(x, y, "I-BEAM.CUR  (hot spot 3, 7; magenta: inverted)");
    y += 20;
    const int scale = 6, backgrounds[2] = {0, 7};
    for (int b = 0; b < 2; b++) {
        int ox = x + b * (16 * scale + 24);
        for (int r = 0; r < 16; r++) {
            // Sixteen little-endian AND words, then from byte 32 sixteen XOR words; bit 15 is the
            // leftmost pixel.
            uint16_t and_mask = (uint16_t)(shape[2 * r] | shape[2 * r + 1] << 8);
            uint16_t xor_mask = (uint16_t)(shape[32 + 2 * r] | shape[33 + 2 * r] << 8);
            for (int c = 0; c < 16; c++) {
                bool a = and_mask >> (15 - c) & 1, xo = xor_mask >> (15 - c) & 1;
                // AND 1 keeps the background and AND 0 makes it black; XOR 1 then flips all four
                // colour bits. Over grey, AND 1 with XOR 0 stays 7, and AND 0 with XOR 1 gives 15.
                // Both set would invert the screen, which gets a colour of its own here.
                int colour = a && xo ? INVERTED : ((a ? backgrounds[b] : 0) ^ (xo ? 15 : 0));
                fill(ox + c * scale, y + r * scale, ox + c * scale + scale - 1, y + r * scale + scale - 1, colour);
            }
        }
        // Frames the enlarged pixel from outside: its columns are 18 to 23, the frame runs at 17
        // and 24.
        frame(ox + 3 * scale - 1, y + 7 * scale - 1, ox + 4 * scale, y + 8 * scale, MARK);
    }
    return y + 16 * scale + 8;
}

// A grid of numbered pictures, `per_row` a row.
int draw_picture_grid(int x, int y, int count, int rows, int per_row, int pitch,
                      const uint8_t* (*picture)(int16_t)) {
    for (int k = 0; k < count; k++) {
        // A cell is 18 rows taller than its picture: 15 above for the number and 3 below.
        int cx = x + (k % per_row) * pitch, cy = y + (k / per_row) * (rows + 18);
        labelf(cx, cy, "%d", k);
        draw_icon(picture((int16_t)k), rows, cx, cy + 15);
    }
    // Rounds up to whole lines: 33 pictures at 32 a row take (33 + 31) / 32 = 2. With no pictures
    // only the gap of 6 is added.
    return y + (count + per_row - 1) / per_row * (rows + 18) + 6;
}

int draw_stores(int y, bool* refused) {
    int16_t entry;
    if (archive_find("STORES.DAT", &entry) != 0) {
        return section_heading(y, "STORES.DAT: not in the archive");
    }
    // The item counts, records and pictures used below come from this load, so nothing may read
    // them before it has returned 0.
    int16_t result = load_item_catalogue("STORES.DAT");
    if (result != 0) {
        fprintf(stderr, "korpack: STORES.DAT refused by the item catalogue loader (result %d)\n", result);
        *refused = true;
        char text[80];
        snprintf(text, sizeof text, "STORES.DAT: refused by the loader (result %d)", result);
        return section_heading(y, text);
    }
    char text[120];
    snprintf(text, sizeof text, "STORES.DAT  %d pictures of 32 x 24", item_picture_count());
    y = section_heading(y, text);
    y = draw_picture_grid(MARGIN, y, item_picture_count(), 24, 32, 41, item_picture);

    y = section_heading(y, "STORES.DAT records: number, frame delay, loop (frames of the loop underlined)");
    const int column_w = (SHEET_WIDTH - 2 * MARGIN) / 2, frames_x = 120, pitch = 34;
    // (664 - 120 - 8) / 34 = 15 frames fit beside the text of a record.
    const int per_line = (column_w - frames_x - 8) / pitch;
    // Each column keeps its own y, since records with many frames take more lines.
    int column_y[2] = {y, y};
    for (int r = 0; r < ITEM_RECORDS; r++) {
        int col = r < ITEM_RECORDS / 2 ? 0 : 1;
        int x = MARGIN + col * column_w;
        int ry = column_y[col];
        const ItemRecord& rec = item_records[r];
        labelf(x, ry + 4, "%d", r);
        labelf(x + 28, ry + 4, "d%d %d-%d", rec.frame_delay, rec.loop_start, rec.loop_end);
        // A record without frames still takes one line for its text. 16 frames take (16 + 14) / 15
        // = 2 lines.
        int lines = rec.frame_count ? (rec.frame_count + per_line - 1) / per_line : 1;
        for (int f = 0; f < rec.frame_count; f++) {
            int fx = x + frames_x + (f % per_line) * pitch, fy = ry + (f / per_line) * 30;
            // A record's frames are numbered from 0; frame_picture turns record and frame into the
            // number of a picture.
            draw_icon(item_picture(frame_picture((int16_t)r, (int16_t)f)), 24, fx, fy);
            // loop_end is itself part of the loop. The mark lies one row below the 24 rows of the
            // picture, inside the line height of 30.
            if (f >= rec.loop_start && f <= rec.loop_end) fill(fx, fy + 25, fx + 31, fy + 26, MARK);
        }
        if (rec.frame_count == 0) label("(no frames)", x + frames_x, ry + 4, LINE);
        column_y[col] = ry + lines * 30 + 2;
        fill(x, column_y[col] - 1, x + column_w - 12, column_y[col] - 1, PANEL);
    }
    return (column_y[0] > column_y[1] ? column_y[0] : column_y[1]) + 8;
}

int draw_bases(int y, bool* refused) {
    int16_t entry;
    if (archive_find("BASE.DAT", &entry) != 0) {
        return section_heading(y, "BASE.DAT: not in the archive");
    }
    int16_t result = load_base_table("BASE.DAT");
    if (result != 0) {
        fprintf(stderr, "korpack: BASE.DAT refused by the base table loader (result %d)\n", result);
        *refused = true;
        char text[80];
        snprintf(text, sizeof text, "BASE.DAT: refused by the loader (result %d)", result);
        return section_heading(y, text);
    }
    char text[120];
    snprintf(text, sizeof text, "BASE.DAT  %d pictures of 32 x 32", base_picture_count());
    y = section_heading(y, text);
    y = draw_picture_grid(MARGIN, y, base_picture_count(), 32, 32, 41, base_picture);

    y = section_heading(y, "BASE.DAT kinds: number, name, frame delay, frames");
    const int column_w = (SHEET_WIDTH - 2 * MARGIN) / 2, frames_x = 200, pitch = 36;
    // (664 - 200 - 8) / 36 = 12 frames a line.
    const int per_line = (column_w - frames_x - 8) / pitch;
    int column_y[2] = {y, y};
    for (int k = 0; k < BASE_KINDS; k++) {
        int col = k <= 10 ? 0 : 1;
        int x = MARGIN + col * column_w, ky = column_y[col];
        const BaseKind& kind = base_kinds[k];
        labelf(x, ky + 4, "%d %s", k, kind_names[k]);
        labelf(x, ky + 20, "delay %d", kind.frame_delay);
        int lines = kind.frame_count ? (kind.frame_count + per_line - 1) / per_line : 1;
        for (int f = 0; f < kind.frame_count; f++)
            draw_icon(base_picture(kind.frames[f]), 32, x + frames_x + (f % per_line) * pitch, ky + (f / per_line) * 36);
        if (kind.frame_count == 0) label("(no frames)", x + frames_x, ky + 4, LINE);
        // One line of frames is 36 high, but the two lines of text beside it need more, so 38 is
        // the least.
        column_y[col] = ky + (lines * 36 > 38 ? lines * 36 : 38) + 2;
    }
    return (column_y[0] > column_y[1] ? column_y[0] : column_y[1]) + 8;
}

}  // namespace

// Draws everything into the canvas while the archive is open, then closes it, builds the palette
// and writes the PNG. A refused member does not stop the sheet: the rest is still drawn and
// written, and only the exit code tells.
int draw_sheet(const std::string& pak_path, const std::string& png_path) {
    // Must come before open_archive_at, which changes the current directory; a relative path would
    // otherwise end up beside the archive.
    std::string out = absolute_path(png_path);
    if (open_archive_at(pak_path) != 0) return 1;
    canvas.assign((size_t)SHEET_WIDTH * SHEET_MAX_HEIGHT, BACKGROUND);
    used_height = 0;
    bool refused = false, have_palette = false;
    uint8_t palette6[768] = {};

    // The font first: every label of the sheet is written in it.
    int font_x = MARGIN + 640 + 24;
    int y0 = MARGIN + 26;
    int font_bottom = draw_font(font_x, y0, &refused);
    font_bottom = draw_cursor(font_x, font_bottom + 8, &refused);
    int title_bottom = draw_title(MARGIN, y0, palette6, &have_palette, &refused);

    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // taken.
    std::string heading = pak_path.substr(pak_path.find_last_of('/') + 1) + ":";
    for (int e = 0; e < archive_member_count(); e++) {
        char part[64];
        snprintf(part, sizeof part, "  %s %u", archive_name((int16_t)e), archive_size((int16_t)e));
        heading += part;
    }
    label(heading.c_str(), MARGIN, MARGIN);

    // The title and the font stand side by side, so the sections start below the taller of the
    // two.
    int y = (title_bottom > font_bottom ? title_bottom : font_bottom) + 12;
    y = draw_stores(y, &refused);
    y = draw_bases(y, &refused);
    release_item_catalogue();
    release_base_table();
    archive_close();
    // The canvas holds all the pixels by now. No label may be drawn after this, as font_loaded is
    // still true.
    free(font_buffer);
    font_buffer = nullptr;

    uint8_t rgb[COLOURS * 3];
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++) {
            uint8_t v6 = palette6[i * 3 + c];
            // Widens 6 bits to 8 by repeating the top bits at the bottom, so full brightness stays
            // full: 63 gives 252 | 3 = 255, and 32 gives 130.
            rgb[i * 3 + c] = have_palette ? (uint8_t)(v6 << 2 | v6 >> 4) : vga_default[i][c];
        }
    memcpy(rgb + 48, extra_colours, sizeof extra_colours);
    // y can lie below the last pixel drawn because the sections return it with their spacing, so
    // the larger value counts. The limit keeps the writer inside the canvas.
    int height = (used_height > y ? used_height : y) + MARGIN;
    if (height > SHEET_MAX_HEIGHT) height = SHEET_MAX_HEIGHT;
    if (write_png_indexed(out.c_str(), SHEET_WIDTH, height, canvas.data(), rgb, COLOURS) != 0) {
        fprintf(stderr, "korpack: cannot write %s\n", png_path.c_str());
        return 1;
    }
    return refused ? 1 : 0;
}
