#include <gtest/gtest.h>

#include <filesystem>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "resources/archive.h"
#include "screen/mouse.h"
#include "screen_fixture.h"

namespace {

class Mouse : public ::testing::Test {
protected:
    void SetUp() override {
        start_clean_screen();
        reset_pointer_state();
        ASSERT_EQ(detect_mouse(), 2);
    }
    // Back to text mode, so that tests run after these in the same process
    // find no screen open.
    void TearDown() override { set_text_mode(); }
};

TEST_F(Mouse, HideCountNests) {
    // After reset the pointer is hidden once; the first show makes it visible.
    EXPECT_FALSE(mouse_driver_visible());
    show_pointer();
    EXPECT_TRUE(mouse_driver_visible());
    struct Step { void (*op)(void); bool visible; } steps[] = {
        {hide_pointer, false}, {hide_pointer, false}, {show_pointer, false}, {show_pointer, true},
        {show_pointer, true},  // a show while visible does nothing...
        {hide_pointer, false},  // ...so one hide hides it again
    };
    int row = 0;
    for (const Step& s : steps) {
        s.op();
        ASSERT_EQ(mouse_driver_visible() != 0, s.visible) << "row " << row;
        row++;
    }
}

TEST_F(Mouse, PositionFollowsMovesWithinTheLimits) {
    limit_pointer_x(0, 639);
    limit_pointer_y(0, 479);
    move_pointer(320, 240);
    MouseState m = read_mouse();
    EXPECT_EQ(m.x, 320);
    EXPECT_EQ(m.y, 240);
    EXPECT_EQ(m.buttons, 0);
    host_mouse_motion(700, -4);
    m = read_mouse();
    EXPECT_EQ(m.x, 639);
    EXPECT_EQ(m.y, 0);
    limit_pointer_x(100, 200);
    m = read_mouse();
    EXPECT_EQ(m.x, 200);
    move_pointer(50, 50);
    EXPECT_EQ(read_mouse().x, 100);
    host_mouse_buttons(2);
    EXPECT_NE(read_mouse().buttons, 0);
}

TEST_F(Mouse, KeyWaitingDoesNotConsume) {
    EXPECT_EQ(key_waiting(), 0);
    host_push_key(0x1E, 'a');
    for (int i = 0; i < 5; i++) EXPECT_EQ(key_waiting(), 1);
    EXPECT_EQ(read_key_no_echo(), 'a');
    EXPECT_EQ(key_waiting(), 0);
    host_push_key(SCAN_UP, 0);
    EXPECT_EQ(read_key_no_echo(), 0);
    EXPECT_EQ(read_key_no_echo(), SCAN_UP);
    host_push_key(0, 0xE0);  // a typed alpha is a character, not the start of an extended key
    EXPECT_EQ(read_key_no_echo(), 0xE0);
    EXPECT_EQ(key_waiting(), 0);
}

TEST_F(Mouse, KeystrokeBufferKeepsFifteenKeysInOrder) {
    while (key_waiting()) read_key_no_echo();
    for (int i = 0; i < 16; i++) host_push_key(0x10, (uint8_t)('a' + i));  // the 16th is lost
    uint16_t word = 0;
    ASSERT_EQ(bios_peek_key(&word), 1);
    EXPECT_EQ(word, 0x1000 | 'a');
    std::string typed;
    while (key_waiting()) typed += (char)read_key_no_echo();
    EXPECT_EQ(typed, "abcdefghijklmno");
    // Room again once read.
    host_push_key(0x10, 'z');
    EXPECT_EQ(read_key_no_echo(), 'z');
}

// The arrow drawn over a white screen: colour-0 outline, colour-15 body,
// everything outside the mask untouched.
TEST_F(Mouse, ArrowIsDrawnByTheMaskRule) {
    fill_box(0, 0, 639, 479, 7);
    EXPECT_EQ(set_arrow_pointer(), 1);
    move_pointer(100, 50);
    show_pointer();
    static uint8_t screen[640 * 480];
    compose_visible_screen(screen);
    auto at = [&](int x, int y) { return screen[y * 640 + x]; };
    EXPECT_EQ(at(100, 50), 0);   // tip: AND 0, XOR 0
    EXPECT_EQ(at(101, 51), 15);  // body: AND 0, XOR 1
    EXPECT_EQ(at(102, 50), 7);   // beside the tip: AND 1
    EXPECT_EQ(at(99, 50), 7);
    EXPECT_EQ(at(100, 66), 7);   // below the 16 rows
    hide_pointer();
    compose_visible_screen(screen);
    EXPECT_EQ(at(100, 50), 7);
    // The screen model itself never holds the pointer.
    EXPECT_EQ(pixel_at(100, 50), 7);
}

// A small archive with cursor members, written into a temporary directory.
class PointerCache : public Mouse {
protected:
    std::string dir;
    void SetUp() override {
        Mouse::SetUp();
        char path[] = KOR_BUILD_DIR "/mouse-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(path));
        dir = path;
        // 17 members C0.CUR .. C16.CUR, member i of 64 bytes all equal to i, and SHORT.CUR of 10 bytes.
        std::string pak = dir + "/TEST.PAK";
        FILE* f = fopen(pak.c_str(), "wb");
        const int n = 18;
        uint8_t head[2] = {n, 0};
        fwrite(head, 1, 2, f);
        uint32_t offset = 2 + 21 * n;
        for (int i = 0; i < n; i++) {
            uint8_t e[21] = {0};
            if (i < 17) snprintf((char*)e, 13, "C%d.CUR", i);
            else snprintf((char*)e, 13, "SHORT.CUR");
            uint32_t size = i < 17 ? 64 : 10;
            memcpy(e + 13, &offset, 4);
            memcpy(e + 17, &size, 4);
            fwrite(e, 1, 21, f);
            offset += size;
        }
        for (int i = 0; i < n; i++) {
            uint8_t data[64];
            memset(data, i, 64);
            fwrite(data, 1, i < 17 ? 64 : 10, f);
        }
        fclose(f);
        char dos[512];
        snprintf(dos, sizeof dos, "%s", pak.c_str());
        ASSERT_EQ(archive_open(dos), 0);
    }
    void TearDown() override {
        Mouse::TearDown();
        archive_close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
};

TEST_F(PointerCache, SlotsAreReusedOldestFirst) {
    EXPECT_EQ(set_pointer_from_archive("C0.CUR", 3, 7), 10);
    EXPECT_EQ(host_mouse.shape[0], 0x0000);
    EXPECT_EQ(host_mouse.hot_x, 3);
    EXPECT_EQ(host_mouse.hot_y, 7);
    EXPECT_EQ(set_pointer_from_archive("C1.CUR", 0, 0), 11);
    EXPECT_EQ(host_mouse.shape[0], 0x0101);
    // Found again in the cache: same slot.
    EXPECT_EQ(set_pointer_from_archive("C0.CUR", 1, 1), 10);
    EXPECT_EQ(host_mouse.shape[0], 0x0000);
    // A name that differs in case is a new slot (the archive finds it anyway).
    EXPECT_EQ(set_pointer_from_archive("c1.cur", 0, 0), 12);
    for (int i = 2; i < 15; i++) {
        char name[16];
        snprintf(name, sizeof name, "C%d.CUR", i);
        EXPECT_EQ(set_pointer_from_archive(name, 0, 0), 11 + i);
    }
    // The 17th name takes slot 0 again.
    EXPECT_EQ(set_pointer_from_archive("C15.CUR", 0, 0), 10);
    EXPECT_EQ(host_mouse.shape[0], 0x0F0F);
    EXPECT_EQ(set_pointer_from_archive("C0.CUR", 0, 0), 11);
}

TEST_F(PointerCache, MissingOrShortMemberLeavesTheShape) {
    set_arrow_pointer();
    uint16_t arrow0 = host_mouse.shape[0];
    EXPECT_EQ(set_pointer_from_archive("NONE.CUR", 3, 7), 255);
    EXPECT_EQ(set_pointer_from_archive("SHORT.CUR", 3, 7), 255);
    EXPECT_EQ(host_mouse.shape[0], arrow0);
    EXPECT_EQ(set_pointer_from_file("no-such-file.cur", 3, 7), 255);
}

TEST_F(PointerCache, FileAndArchiveShareTheCache) {
    EXPECT_EQ(set_pointer_from_archive("C5.CUR", 3, 7), 10);
    // The file of that name does not exist, but the cached shape is found.
    EXPECT_EQ(set_pointer_from_file("C5.CUR", 3, 7), 10);
    std::string file = dir + "/MINE.CUR";
    FILE* f = fopen(file.c_str(), "wb");
    uint8_t data[64];
    memset(data, 0x42, 64);
    fwrite(data, 1, 64, f);
    fclose(f);
    EXPECT_EQ(set_pointer_from_file(file.c_str(), 0, 0), 11);
    EXPECT_EQ(host_mouse.shape[31], 0x4242);
}

}  // namespace
