// The PCX decoder: header checks and their order, the run-length code, the
// placement on the screen and the palette, with pictures built here.
#include <gtest/gtest.h>

#include "readers_test_util.h"
#include "resources/archive.h"
#include "screen/picture.h"
#include "screen_fixture.h"

namespace {

using namespace readers_test;

struct PcxSpec {
    int width = 16, height = 2;
    int manufacturer = 10, encoding = 1, bits = 1, planes = 4;
    uint8_t palette[48] = {};
};

Bytes pcx_header(const PcxSpec& s) {
    Bytes h(128, 0);
    h[0] = (uint8_t)s.manufacturer;
    h[1] = 5;
    h[2] = (uint8_t)s.encoding;
    h[3] = (uint8_t)s.bits;
    h[4] = 3, h[6] = 7;  // xmin 3, ymin 7: only the differences count
    unsigned xmax = 3 + s.width - 1, ymax = 7 + s.height - 1;
    h[8] = (uint8_t)(xmax & 0xFF), h[9] = (uint8_t)(xmax >> 8);
    h[10] = (uint8_t)(ymax & 0xFF), h[11] = (uint8_t)(ymax >> 8);
    memcpy(&h[16], s.palette, 48);
    h[65] = (uint8_t)s.planes;
    h[66] = (uint8_t)((s.width + 7) / 8);
    return h;
}

// Run-length code of one plane line, runs kept inside it.
void encode_line(Bytes& out, const uint8_t* line, int n) {
    for (int i = 0; i < n;) {
        int run = 1;
        while (i + run < n && run < 63 && line[i + run] == line[i]) run++;
        if (run > 1 || line[i] >= 0xC0) out.push_back((uint8_t)(0xC0 | run));
        out.push_back(line[i]);
        i += run;
    }
}

// A picture whose every row has the same four plane lines, filled with the
// bytes of the four planes.
Bytes solid_pcx(const PcxSpec& s, const uint8_t plane_bytes[4]) {
    Bytes out = pcx_header(s);
    int n = (s.width + 7) / 8;
    std::vector<uint8_t> line(n);
    for (int r = 0; r < s.height; r++)
        for (int p = 0; p < 4; p++) {
            std::fill(line.begin(), line.end(), plane_bytes[p]);
            encode_line(out, line.data(), n);
        }
    return out;
}

const uint8_t colour_15[4] = {0xFF, 0xFF, 0xFF, 0xFF};

class PictureTest : public ScratchDirTest {
protected:
    uint8_t palette[768];

    void SetUp() override {
        ScratchDirTest::SetUp();
        start_clean_screen();
        memset(palette, 0xEE, sizeof palette);
    }
    void TearDown() override {
        archive_close();
        ScratchDirTest::TearDown();
    }
    uint8_t load(const Bytes& pcx, int16_t x = 0, int16_t y = 0) {
        write_file("KORVADEN.PAK", make_archive({{"KORVADEN.PCX", pcx}}));
        EXPECT_EQ(archive_open("KORVADEN.PAK"), 0);
        return load_picture("KORVADEN.PCX", x, y, palette);
    }
};

TEST_F(PictureTest, ChecksTheHeaderInItsOrder) {
    struct Case {
        const char* what;
        PcxSpec spec;
        uint8_t result;
    };
    auto spec = [](auto change) {
        PcxSpec s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"641 wide", spec([](PcxSpec& s) { s.width = 641; }), 1},
        {"481 high", spec([](PcxSpec& s) { s.height = 481; }), 1},
        {"xmax below xmin", spec([](PcxSpec& s) { s.width = -1; }), 1},
        {"manufacturer 5", spec([](PcxSpec& s) { s.manufacturer = 5; }), 3},
        {"3 planes", spec([](PcxSpec& s) { s.planes = 3; }), 2},
        {"8 bits, 1 plane", spec([](PcxSpec& s) { s.bits = 8, s.planes = 1; }), 2},
        {"encoding 0", spec([](PcxSpec& s) { s.encoding = 0; }), 4},
        {"too wide before not a PCX", spec([](PcxSpec& s) { s.width = 700, s.manufacturer = 0; }), 1},
        {"not a PCX before planes", spec([](PcxSpec& s) { s.manufacturer = 0, s.planes = 3; }), 3},
        {"planes before encoding", spec([](PcxSpec& s) { s.planes = 1, s.encoding = 0; }), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Header checks leave the screen and the palette untouched.
        EXPECT_EQ(load(solid_pcx(c.spec, colour_15)), c.result);
        EXPECT_EQ(count_colour(0, 0, 0, 639, 818), 640 * 819);
        EXPECT_EQ(palette[0], 0xEE);
        archive_close();
    }
    write_file("KORVADEN.PAK", make_archive({{"OTHER.PCX", solid_pcx(PcxSpec(), colour_15)}}));
    ASSERT_EQ(archive_open("KORVADEN.PAK"), 0);
    EXPECT_EQ(load_picture("KORVADEN.PCX", 0, 0, palette), 7);
    archive_close();
    EXPECT_EQ(load(Bytes(100, 10)), 255);  // the header itself cut short
}

TEST_F(PictureTest, TitleSizeFillsRows28To456) {
    PcxSpec s;
    s.width = 640, s.height = 429;
    ASSERT_EQ(load(solid_pcx(s, colour_15), 0, 28), 0);
    EXPECT_EQ(count_colour(15, 0, 28, 639, 456), 640 * 429);
    EXPECT_EQ(count_colour(0, 0, 0, 639, 27), 640 * 28);
    EXPECT_EQ(count_colour(0, 0, 457, 639, 818), 640 * (818 - 456));

    start_clean_screen();
    s.height = 480;
    ASSERT_EQ(load(solid_pcx(s, colour_15), 0, 0), 0);
    EXPECT_EQ(count_colour(15, 0, 0, 639, 479), 640 * 480);
}

TEST_F(PictureTest, PlacesOnByteColumnsAndPadsTheWidth) {
    // 636 wide: padded to 640, 80 bytes a plane line, all of them written.
    PcxSpec s;
    s.width = 636, s.height = 3;
    ASSERT_EQ(load(solid_pcx(s, colour_15), 0, 10), 0);
    EXPECT_EQ(count_colour(15, 0, 10, 639, 12), 640 * 3);

    // x = 13 starts at column 8; colour 5 = planes 0 and 2.
    start_clean_screen();
    s.width = 16, s.height = 2;
    const uint8_t colour_5[4] = {0xFF, 0, 0xFF, 0};
    ASSERT_EQ(load(solid_pcx(s, colour_5), 13, 100), 0);
    EXPECT_EQ(pixel_at(7, 100), 0);
    EXPECT_EQ(pixel_at(8, 100), 5);
    EXPECT_EQ(pixel_at(23, 101), 5);
    EXPECT_EQ(pixel_at(24, 101), 0);
    EXPECT_EQ(count_colour(5, 0, 0, 639, 818), 32);
}

TEST_F(PictureTest, DecodesRunsAndPalette) {
    PcxSpec s;
    s.width = 16, s.height = 1;
    s.palette[0] = 255, s.palette[1] = 128, s.palette[2] = 3, s.palette[47] = 4;
    Bytes pcx = pcx_header(s);
    // Plane 0: a count-0 run (its data byte eaten), then 0x81 0xC3 as a run
    // of one (a data byte of 192 or more needs one).
    for (uint8_t b : {0xC0, 0xFF, 0x81, 0xC1, 0xC3}) pcx.push_back(b);
    // Planes 1 and 2 in one run of 4 bytes crossing their border, plane 3 0.
    for (uint8_t b : {0xC4, 0xF0, 0xC2, 0x00}) pcx.push_back(b);
    ASSERT_EQ(load(pcx, 0, 0), 0);
    // Columns 0..7: 0x81 -> pixels 0 and 7 in plane 0; planes 1, 2 0xF0.
    int expected[16] = {7, 6, 6, 6, 0, 0, 0, 1, 7, 7, 6, 6, 0, 0, 1, 1};
    for (int x = 0; x < 16; x++) EXPECT_EQ(pixel_at(x, 0), expected[x]) << x;
    EXPECT_EQ(palette[0], 63);
    EXPECT_EQ(palette[1], 32);
    EXPECT_EQ(palette[2], 0);
    EXPECT_EQ(palette[47], 1);
    for (int i = 48; i < 768; i++) ASSERT_EQ(palette[i], palette[i % 48]) << i;
}

TEST_F(PictureTest, RefusesDamagedImageData) {
    PcxSpec s;
    s.width = 640, s.height = 4;
    Bytes whole = solid_pcx(s, colour_15);
    // Ending inside plane 3 of the last row: the rows above it are on the
    // screen, and so are the three plane lines of the last row before the cut.
    Bytes cut(whole.begin(), whole.end() - 3);
    EXPECT_EQ(load(cut, 0, 50), 255);
    EXPECT_EQ(count_colour(15, 0, 50, 639, 52), 640 * 3);
    EXPECT_EQ(count_colour(7, 0, 53, 639, 53), 640);
    archive_close();

    // A count byte as the very last byte.
    Bytes count_last = pcx_header(s);
    count_last.push_back(0xC5);
    EXPECT_EQ(load(count_last), 255);
    archive_close();

    // A run carrying past the end of the row (and of the row buffer).
    start_clean_screen();
    Bytes overflow = pcx_header(s);
    for (int i = 0; i < 5; i++) overflow.insert(overflow.end(), {0xFF, 0xAA});  // 5 x 63 = 315 bytes
    overflow.insert(overflow.end(), {0xFF, 0xAA});
    // Planes 0 to 2 were complete before the refused run; plane 3 is not written.
    EXPECT_EQ(load(overflow, 0, 200), 5);
    EXPECT_EQ(count_colour(7, 0, 200, 639, 200), 320);
    EXPECT_EQ(count_colour(0, 0, 0, 639, 818), 640 * 819 - 320);
}

TEST_F(PictureTest, NeverWritesOutsideThePlanes) {
    PcxSpec s;
    s.width = 640, s.height = 480;
    ASSERT_EQ(load(solid_pcx(s, colour_15), 0, 700), 0);
    EXPECT_EQ(count_colour(15, 0, 700, 639, 818), 640 * 119);
    EXPECT_EQ(load(solid_pcx(s, colour_15), 600, -300), 0);
}

}  // namespace
