// The archive KORVADEN.PAK as the build makes it: every built member is in
// it unchanged, and the program's readers take each one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "readers_test_util.h"
#include "resources/archive.h"
#include "resources/base_table.h"
#include "resources/items.h"
#include "screen/font.h"
#include "screen/picture.h"
#include "screen_fixture.h"
#include "console_capture.h"

namespace {

using namespace readers_test;

const fs::path data_dir = fs::path(KOR_BUILD_DIR) / "data";

class BuiltArchive : public ::testing::Test {
protected:
    fs::path saved_dir;

    void SetUp() override {
        saved_dir = fs::current_path();
        if (!fs::exists(data_dir / "KORVADEN.PAK")) GTEST_SKIP() << "KORVADEN.PAK is not built";
        fs::current_path(data_dir);
        ASSERT_EQ(archive_open("KORVADEN.PAK"), 0);
    }
    void TearDown() override {
        archive_close();
        fs::current_path(saved_dir);
    }
    // Skips the test when the member has not been built.
    bool member_built(const char* name) { return fs::exists(data_dir / name); }
};

TEST_F(BuiltArchive, HoldsEveryBuiltMemberUnchanged) {
    const char* members[] = {"TRAZO.FNT", "I-BEAM.CUR", "KORVADEN.PCX", "STORES.DAT", "BASE.DAT",
                             "GEOSCAPE.EXE", "TACTICAL.EXE"};
    int built = 0;
    for (const char* name : members) {
        if (!member_built(name)) continue;
        SCOPED_TRACE(name);
        built++;
        int16_t entry;
        ASSERT_EQ(archive_find(name, &entry), 0);
        Bytes file = read_file(data_dir / name);
        ASSERT_EQ(archive_size(entry), file.size());
        Bytes member(file.size());
        if (!file.empty()) {
            ASSERT_EQ(archive_read_block(member.data(), (uint32_t)member.size(), entry), 1);
        }
        EXPECT_TRUE(member == file);
    }
    EXPECT_EQ(archive_member_count(), built);
}

// Mirtalon's installer tells its launchers from the game's programs by size.
TEST_F(BuiltArchive, LaunchersAreDosProgramsSmallEnoughForTheInstalledTest) {
    for (const char* name : {"GEOSCAPE.EXE", "TACTICAL.EXE"}) {
        SCOPED_TRACE(name);
        int16_t entry;
        ASSERT_EQ(archive_find(name, &entry), 0);
        EXPECT_LE(archive_size(entry), 32767u);
        EXPECT_EQ(archive_read_byte(entry), 'M');
        EXPECT_EQ(archive_read_byte(entry), 'Z');
    }
}

TEST_F(BuiltArchive, FontPassesItsCheckAndFitsTheLineStep) {
    if (!member_built("TRAZO.FNT")) GTEST_SKIP() << "TRAZO.FNT is not built";
    int16_t entry;
    ASSERT_EQ(archive_find("TRAZO.FNT", &entry), 0);
    font_buffer_size = archive_size(entry);
    font_buffer = (uint8_t*)malloc(font_buffer_size);
    EXPECT_EQ(load_font("TRAZO.FNT"), 0);
    for (int c = 32; c < 256; c++) EXPECT_LE(font_buffer[88 + (c - 32) * 4 + 1] + 1, 15) << "code " << c;
    EXPECT_GT(text_width("KORVADEN"), 0);
    free(font_buffer);
    font_buffer = nullptr;
}

TEST_F(BuiltArchive, TitlePictureDecodesTo640By429) {
    if (!member_built("KORVADEN.PCX")) GTEST_SKIP() << "KORVADEN.PCX is not built";
    int16_t entry;
    ASSERT_EQ(archive_find("KORVADEN.PCX", &entry), 0);
    uint8_t header[128];
    ASSERT_EQ(archive_read_block(header, 128, entry), 1);
    EXPECT_EQ((header[8] | header[9] << 8) - (header[4] | header[5] << 8) + 1, 640);
    EXPECT_EQ((header[10] | header[11] << 8) - (header[6] | header[7] << 8) + 1, 429);

    start_clean_screen();
    // Rows outside the picture keep a colour the picture cannot write there.
    fill_box(0, 0, 639, 479, 15);
    for (int p = 0; p < 4; p++) memset(&vga_planes[p][28 * 80], 0xAA, 429 * 80);
    uint8_t palette[768];
    ASSERT_EQ(load_picture("KORVADEN.PCX", 0, 28, palette), 0);
    EXPECT_EQ(count_colour(15, 0, 0, 639, 27), 640 * 28);
    EXPECT_EQ(count_colour(15, 0, 457, 639, 479), 640 * 23);
    for (int i = 0; i < 768; i++) ASSERT_LE(palette[i], 63) << i;
    // Every row of the picture was written (none kept the 0xAA fill).
    int untouched_rows = 0;
    for (int y = 28; y <= 456; y++) {
        bool all_fill = true;
        for (int p = 0; p < 4 && all_fill; p++)
            for (int b = 0; b < 80 && all_fill; b++) all_fill = vga_planes[p][y * 80 + b] == 0xAA;
        untouched_rows += all_fill;
    }
    EXPECT_EQ(untouched_rows, 0);
}

TEST_F(BuiltArchive, ItemCatalogueAndBaseTableLoad) {
    if (member_built("STORES.DAT")) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(load_item_catalogue("STORES.DAT"), 0);
        EXPECT_EQ(captured_stdout(), "");
        // The pictures that other screens take from records 43, 44 and 45.
        EXPECT_GE(item_records[43].frame_count, 3);
        EXPECT_GE(item_records[44].frame_count, 3);
        EXPECT_GE(item_records[45].frame_count, 20);
        release_item_catalogue();
    }
    if (member_built("BASE.DAT")) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(load_base_table("BASE.DAT"), 0);
        EXPECT_EQ(captured_stdout(), "");
        for (int k = 0; k < BASE_KINDS; k++) EXPECT_GE(base_kinds[k].frame_count, 1) << "kind " << k;
        release_base_table();
    }
    if (!member_built("STORES.DAT") && !member_built("BASE.DAT")) GTEST_SKIP() << "neither table is built";
}

}  // namespace
