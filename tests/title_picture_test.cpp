// The built title picture KORVADEN.PCX: its format, its palette, and the
// menu window drawn on the exact pixels that the main menu, its picture
// buttons and the editors' windows rely on, as the program's decoder puts
// it on the screen; and its builder mktitle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "readers_test_util.h"
#include "resources/archive.h"
#include "screen/picture.h"
#include "screen_fixture.h"

namespace {

namespace fs = std::filesystem;

const int WIDTH = 640, HEIGHT = 429, TOP = 28;  // the picture sits at screen row 28

std::vector<uint8_t> read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int word_at(const std::vector<uint8_t>& f, size_t at)
{
    return f[at] | (f[at + 1] << 8);
}

// Walks the run-length data the way a strict reader would: every plane
// line of every row exactly ceil(width / 8) bytes, no run reaching into the
// next plane line, and the data ending with the last row. "" when it does.
std::string check_runs(const std::vector<uint8_t>& f, int width, int height)
{
    int line = (width + 7) / 8;
    size_t pos = 128;
    for (int y = 0; y < height; y++)
        for (int k = 0; k < 4; k++)
            for (int n = 0; n < line;) {
                if (pos >= f.size())
                    return "data ends in row " + std::to_string(y);
                int count = 1;
                if (f[pos] >= 0xC0) {
                    count = f[pos++] & 0x3F;
                    if (pos >= f.size())
                        return "data ends in a run";
                }
                pos++;
                if (n + count > line)
                    return "a run crosses a plane line in row " + std::to_string(y);
                n += count;
            }
    if (pos != f.size())
        return std::to_string(f.size() - pos) + " bytes after the image";
    return "";
}

// The 16 rows "| index | role | red | green | blue |" of docs/palette.md.
std::vector<int> read_palette_doc()
{
    std::ifstream in(fs::path(KOR_SOURCE_DIR) / "docs" / "palette.md");
    std::vector<int> rgb(48, -1);
    std::string row;
    while (std::getline(in, row)) {
        int index, r, g, b;
        char role[128];
        if (std::sscanf(row.c_str(), "| %d | %127[^|]| %d | %d | %d |", &index, role, &r, &g, &b) == 5 &&
            index >= 0 && index < 16) {
            rgb[index * 3] = r;
            rgb[index * 3 + 1] = g;
            rgb[index * 3 + 2] = b;
        }
    }
    return rgb;
}

fs::path built_picture()
{
    return fs::path(KOR_BUILD_DIR) / "data" / "KORVADEN.PCX";
}

// The built picture drawn by the program's own decoder at (0, 28), as at
// start-up, from an archive holding it; the screen is kept for the tests.
class TitlePicture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        file = read_bytes(built_picture());
        fs::path saved = fs::current_path();
        std::string name = (fs::path(KOR_BUILD_DIR) / "title-picture-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(name.data()));
        fs::current_path(name);
        readers_test::write_file("KORVADEN.PAK", readers_test::make_archive({{"KORVADEN.PCX", file}}));
        start_clean_screen();
        result = 99;
        if (archive_open("KORVADEN.PAK") == 0) {
            result = load_picture("KORVADEN.PCX", 0, TOP, palette);
            archive_close();
        }
        fs::current_path(saved);
        fs::remove_all(name);
        screen.assign(640 * 480, 0);
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                screen[y * 640 + x] = (uint8_t)pixel_at(x, y);
    }
    static std::vector<uint8_t> file;
    static std::vector<uint8_t> screen;
    static uint8_t palette[768];
    static int result;

    static int at(int x, int y) { return screen[y * 640 + x]; }
    // Screen coordinates; the failure names the pixel.
    static void expect_colour(int x, int y, int colour, const char* what)
    {
        EXPECT_EQ(colour, at(x, y)) << what << " at (" << x << ", " << y << ")";
    }
    // Every pixel of a rectangle has the colour; reports the first that has not.
    static void expect_area(int x1, int y1, int x2, int y2, int colour, const char* what)
    {
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++)
                if (at(x, y) != colour) {
                    ADD_FAILURE() << what << ": colour " << at(x, y) << " at (" << x << ", " << y << "), not "
                                  << colour;
                    return;
                }
    }
    static void expect_hline(int x1, int x2, int y, int colour, const char* what)
    {
        expect_area(x1, y, x2, y, colour, what);
    }
    static void expect_vline(int x, int y1, int y2, int colour, const char* what)
    {
        expect_area(x, y1, x, y2, colour, what);
    }
};
std::vector<uint8_t> TitlePicture::file;
std::vector<uint8_t> TitlePicture::screen;
uint8_t TitlePicture::palette[768];
int TitlePicture::result;

TEST_F(TitlePicture, IsAFourPlaneRunLengthPcxOf640By429)
{
    ASSERT_GE(file.size(), 128u) << built_picture();
    EXPECT_EQ(0, result);
    EXPECT_EQ(10, file[0]);  // manufacturer
    EXPECT_EQ(1, file[2]);   // run-length encoding
    EXPECT_EQ(1, file[3]);   // one bit a pixel in each plane
    EXPECT_EQ(4, file[65]);  // four planes
    EXPECT_EQ(80, word_at(file, 66));
    EXPECT_EQ(WIDTH, word_at(file, 8) - word_at(file, 4) + 1);
    EXPECT_EQ(HEIGHT, word_at(file, 10) - word_at(file, 6) + 1);
    EXPECT_EQ("", check_runs(file, WIDTH, HEIGHT));
}

TEST_F(TitlePicture, CarriesThePaletteOfThePaletteDocument)
{
    ASSERT_GE(file.size(), 128u);
    std::vector<int> doc = read_palette_doc();
    for (int i = 0; i < 48; i++) {
        ASSERT_NE(-1, doc[i]) << "palette.md lacks colour " << i / 3;
        EXPECT_EQ(doc[i], file[16 + i]) << "colour " << i / 3 << ", component " << i % 3;
        EXPECT_EQ(doc[i] / 4, palette[i]) << "as loaded: colour " << i / 3 << ", component " << i % 3;
        EXPECT_EQ(0, doc[i] % 4) << "colour " << i / 3 << " is not a multiple of 4";
    }
}

// The window in the look of the program's titled panels at (100, 100)-(539,
// 379): frame 0, inner frame 15, title bar 1, a 15 line under it, and the
// close box's place in the look of a label.
TEST_F(TitlePicture, MenuWindowHasThePanelLook)
{
    ASSERT_EQ(0, result);
    expect_hline(100, 539, 100, 0, "outer frame, top");
    expect_hline(100, 539, 379, 0, "outer frame, bottom");
    expect_vline(100, 100, 379, 0, "outer frame, left");
    expect_vline(539, 100, 379, 0, "outer frame, right");
    expect_hline(101, 538, 101, 15, "inner frame, top");
    expect_hline(101, 538, 378, 15, "inner frame, bottom");
    expect_vline(101, 101, 378, 15, "inner frame, left");
    expect_vline(538, 101, 378, 15, "inner frame, right");
    expect_area(120, 102, 537, 120, 1, "title bar right of the close box");
    expect_vline(102, 102, 120, 1, "title bar left of the close box");
    expect_hline(103, 119, 102, 1, "title bar above the close box");
    expect_hline(103, 119, 120, 1, "title bar below the close box");
    expect_hline(102, 537, 121, 15, "line under the title bar");

    // the close box (103, 103)-(119, 119)
    expect_hline(103, 119, 103, 0, "close box frame");
    expect_hline(103, 119, 119, 0, "close box frame");
    expect_vline(103, 103, 119, 0, "close box frame");
    expect_vline(119, 103, 119, 0, "close box frame");
    expect_area(105, 105, 117, 117, 7, "close box face");
}

struct ButtonCase {
    const char* name;
    int x1, y1, x2, y2;
};

// The main menu's six picture buttons.
const ButtonCase buttons[] = {
    {"choose a game", 102, 122, 247, 245}, {"funds", 247, 122, 392, 245},
    {"quit", 392, 122, 537, 245},          {"soldiers", 102, 245, 247, 377},
    {"bases", 247, 245, 392, 377},         {"stores", 392, 245, 537, 377},
};

// Outline 0 on the button's rectangle; on the inner rectangle the raised
// look that release_picture restores after a press (15 left and top, 8
// right and bottom, 7 in the two other corners); a plain face where the
// label is written.
TEST_F(TitlePicture, ButtonsHaveOutlineBevelAndRoomForTheLabel)
{
    ASSERT_EQ(0, result);
    for (const ButtonCase& b : buttons) {
        SCOPED_TRACE(b.name);
        expect_hline(b.x1, b.x2, b.y1, 0, "outline, top");
        expect_hline(b.x1, b.x2, b.y2, 0, "outline, bottom");
        expect_vline(b.x1, b.y1, b.y2, 0, "outline, left");
        expect_vline(b.x2, b.y1, b.y2, 0, "outline, right");
        int x1 = b.x1 + 1, y1 = b.y1 + 1, x2 = b.x2 - 1, y2 = b.y2 - 1;
        expect_hline(x1, x2 - 1, y1, 15, "bevel, top");
        expect_vline(x1, y1, y2 - 1, 15, "bevel, left");
        expect_hline(x1 + 1, x2, y2, 8, "bevel, bottom");
        expect_vline(x2, y1 + 1, y2, 8, "bevel, right");
        expect_colour(x2, y1, 7, "bevel, top right corner");
        expect_colour(x1, y2, 7, "bevel, bottom left corner");
        // labels: 15 rows high from y1 + 3, centred on the button
        expect_area(b.x1 + 2, b.y1 + 2, b.x2 - 2, b.y1 + 19, 7, "label band");
    }
}

// Each button shows a picture under its label: a fair share of its face
// below the label band is not plain face grey.
TEST_F(TitlePicture, ButtonsShowAPictureUnderTheLabel)
{
    ASSERT_EQ(0, result);
    for (const ButtonCase& b : buttons) {
        int drawn = 0, total = 0;
        for (int y = b.y1 + 22; y <= b.y2 - 3; y++)
            for (int x = b.x1 + 3; x <= b.x2 - 3; x++, total++)
                drawn += at(x, y) != 7;
        EXPECT_GT(drawn * 5, total) << b.name;
    }
}

// ---- the builder ----------------------------------------------------------------

class TitleBuilder : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        std::string name = (fs::path(KOR_BUILD_DIR) / "title-test-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(name.data()));
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }

    int run_builder(const std::string& palette, const fs::path& out)
    {
        std::string command = (fs::path(KOR_BUILD_DIR) / "tools" / "mktitle").string() + " --palette '" +
                              palette + "' --out '" + out.string() + "' 2>" + (dir / "stderr.txt").string();
        return std::system(command.c_str());
    }
    std::string palette_doc() const { return (fs::path(KOR_SOURCE_DIR) / "docs" / "palette.md").string(); }
    std::string error_text() const
    {
        std::vector<uint8_t> bytes = read_bytes(dir / "stderr.txt");
        return std::string(bytes.begin(), bytes.end());
    }
};

#ifndef _WIN32
TEST_F(TitleBuilder, DrawsTheSamePictureEveryTime)
{
    ASSERT_EQ(0, run_builder(palette_doc(), dir / "KORVADEN.PCX"));
    EXPECT_TRUE(read_bytes(dir / "KORVADEN.PCX") == read_bytes(built_picture()));
    EXPECT_FALSE(fs::exists(dir / "KORVADEN.PCX.tmp"));
}
#else
TEST_F(TitleBuilder, DrawsTheSamePictureEveryTime) {
    GTEST_SKIP() << "not on Windows: the tools run on Linux only; the data files come from the native build";
}
#endif

#ifndef _WIN32
// A palette with a colour missing, with a value above 255, or a row given
// twice is refused; no picture is written, and an old one stays as it was.
TEST_F(TitleBuilder, RefusesABadPaletteAndKeepsTheOldPicture)
{
    std::vector<uint8_t> doc = read_bytes(palette_doc());
    std::string text(doc.begin(), doc.end());
    size_t row15 = text.find("| 15 |");
    ASSERT_NE(std::string::npos, row15);
    size_t row15_end = text.find('\n', row15);
    std::string without_15 = text.substr(0, row15) + text.substr(row15_end + 1);
    std::string too_bright = text;
    too_bright.replace(text.find("252 | 252 | 252"), 15, "252 | 256 | 252");
    std::string twice = text + text.substr(row15, row15_end + 1 - row15);
    struct {
        const char* name;
        std::string text;
    } cases[] = {{"colour 15 missing", without_15}, {"value 256", too_bright}, {"a row twice", twice}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path bad = dir / "palette.md";
        std::ofstream(bad, std::ios::binary) << c.text;
        std::ofstream(dir / "OLD.PCX", std::ios::binary) << "old";
        EXPECT_NE(0, run_builder(bad.string(), dir / "OLD.PCX"));
        EXPECT_NE("", error_text());
        EXPECT_EQ(3u, fs::file_size(dir / "OLD.PCX"));
        EXPECT_FALSE(fs::exists(dir / "OLD.PCX.tmp"));
    }
}
#else
TEST_F(TitleBuilder, RefusesABadPaletteAndKeepsTheOldPicture) {
    GTEST_SKIP() << "not on Windows: the tools run on Linux only; the data files come from the native build";
}
#endif

#ifndef _WIN32
TEST_F(TitleBuilder, ReportsAnOutputItCannotCreate)
{
    EXPECT_NE(0, run_builder(palette_doc(), dir / "no-such-dir" / "KORVADEN.PCX"));
    EXPECT_NE(std::string::npos, error_text().find("cannot create"));
    EXPECT_FALSE(fs::exists(dir / "no-such-dir"));
}
#else
TEST_F(TitleBuilder, ReportsAnOutputItCannotCreate) {
    GTEST_SKIP() << "not on Windows: the tools run on Linux only; the data files come from the native build";
}
#endif

}  // namespace
