// The font loader's checks, measuring, and the three ways of drawing text,
// with a small font built here.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "readers_test_util.h"
#include "resources/archive.h"
#include "screen/font.h"
#include "screen/font_signature.h"
#include "screen_fixture.h"

namespace {

using namespace readers_test;

struct GlyphSpec {
    int width, height;
    std::string rows;  // '#' ink, anything else background; row after row
};

// Every code gets a blank 1 x 1 glyph unless `glyphs` gives one.
Bytes make_font(const std::map<int, GlyphSpec>& glyphs) {
    Bytes font(font_signature, font_signature + 73);
    font.resize(989, 0);
    Bytes pixels = {0};  // the shared blank glyph
    for (int c = 32; c < 256; c++) {
        uint8_t* entry = &font[88 + (c - 32) * 4];
        auto it = glyphs.find(c);
        if (it == glyphs.end()) continue;  // zeros: 1 x 1 at offset 0
        const GlyphSpec& g = it->second;
        size_t at = pixels.size();
        entry[0] = (uint8_t)(g.width - 1), entry[1] = (uint8_t)(g.height - 1);
        entry[2] = (uint8_t)(at >> 8), entry[3] = (uint8_t)(at & 0xFF);
        for (int i = 0; i < g.width * g.height; i++) pixels.push_back(g.rows[i] == '#' ? 15 : 7);
    }
    font.insert(font.end(), pixels.begin(), pixels.end());
    return font;
}

const std::map<int, GlyphSpec> test_glyphs = {
    {'A', {3, 2, "######"}},
    {'B', {2, 3, "######"}},
    {'C', {2, 1, "##"}},
    {'D', {2, 1, "##"}},
    {'X', {4, 4, "#..#.##..##.#..#"}},
    {'Y', {5, 1, "#####"}},
};

struct Box {
    int x1 = 9999, y1 = 9999, x2 = -1, y2 = -1, count = 0;
};

Box ink_box(int colour) {
    Box b;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            if (pixel_at(x, y) == colour) {
                b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y);
                b.x2 = std::max(b.x2, x), b.y2 = std::max(b.y2, y);
                b.count++;
            }
    return b;
}

class FontTest : public ScratchDirTest {
protected:
    Bytes font_bytes;

    void SetUp() override {
        ScratchDirTest::SetUp();
        start_clean_screen();
        text_align = 1;
        tab_step = 32;
        line_step = 15;
    }
    void TearDown() override {
        archive_close();
        free(font_buffer);
        font_buffer = nullptr;
        font_buffer_size = 0;
        ScratchDirTest::TearDown();
    }

    // Packs the font as TRAZO.FNT and loads it into a buffer of its size.
    int16_t load(const Bytes& font, uint32_t buffer_size = 0) {
        write_file("KORVADEN.PAK", make_archive({{"TRAZO.FNT", font}}));
        EXPECT_EQ(archive_open("KORVADEN.PAK"), 0);
        free(font_buffer);
        font_buffer_size = buffer_size ? buffer_size : (uint32_t)font.size();
        font_buffer = (uint8_t*)malloc(font_buffer_size);
        return load_font("trazo.fnt");
    }
    void load_test_font() { ASSERT_EQ(load(make_font(test_glyphs)), 0); }
};

TEST_F(FontTest, RefusesMissingOrDamagedFonts) {
    Bytes good = make_font(test_glyphs);
    Bytes nul_72 = good;
    nul_72[72] = '.';
    Bytes other_case = good;
    other_case[0] = 'k';
    Bytes short_member(good.begin(), good.begin() + 988);
    // The last glyph ('Y', 5 pixels at the end) reaching one byte past the end.
    Bytes glyph_outside = good;
    glyph_outside.resize(good.size() - 1);
    // A glyph offset far beyond the member.
    Bytes offset_outside = good;
    offset_outside[88 + ('C' - 32) * 4 + 2] = 0xFF;

    struct Case {
        const char* what;
        Bytes font;
        int16_t result;
    };
    const Case cases[] = {
        {"good font", good, 0},
        {"byte 72 not NUL", nul_72, -1},
        {"signature in another case", other_case, -1},
        {"member shorter than the glyph table", short_member, -1},
        {"last glyph one byte past the end", glyph_outside, -1},
        {"glyph offset outside the member", offset_outside, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.font), c.result);
        // A refused font draws and measures nothing.
        if (c.result != 0) {
            EXPECT_EQ(text_width("ABC"), 0);
            draw_text("ABC", 10, 10, 15);
            EXPECT_EQ(ink_box(15).count, 0);
        }
        archive_close();
    }

    write_file("KORVADEN.PAK", make_archive({{"OTHER.FNT", good}}));
    ASSERT_EQ(archive_open("KORVADEN.PAK"), 0);
    EXPECT_EQ(load_font("TRAZO.FNT"), -1);
    archive_close();
    // A buffer smaller than the member is not overrun.
    EXPECT_EQ(load(good, (uint32_t)good.size() - 1), -1);
}

TEST_F(FontTest, MeasuresTheWidestLineFeedLine) {
    load_test_font();
    struct Case {
        const char* text;
        int width;
    };
    const Case cases[] = {
        {"", 0},
        {"A", 3},
        {"A\nBCD", 6},
        {"BCD\nA", 6},
        {"A\rBCD", 9},  // a CR does not end a line for measuring
        {"A\t\x01" "B", 5},
        {"\xE9", 1},  // codes above 127 come from the table like any other
    };
    for (const Case& c : cases) EXPECT_EQ(text_width(c.text), c.width) << testing::PrintToString(c.text);
}

TEST_F(FontTest, AlignsLinesAndHandlesControlCodes) {
    load_test_font();
    // Centred AB at x = 100: total width 5, start at 100 - 2.
    text_align = 2;
    draw_text("AB", 100, 50, 4);
    Box b = ink_box(4);
    EXPECT_EQ(b.x1, 98);
    EXPECT_EQ(b.x2, 102);
    EXPECT_EQ(b.y1, 50);
    EXPECT_EQ(b.y2, 52);
    EXPECT_EQ(b.count, 6 + 6);

    // Left-aligned X CR Y: Y at (x, y + 15).
    text_align = 1;
    draw_text("X\rY", 200, 100, 5);
    b = ink_box(5);
    EXPECT_EQ(pixel_at(200, 115), 5);
    EXPECT_EQ(pixel_at(204, 115), 5);
    EXPECT_EQ(b.y2, 115);

    // Centred: the first line on the width of the whole text (a CR does not
    // end a line for measuring), each later one on the text from its CR on.
    text_align = 2;
    draw_text("X\rY", 300, 100, 6);
    b = ink_box(6);
    EXPECT_EQ(b.x1, 296);  // X: 300 - 9 / 2
    EXPECT_EQ(pixel_at(298, 115), 6);  // Y: 300 - 5 / 2
    EXPECT_EQ(pixel_at(302, 115), 6);
    EXPECT_EQ(pixel_at(303, 115), 0);

    // Bare: the first line is aligned, a CR goes back to x itself.
    draw_text_bare("X\rY", 400, 100, 7);
    EXPECT_EQ(ink_box(7).x1, 396);
    EXPECT_EQ(pixel_at(400, 115), 7);
    EXPECT_EQ(pixel_at(404, 115), 7);

    // Right: ends at x.
    text_align = 3;
    draw_text("AB", 100, 200, 8);
    b = ink_box(8);
    EXPECT_EQ(b.x1, 95);
    EXPECT_EQ(b.x2, 99);

    // A TAB moves the pen 32 pixels; a LF neither draws nor moves.
    text_align = 1;
    draw_text("C\tC\nC", 10, 300, 9);
    b = ink_box(9);
    EXPECT_EQ(b.count, 6);
    EXPECT_EQ(pixel_at(10, 300), 9);
    EXPECT_EQ(pixel_at(44, 300), 9);
    EXPECT_EQ(pixel_at(46, 300), 9);
    EXPECT_EQ(b.y2, 300);
}

TEST_F(FontTest, XorTextIgnoresAlignmentAndUndoesItself) {
    load_test_font();
    fill_box(0, 0, 639, 479, 3);
    fill_box(50, 50, 52, 50, 12);
    text_align = 3;
    xor_text("A\rB", 50, 50, 9);
    EXPECT_EQ(pixel_at(50, 50), 12 ^ 9);
    EXPECT_EQ(pixel_at(52, 51), 3 ^ 9);
    EXPECT_EQ(pixel_at(50, 65), 3 ^ 9);  // B under A, at x itself
    xor_text("A\rB", 50, 50, 9);
    EXPECT_EQ(ink_box(3).count, 640 * 480 - 3);
    EXPECT_EQ(ink_box(12).count, 3);
}

TEST_F(FontTest, ClipsAtTheClipRectangleInsideAGlyph) {
    load_test_font();
    clip_x2 = 201;
    draw_text("Y", 200, 10, 10);
    clip_x2 = 639;
    Box b = ink_box(10);
    EXPECT_EQ(b.x1, 200);
    EXPECT_EQ(b.x2, 201);
    EXPECT_EQ(b.count, 2);
    // Far outside the screen, nothing is drawn and nothing is touched.
    draw_text("YYYY", -30000, 10, 11);
    draw_text("YYYY", 30000, 30000, 11);
    EXPECT_EQ(ink_box(11).count, 0);
}

}  // namespace
