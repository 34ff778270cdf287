// The built screen font TRAZO.FNT and text cursor I-BEAM.CUR, and their
// builders mkfont and mkcursor refusing faulty sources.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screen/font_signature.h"

namespace {

namespace fs = std::filesystem;

enum { TABLE = 88, PIXELS = 989 };

std::vector<uint8_t> read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string read_text(const fs::path& path)
{
    std::vector<uint8_t> bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

struct GlyphView {
    int width;
    int height;
    const uint8_t* pixels;  // nullptr when the block lies outside the file
};

GlyphView glyph_of(const std::vector<uint8_t>& font, int code)
{
    const uint8_t* entry = &font[TABLE + (code - 32) * 4];
    GlyphView g{entry[0] + 1, entry[1] + 1, nullptr};
    size_t at = PIXELS + entry[2] * 256u + entry[3];
    if (at + (size_t)g.width * g.height <= font.size())
        g.pixels = &font[at];
    return g;
}

bool ink(const GlyphView& g, int x, int y) { return g.pixels && g.pixels[y * g.width + x] == 15; }

bool column_has_ink(const GlyphView& g, int x)
{
    for (int y = 0; y < g.height; y++)
        if (ink(g, x, y))
            return true;
    return false;
}

// Bounds of a glyph's ink: first and last column and row; false if blank.
bool ink_bounds(const GlyphView& g, int* x1, int* y1, int* x2, int* y2)
{
    *x1 = g.width, *y1 = g.height, *x2 = -1, *y2 = -1;
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++)
            if (ink(g, x, y)) {
                *x1 = std::min(*x1, x), *x2 = std::max(*x2, x);
                *y1 = std::min(*y1, y), *y2 = std::max(*y2, y);
            }
    return *x2 >= 0;
}

class BuiltFont : public ::testing::Test {
protected:
    static void SetUpTestSuite() { font = read_bytes(fs::path(KOR_BUILD_DIR) / "data" / "TRAZO.FNT"); }
    static std::vector<uint8_t> font;
};
std::vector<uint8_t> BuiltFont::font;

TEST_F(BuiltFont, HasTheSignatureAndEveryGlyphInsideTheFile)
{
    ASSERT_GT(font.size(), (size_t)PIXELS);
    EXPECT_EQ(0, std::memcmp(font.data(), font_signature, sizeof font_signature));
    EXPECT_EQ(0, font[72]);
    for (int code = 32; code <= 255; code++) {
        GlyphView g = glyph_of(font, code);
        EXPECT_NE(nullptr, g.pixels) << "code " << code;
        EXPECT_LE(g.height, 15) << "code " << code;
        EXPECT_LE(g.width, 16) << "code " << code;
        if (!g.pixels)
            continue;
        for (int i = 0; i < g.width * g.height; i++)
            ASSERT_TRUE(g.pixels[i] == 0 || g.pixels[i] == 15) << "code " << code;
    }
}

TEST_F(BuiltFont, LettersAreTrimmedToTheirInkPlusOneColumnOnACommonTop)
{
    // printable ASCII and every accented letter of code page 437
    std::vector<int> codes;
    for (int c = 33; c <= 126; c++)
        codes.push_back(c);
    for (int c = 128; c <= 168; c++)
        codes.push_back(c);
    codes.push_back(173);  // inverted exclamation mark
    codes.push_back(225);  // sharp s
    int letter_height = glyph_of(font, 'A').height;
    for (int code : codes) {
        GlyphView g = glyph_of(font, code);
        ASSERT_NE(nullptr, g.pixels);
        EXPECT_TRUE(column_has_ink(g, 0)) << "code " << code << " does not start with ink";
        EXPECT_FALSE(column_has_ink(g, g.width - 1)) << "code " << code << " has no spacing";
        EXPECT_GE(g.width, 2) << "code " << code;
        EXPECT_EQ(letter_height, g.height) << "code " << code;
    }
    // capitals share the cap line: A, N, O and their accented forms end on one row
    int x1, y1, x2, bottom;
    ASSERT_TRUE(ink_bounds(glyph_of(font, 'A'), &x1, &y1, &x2, &bottom));
    // N O U, then the capitals with umlauts, N with tilde and E with acute
    for (int code : {78, 79, 85, 142, 153, 154, 165, 144}) {
        int b;
        ASSERT_TRUE(ink_bounds(glyph_of(font, code), &x1, &y1, &x2, &b));
        EXPECT_EQ(bottom, b) << "code " << code;
    }
}

TEST_F(BuiltFont, SpaceAndNoBreakSpaceAreBlankWithAWidth)
{
    for (int code : {32, 255}) {
        GlyphView g = glyph_of(font, code);
        int x1, y1, x2, y2;
        EXPECT_FALSE(ink_bounds(g, &x1, &y1, &x2, &y2)) << "code " << code;
        EXPECT_GE(g.width, 3) << "code " << code;
    }
}

// The symbols are drawn alone, centred in small buttons: their ink must fill
// their odd width and sit on row 7, the row that labels centre on.
TEST_F(BuiltFont, ButtonSymbolsAreCentredOnRowSeven)
{
    for (int code : {0xBA, 248, 249, 252, 253}) {
        GlyphView g = glyph_of(font, code);
        int x1, y1, x2, y2;
        ASSERT_TRUE(ink_bounds(g, &x1, &y1, &x2, &y2)) << "code " << code;
        EXPECT_EQ(1, g.width % 2) << "code " << code;
        EXPECT_EQ(0, x1) << "code " << code;
        EXPECT_EQ(g.width - 1, x2) << "code " << code;
        EXPECT_EQ(14, y1 + y2) << "code " << code;
        EXPECT_LE(g.width, 10) << "code " << code;  // fits the 17-pixel close box
    }
    // up points up: its top ink row is narrower than its bottom one
    GlyphView up = glyph_of(font, 248), left = glyph_of(font, 252);
    int x1, y1, x2, y2;
    ink_bounds(up, &x1, &y1, &x2, &y2);
    EXPECT_FALSE(ink(up, 0, y1));
    EXPECT_TRUE(ink(up, 0, y2));
    ink_bounds(left, &x1, &y1, &x2, &y2);
    EXPECT_TRUE(ink(left, 0, 7));
    EXPECT_FALSE(ink(left, 0, y1));
}

TEST_F(BuiltFont, CheckMarkAndTextCursor)
{
    GlyphView mark = glyph_of(font, 0xBB);
    int x1, y1, x2, y2;
    ASSERT_TRUE(ink_bounds(mark, &x1, &y1, &x2, &y2));
    EXPECT_LE(x2, 13);  // the reveal leaves column 14 covered
    GlyphView bar = glyph_of(font, 221);
    ASSERT_TRUE(ink_bounds(bar, &x1, &y1, &x2, &y2));
    EXPECT_EQ(0, x1);
    EXPECT_LE(bar.width, 2);
    EXPECT_GE(y2 - y1 + 1, 12);  // as tall as a line of text
    for (int y = y1; y <= y2; y++)
        EXPECT_TRUE(ink(bar, 0, y)) << "row " << y;
}

TEST(BuiltCursor, IsAnOutlinedBeamAroundTheHotSpot)
{
    std::vector<uint8_t> shape = read_bytes(fs::path(KOR_BUILD_DIR) / "data" / "I-BEAM.CUR");
    ASSERT_EQ(64u, shape.size());
    auto pixel = [&](int x, int y) {
        int a = shape[2 * y] | shape[2 * y + 1] << 8, o = shape[32 + 2 * y] | shape[33 + 2 * y] << 8;
        int bit = 0x8000 >> x;
        return ((a & bit) ? 2 : 0) | ((o & bit) ? 1 : 0);  // 2 transparent, 0 black, 1 white
    };
    EXPECT_EQ(1, pixel(3, 7));  // white beam at the hot spot
    EXPECT_EQ(0, pixel(2, 7));  // black outline on both sides
    EXPECT_EQ(0, pixel(4, 7));
    EXPECT_EQ(2, pixel(0, 7));  // transparent beyond
    EXPECT_EQ(2, pixel(15, 15));
    // the beam is symmetric about column 3 and row 7
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 7; x++) {
            EXPECT_EQ(pixel(x, y), pixel(6 - x, y)) << x << "," << y;
            EXPECT_EQ(pixel(x, y), pixel(x, 14 - y)) << x << "," << y;
        }
}

// ---------------------------------------------------------------------------
// The builders
// ---------------------------------------------------------------------------

class BuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = std::string(KOR_BUILD_DIR) + "/font-test-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(nullptr, mkdtemp(name.data()));
        dir = name.data();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs a tool on source -> output; its exit status.
    int run(const char* tool, const fs::path& source, const fs::path& output)
    {
        std::string command = std::string("\"") + KOR_BUILD_DIR + "/tools/" + tool + "\" \"" +
                              source.string() + "\" \"" + output.string() + "\" 2>\"" +
                              (dir / "stderr.txt").string() + "\"";
        return std::system(command.c_str());
    }
    std::string messages() const { return read_text(dir / "stderr.txt"); }

    fs::path dir;
};

// A source with every glyph 2 x 2, glyph `odd` replaced by `odd_text`.
std::string small_font_source(int odd = 0, const std::string& odd_text = "")
{
    std::string text = "; test font\n";
    for (int code = 32; code <= 255; code++) {
        if (code == odd)
            text += odd_text;
        else
            text += "glyph " + std::to_string(code) + "\n#.\n.#\n\n";
    }
    return text;
}

TEST_F(BuilderTest, FontBuilderWritesTheShippedFontFromItsSource)
{
    fs::path out = dir / "TRAZO.FNT";
    ASSERT_EQ(0, run("mkfont", fs::path(KOR_SOURCE_DIR) / "data/font/TRAZO.txt", out));
    EXPECT_EQ(read_bytes(fs::path(KOR_BUILD_DIR) / "data" / "TRAZO.FNT"), read_bytes(out));

    // a small source gives exactly its table and pixels
    write_text(dir / "small.txt", small_font_source('A', "glyph 65 A\r\n###\r\n#.#\r\n...\r\n"));
    ASSERT_EQ(0, run("mkfont", dir / "small.txt", out)) << messages();
    std::vector<uint8_t> font = read_bytes(out);
    ASSERT_EQ((size_t)PIXELS + 223 * 4 + 9, font.size());
    const uint8_t* a = &font[TABLE + ('A' - 32) * 4];
    EXPECT_EQ(2, a[0]);
    EXPECT_EQ(2, a[1]);
    EXPECT_EQ(('A' - 32) * 4, a[2] * 256 + a[3]);
    const uint8_t expected[9] = {15, 15, 15, 15, 0, 15, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(&font[PIXELS + ('A' - 32) * 4], expected, 9));
    EXPECT_EQ(('A' - 32) * 4 + 9, font[TABLE + ('B' - 32) * 4 + 2] * 256 + font[TABLE + ('B' - 32) * 4 + 3]);
}

TEST_F(BuilderTest, FontBuilderRefusesAFaultySourceAndKeepsTheOldFile)
{
    std::string sixteen_rows = "glyph 67\n";
    for (int i = 0; i < 16; i++)
        sixteen_rows += "#\n";
    std::string huge;
    for (int code = 32; code <= 255; code++) {
        huge += "glyph " + std::to_string(code) + "\n";
        for (int row = 0; row < 15; row++)
            huge += std::string(64, '#') + "\n";
    }
    struct Case {
        const char* what;
        std::string source;
        const char* message;
    } cases[] = {
        {"a missing glyph", small_font_source('A', ""), "no glyph for code 65"},
        {"a glyph twice", small_font_source() + "glyph 65\n#\n", "defined twice"},
        {"rows of two widths", small_font_source('B', "glyph 66\n#.\n.##\n"), "wide"},
        {"sixteen rows", small_font_source('C', sixteen_rows), "more than 15 rows"},
        {"a foreign pixel", small_font_source('D', "glyph 68\n#x\n.#\n"), "only '#' and '.'"},
        {"a code above 255", small_font_source() + "glyph 256\n#\n", "outside 32 to 255"},
        {"a code below 32", small_font_source() + "glyph 31\n#\n", "outside 32 to 255"},
        {"a code that is no number", small_font_source('E', "glyph 6x\n#\n"), "not a decimal"},
        {"a header without code", small_font_source('E', "glyph\n#\n"), "glyph"},
        {"a glyph without rows", small_font_source('F', "glyph 70\n\n"), "no pixel rows"},
        {"rows before any header", "#.\n" + small_font_source(), "before the first glyph"},
        {"more pixels than offsets reach", huge, "more pixels"},
        {"an empty file", "", "no glyph for code 32"},
    };
    fs::path out = dir / "TRAZO.FNT";
    for (const Case& c : cases) {
        write_text(out, "old font");
        write_text(dir / "bad.txt", c.source);
        EXPECT_NE(0, run("mkfont", dir / "bad.txt", out)) << c.what;
        EXPECT_NE(std::string::npos, messages().find(c.message)) << c.what << ": " << messages();
        EXPECT_EQ("old font", read_text(out)) << c.what;
        EXPECT_FALSE(fs::exists(dir / "TRAZO.FNT.tmp")) << c.what;
    }
    EXPECT_NE(0, run("mkfont", dir / "no-such-source.txt", out));
    EXPECT_NE(std::string::npos, messages().find("cannot open"));
}

TEST_F(BuilderTest, CursorBuilderWritesMasksAndRefusesFaultySources)
{
    std::string rows;
    for (int y = 0; y < 16; y++)
        rows += y == 0 ? "#o.x............\n" : "................\n";
    fs::path out = dir / "I-BEAM.CUR";
    write_text(dir / "good.txt", "; legend\n\n" + rows);
    ASSERT_EQ(0, run("mkcursor", dir / "good.txt", out)) << messages();
    std::vector<uint8_t> shape = read_bytes(out);
    ASSERT_EQ(64u, shape.size());
    // row 0: AND 0011 1111 ..., XOR 0101 0000 ...; the other rows transparent
    EXPECT_EQ(0xFF, shape[0]);
    EXPECT_EQ(0x3F, shape[1]);
    EXPECT_EQ(0x00, shape[32]);
    EXPECT_EQ(0x50, shape[33]);
    EXPECT_EQ(0xFF, shape[30]);
    EXPECT_EQ(0xFF, shape[31]);
    EXPECT_EQ(0x00, shape[62]);

    struct Case {
        const char* what;
        std::string source;
    } cases[] = {
        {"fifteen rows", rows.substr(17)},
        {"seventeen rows", rows + "................\n"},
        {"a short row", "...............\n" + rows.substr(17)},
        {"a long row", ".................\n" + rows.substr(17)},
        {"a foreign pixel", "......O.........\n" + rows.substr(17)},
    };
    for (const Case& c : cases) {
        write_text(out, "old");
        write_text(dir / "bad.txt", c.source);
        EXPECT_NE(0, run("mkcursor", dir / "bad.txt", out)) << c.what;
        EXPECT_FALSE(messages().empty()) << c.what;
        EXPECT_EQ("old", read_text(out)) << c.what;
        EXPECT_FALSE(fs::exists(dir / "I-BEAM.CUR.tmp")) << c.what;
    }
}

}  // namespace
