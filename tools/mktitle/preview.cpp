// The preview: what the program draws over the picture on its first
// screen (the top bar, the menu title and labels, the close box and the
// status line), with English sample texts, so that the whole screen can be
// looked at as a player sees it.
#include "mktitle.h"

#include <cstdio>
#include <cstring>

// ---- text ---------------------------------------------------------------------

// A TRAZO.FNT read whole, when one is given.
static uint8_t font_file[65536];
static long font_size = 0;

static int load_preview_font(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 1;
    font_size = (long)std::fread(font_file, 1, sizeof font_file, f);
    std::fclose(f);
    if (font_size < 989) {
        font_size = 0;
        return 1;
    }
    return 0;
}

// A stand-in for the font: 5 x 7 capitals drawn twice the size.
struct StandInGlyph {
    char c;
    const char* rows[7];
};
static const StandInGlyph stand_in[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {':', {".", "#", ".", ".", ".", "#", "."}},
    {'.', {".", ".", ".", ".", ".", ".", "#"}},
    {',', {"..", "..", "..", "..", "..", ".#", "#."}},
    {' ', {"...", "...", "...", "...", "...", "...", "..."}},
};

static const StandInGlyph* find_stand_in(char c)
{
    if (c >= 'a' && c <= 'z')
        c = (char)(c - 'a' + 'A');
    for (const StandInGlyph& g : stand_in)
        if (g.c == c)
            return &g;
    return nullptr;
}

// Width in pixels, and drawing at (x, y) when `colour` >= 0.
static int run_text(const char* text, int x, int y, int colour)
{
    int pen = x;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (font_size) {
            if (*p < 32)
                continue;
            const uint8_t* e = font_file + 88 + (*p - 32) * 4;
            int w = e[0] + 1, h = e[1] + 1;
            long at = 989 + e[2] * 256 + e[3];
            if (colour >= 0 && at + (long)w * h <= font_size)
                for (int r = 0; r < h; r++)
                    for (int c = 0; c < w; c++)
                        if (font_file[at + r * w + c] == 15)
                            plot(pen + c, y + r, colour);
            pen += w;
        } else {
            const StandInGlyph* g = find_stand_in((char)*p);
            if (!g)
                continue;
            int w = (int)std::strlen(g->rows[0]);
            if (colour >= 0)
                for (int r = 0; r < 7; r++)
                    for (int c = 0; c < w; c++)
                        if (g->rows[r][c] == '#')
                            fill_rect(pen + c * 2, y + 1 + r * 2, pen + c * 2 + 1, y + 2 + r * 2, colour);
            pen += w * 2 + 2;
        }
    }
    return pen - x;
}

static void draw_centred(const char* text, int x, int y, int colour)
{
    run_text(text, x - run_text(text, 0, 0, -1) / 2, y, colour);
}

// The look of draw_label.
static void draw_label_look(const char* text, int x1, int y1, int x2, int y2)
{
    frame_rect(x1, y1, x2, y2, C_BLACK);
    fill_rect(x1 + 2, y1 + 2, x2 - 2, y2 - 2, C_GREY);
    draw_segment(x1 + 1, y2 - 1, x1 + 1, y1 + 1, C_WHITE);
    draw_segment(x1 + 1, y1 + 1, x2 - 1, y1 + 1, C_WHITE);
    draw_segment(x2 - 1, y1 + 1, x2 - 1, y2 - 1, C_DKGREY);
    draw_segment(x2 - 1, y2 - 1, x1 + 1, y2 - 1, C_DKGREY);
    plot(x2 - 1, y1 + 1, C_GREY);
    plot(x1 + 1, y2 - 1, C_GREY);
    int w = run_text(text, 0, 0, -1);
    if (x2 - x1 - 6 >= w)
        run_text(text, (x1 + x2) / 2 - w / 2, (y1 + y2) / 2 - 7, C_BLACK);
}

void draw_preview_overlay(const char* font_path)
{
    if (font_path && load_preview_font(font_path) != 0)
        std::fprintf(stderr, "mktitle: cannot read the font %s; using a stand-in\n", font_path);
    draw_label_look("GAME 1: Operation Dawn", 0, 0, 300, 27);
    draw_label_look("Friday, 2 March 1999", 300, 0, 529, 27);
    draw_label_look("21:47:05", 529, 0, 639, 27);
    draw_label_look("", 0, 457, 639, 479);
    run_text("Edit the soldiers of the saved game", 10, 461, C_BLACK);

    draw_centred("KORVADEN", 319, 104, C_WHITE);
    draw_centred("Saved games", 174, 125, C_BLACK);
    draw_centred("Funds", 319, 125, C_BLACK);
    draw_centred("Quit", 464, 125, C_BLACK);
    draw_centred("Soldiers", 174, 248, C_BLACK);
    draw_centred("Bases", 319, 248, C_BLACK);
    draw_centred("Stores", 464, 248, C_BLACK);

    // the close box with its glyph (a double bar) in the stand-in
    draw_label_look("", 103, 103, 119, 119);
    if (font_size) {
        char box[2] = {(char)0xBA, 0};
        draw_label_look(box, 103, 103, 119, 119);
    } else {
        fill_rect(109, 106, 109, 116, C_BLACK);
        fill_rect(112, 106, 112, 116, C_BLACK);
    }
}
