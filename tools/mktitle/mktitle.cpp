// mktitle: builds the title picture KORVADEN.PCX.
//
//   mktitle --palette docs/palette.md [--out build/data/KORVADEN.PCX]
//           [--preview screen.png [--font build/data/TRAZO.FNT]]
//
// The palette is read from the table of the palette document (index, role,
// red, green, blue). The picture is written to a temporary file beside the
// output and renamed over it, so a failed run never leaves half a picture.
// --preview also writes the whole 640 x 480 screen as the program shows it,
// with sample texts in the top bar, the menu and the status line.
#include "mktitle.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static uint8_t palette_rgb[48];

// Reads the 16 rows "| index | role | red | green | blue |" of the palette
// table. 0 ok; 1 with a message printed.
static int read_palette(const char* path)
{
    FILE* f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(stderr, "mktitle: cannot open the palette %s\n", path);
        return 1;
    }
    int seen[16] = {0};
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        if (line[0] != '|')
            continue;
        // Split into cells between the bars.
        char* cells[8];
        int count = 0;
        char* p = line + 1;
        while (count < 8) {
            char* bar = std::strchr(p, '|');
            if (!bar)
                break;
            *bar = 0;
            cells[count++] = p;
            p = bar + 1;
        }
        if (count != 5)
            continue;
        char* end;
        long index = std::strtol(cells[0], &end, 10);
        if (end == cells[0])
            continue;  // the heading or the rule below it
        long rgb[3];
        int ok = index >= 0 && index < 16;
        for (int k = 0; k < 3 && ok; k++) {
            rgb[k] = std::strtol(cells[2 + k], &end, 10);
            ok = end != cells[2 + k] && rgb[k] >= 0 && rgb[k] <= 255;
        }
        if (!ok || seen[index]) {
            std::fprintf(stderr, "mktitle: %s: bad palette row for colour %ld\n", path, index);
            std::fclose(f);
            return 1;
        }
        seen[index] = 1;
        for (int k = 0; k < 3; k++)
            palette_rgb[index * 3 + k] = (uint8_t)rgb[k];
    }
    std::fclose(f);
    for (int i = 0; i < 16; i++)
        if (!seen[i]) {
            std::fprintf(stderr, "mktitle: %s: colour %d is missing\n", path, i);
            return 1;
        }
    return 0;
}

// Writes `size` bytes to `path` through a temporary file and a rename.
// 0 ok; 1 with a message printed and nothing left behind.
static int write_file_safely(const char* path, const uint8_t* data, long size)
{
    char temp[4096];
    if (std::snprintf(temp, sizeof temp, "%s.tmp", path) >= (int)sizeof temp) {
        std::fprintf(stderr, "mktitle: path too long: %s\n", path);
        return 1;
    }
    FILE* f = std::fopen(temp, "wb");
    if (!f) {
        std::fprintf(stderr, "mktitle: cannot create %s\n", temp);
        return 1;
    }
    int ok = std::fwrite(data, 1, (size_t)size, f) == (size_t)size;
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp, path) != 0) {
        std::fprintf(stderr, "mktitle: cannot write %s\n", path);
        std::remove(temp);
        return 1;
    }
    return 0;
}

static void print_usage(void)
{
    std::fprintf(stderr,
                 "usage: mktitle --palette PALETTE.md [--out KORVADEN.PCX]"
                 " [--preview SCREEN.png [--font TRAZO.FNT]]\n");
}

int main(int argc, char** argv)
{
    const char* palette_path = nullptr;
    const char* out_path = nullptr;
    const char* preview_path = nullptr;
    const char* font_path = nullptr;
    for (int i = 1; i < argc; i++) {
        const char** target = nullptr;
        if (!std::strcmp(argv[i], "--palette"))
            target = &palette_path;
        else if (!std::strcmp(argv[i], "--out"))
            target = &out_path;
        else if (!std::strcmp(argv[i], "--preview"))
            target = &preview_path;
        else if (!std::strcmp(argv[i], "--font"))
            target = &font_path;
        if (!target || i + 1 >= argc) {
            print_usage();
            return 2;
        }
        *target = argv[++i];
    }
    if (!palette_path || (!out_path && !preview_path)) {
        print_usage();
        return 2;
    }
    if (read_palette(palette_path) != 0)
        return 1;

    clear_canvas(C_BLACK);
    draw_backdrop();
    draw_menu_window();

    // 429 rows of 4 plane lines; the worst case doubles every byte.
    static uint8_t pcx[128 + PICTURE_HEIGHT * 4 * 80 * 2];
    long size = encode_pcx(palette_rgb, pcx, (long)sizeof pcx);
    if (size == 0) {
        std::fprintf(stderr, "mktitle: the picture does not fit its buffer\n");
        return 1;
    }
    if (out_path && write_file_safely(out_path, pcx, size) != 0)
        return 1;

    if (preview_path) {
        draw_preview_overlay(font_path);
        if (write_png_indexed(preview_path, CANVAS_WIDTH, CANVAS_HEIGHT, &canvas[0][0], palette_rgb, 16) != 0) {
            std::fprintf(stderr, "mktitle: cannot write %s\n", preview_path);
            return 1;
        }
    }
    return 0;
}
