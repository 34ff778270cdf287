// The slot table and SAVEINFO.DAT: names, dates and times, and the files
// that make a slot unavailable.
#include "savegame_test_util.h"

#include <cstring>

#include "savegame/slots.h"

namespace {

using namespace savegame_test;

// A header of 40 bytes with the name at offset 2 and the given date and time.
Bytes header(const Bytes& name_bytes, unsigned year, int month, int day, int hour, int minute) {
    Bytes b = varied_bytes(40, 51);
    std::copy(name_bytes.begin(), name_bytes.end(), b.begin() + 2);
    b[28] = (uint8_t)(year & 0xFF);
    b[29] = (uint8_t)(year >> 8);
    b[30] = (uint8_t)month;
    b[32] = (uint8_t)day;
    b[34] = (uint8_t)hour;
    b[36] = (uint8_t)minute;
    return b;
}

Bytes text(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

TEST_F(SaveDir, HeaderGivesNameDateAndTime) {
    struct Case {
        const char* what;
        Bytes name_bytes;
        const char* name;
    };
    const Case cases[] = {
        {"name at offset 2", text("Base"), "Base"},
        {"a control byte before the name", text("\x01" "Base"), "Base"},
        {"a first byte of 0xA5 is taken as a control byte", text("\xA5" "Xyz"), "Xyz"},
        {"a NUL at offset 2 counts as a control byte too", text(std::string(1, '\0') + "Zed"), "Zed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "GAME_2" / "SAVEINFO.DAT", header(c.name_bytes, 7 * 256 + 207, 4, 3, 9, 5));
        char name[SLOT_NAME_SIZE] = "stale";
        ASSERT_EQ(read_slot_header("GAME_2\\SAVEINFO.DAT", name, 1), 0);
        EXPECT_STREQ(name, c.name);
        const SlotSummary& s = slot_table[1].summary;
        EXPECT_EQ(s.year, 7 * 256 + 207);
        EXPECT_EQ(s.month, 4);
        EXPECT_EQ(s.day, 3);
        EXPECT_EQ(s.hour, 9);
        EXPECT_EQ(s.minute, 5);
    }
}

TEST_F(SaveDir, HeaderOfAnyLengthUpTo1024IsRead) {
    Bytes big = header(text("Long file"), 1999, 0, 1, 2, 3);
    big.resize(1024, 0x42);
    write_file(dir / "SAVEINFO.DAT", big);
    char name[SLOT_NAME_SIZE];
    EXPECT_EQ(read_slot_header("SAVEINFO.DAT", name, 0), 0);
    EXPECT_STREQ(name, "Long file");

    big.push_back(0x42);
    write_file(dir / "SAVEINFO.DAT", big);
    EXPECT_EQ(read_slot_header("SAVEINFO.DAT", name, 0), 2);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(read_slot_header("NOWHERE\\SAVEINFO.DAT", name, 0), 1);
    EXPECT_STREQ(name, "");
}

TEST_F(SaveDir, ShortHeaderKeepsItsNameAndZeroesWhatItLacks) {
    // A full header first, so that the buffer holds a date and time.
    write_file(dir / "FULL.DAT", header(text("Full"), 1999, 11, 30, 23, 59));
    char name[SLOT_NAME_SIZE];
    ASSERT_EQ(read_slot_header("FULL.DAT", name, 0), 0);

    struct Case {
        const char* what;
        Bytes file;
        const char* name;
        SlotSummary summary;
    };
    const Case cases[] = {
        {"empty file", {}, "", {0, 0, 0, 0, 0}},
        {"two bytes", {7, 7}, "", {0, 0, 0, 0, 0}},
        {"a name without its NUL", {7, 7, 'A', 'b', 'c'}, "Abc", {0, 0, 0, 0, 0}},
        {"a control byte and nothing else", {7, 7, 1}, "", {0, 0, 0, 0, 0}},
        {"cut after the low byte of the year",
         {7, 7, 'N', 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0xCF},
         "N", {0, 0, 0xCF, 0, 0}},
        {"cut before the minute", header(text("Cut"), 2000, 5, 6, 7, 8), "Cut", {6, 5, 2000, 7, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = c.file;
        if (file.size() == 40) file.resize(36);
        write_file(dir / "SHORT.DAT", file);
        ASSERT_EQ(read_slot_header("SHORT.DAT", name, 0), 0);
        EXPECT_STREQ(name, c.name);
        const SlotSummary& s = slot_table[0].summary;
        EXPECT_EQ(s.day, c.summary.day);
        EXPECT_EQ(s.month, c.summary.month);
        EXPECT_EQ(s.year, c.summary.year);
        EXPECT_EQ(s.hour, c.summary.hour);
        EXPECT_EQ(s.minute, c.summary.minute);
    }
}

TEST_F(SaveDir, LongNamesAreCutToTheirDestination) {
    Bytes file(200, 'x');
    file[0] = file[1] = 1;
    write_file(dir / "SAVEINFO.DAT", file);
    char name[SLOT_NAME_SIZE];
    ASSERT_EQ(read_slot_header("SAVEINFO.DAT", name, 0), 0);
    EXPECT_EQ(strlen(name), 29u);
    ASSERT_EQ(read_slot_header("SAVEINFO.DAT", current_game_name, 0), 0);
    EXPECT_EQ(strlen(current_game_name), 43u);
    char small[8];
    ASSERT_EQ(read_slot_header_sized("SAVEINFO.DAT", small, sizeof small, 0), 0);
    EXPECT_STREQ(small, "xxxxxxx");
}

TEST_F(SaveDir, ScanMarksWhichSlotsHoldAGame) {
    ASSERT_TRUE(make_game(dir / "GAME_1", 5));
    ASSERT_TRUE(make_game(dir / "game_3", 6));
    ASSERT_TRUE(make_game(dir / "GAME_10", 7));
    ASSERT_TRUE(make_game(dir / "GAME_5", 8));
    fs::remove(dir / "GAME_5" / "SAVEINFO.DAT");  // the other files alone do not make a game
    Bytes too_long(1025, 'y');
    write_file(dir / "GAME_7" / "SAVEINFO.DAT", too_long);
    strcpy(slot_table[4].name, "stale");

    scan_slots();
    for (int i = 0; i < SLOT_COUNT; i++) {
        SCOPED_TRACE(i + 1);
        bool expected = i == 0 || i == 2 || i == 9;
        EXPECT_EQ(slot_table[i].available, expected ? 1 : 0);
        if (!expected) {
            EXPECT_STREQ(slot_table[i].name, "");
            continue;
        }
        std::string path = dir.string() + (i == 2 ? "/game_3" : "/GAME_" + std::to_string(i + 1)) + "/SAVEINFO.DAT";
        Bytes h = read_file(path);
        EXPECT_STREQ(slot_table[i].name, (const char*)&h[2]);
        EXPECT_GT(strlen(slot_table[i].name), 0u);
        EXPECT_EQ(slot_table[i].summary.year, h[28] | h[29] << 8);
        EXPECT_EQ(slot_table[i].summary.month, h[30]);
        EXPECT_EQ(slot_table[i].summary.day, h[32]);
        EXPECT_EQ(slot_table[i].summary.hour, h[34]);
        EXPECT_EQ(slot_table[i].summary.minute, h[36]);
    }
}

}  // namespace
