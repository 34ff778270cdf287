// The accessors of the soldier, base and craft images on hand-made records:
// what they show, and that each changes exactly the bytes it names.
#include "savegame_test_util.h"

#include <cstring>
#include <functional>
#include <map>

#include "savegame/bases.h"
#include "savegame/crafts.h"
#include "savegame/soldiers.h"

namespace {

using namespace savegame_test;

// The bytes that differ between before and after, by position.
std::map<size_t, uint8_t> changes(const uint8_t* before, const uint8_t* after, size_t size) {
    std::map<size_t, uint8_t> changed;
    for (size_t i = 0; i < size; i++)
        if (before[i] != after[i]) changed[i] = after[i];
    return changed;
}

// ---------------------------------------------------------------------------
// Soldiers

// Three soldiers in varied bytes; soldier 1 has attribute 42 at 30 with an
// improvement of 12, attribute 48 at 250 with 10, bravery step count 3.
Bytes soldier_file(void) {
    Bytes b = varied_bytes(3 * SOLDIER_RECORD_SIZE, 21);
    const char* names[3] = {"Ada", "Bo", "Cy"};
    for (int i = 0; i < 3; i++) {
        uint8_t* r = &b[i * SOLDIER_RECORD_SIZE];
        memcpy(r + SOLDIER_NAME, names[i], strlen(names[i]) + 1);
    }
    uint8_t* r = &b[SOLDIER_RECORD_SIZE];
    r[42] = 30;
    r[53] = 12;
    r[48] = 250;
    r[59] = 10;
    r[52] = 3;
    return b;
}

TEST_F(SaveDir, SoldierValuesShowImprovementsAndSteps) {
    write_file(dir / "GAME_1" / "SOLDIER.DAT", soldier_file());
    ASSERT_EQ(load_soldiers("GAME_1\\"), 0);
    EXPECT_EQ(get_soldier_byte(1, 42), 42);
    EXPECT_EQ(get_soldier_byte(1, 48), 4);  // 250 + 10 wraps
    EXPECT_EQ(get_soldier_byte(1, 52), 80);

    struct Step {
        uint8_t count;
        int16_t shown;
    };
    const Step steps[] = {{0, 110}, {1, 100}, {2, 90}, {5, 60}, {10, 10}, {11, 0}, {12, 246}};
    for (const Step& s : steps) {
        soldier_buffer[SOLDIER_RECORD_SIZE + 52] = s.count;
        EXPECT_EQ(get_soldier_byte(1, 52), s.shown) << (int)s.count;
    }
    // Fields without an improvement show their byte as it is.
    soldier_buffer[SOLDIER_RECORD_SIZE + 50] = 200;
    soldier_buffer[SOLDIER_RECORD_SIZE + 61] = 99;
    EXPECT_EQ(get_soldier_byte(1, 50), 200);
    soldier_buffer[SOLDIER_RECORD_SIZE + 10] = 0xFF;
    soldier_buffer[SOLDIER_RECORD_SIZE + 11] = 0xFF;
    EXPECT_EQ(get_soldier_word(1, 10), -1);
}

TEST_F(SaveDir, SoldierSettersChangeOnlyTheirBytes) {
    const size_t r = SOLDIER_RECORD_SIZE;  // soldier 1
    const std::string name25 = "Abcdefghijklmnopqrstuvwxy";
    std::map<size_t, uint8_t> name25_bytes, short_name_bytes;
    for (size_t i = 0; i < 25; i++) {
        name25_bytes[r + 16 + i] = (uint8_t)name25[i];
        short_name_bytes[r + 16 + i] = i < 3 ? (uint8_t)"Eve"[i] : 0;
    }
    struct Case {
        const char* what;
        std::function<void()> act;
        std::map<size_t, uint8_t> expected;
    };
    const Case cases[] = {
        {"attribute 42 to its shown value folds the improvement", [] { set_soldier_byte(1, 42, 42); },
         {{r + 42, 42}, {r + 53, 0}}},
        {"attribute 48 to 300 keeps the low byte", [] { set_soldier_byte(1, 48, 300); }, {{r + 48, 44}, {r + 59, 0}}},
        {"bravery 110", [] { set_soldier_byte(1, 52, 110); }, {{r + 52, 0}}},
        {"bravery 0", [] { set_soldier_byte(1, 52, 0); }, {{r + 52, 11}}},
        {"bravery 255", [] { set_soldier_byte(1, 52, 255); }, {{r + 52, 242}}},
        {"bravery 105", [] { set_soldier_byte(1, 52, 105); }, {{r + 52, 1}}},
        {"health folds its own improvement", [] { set_soldier_byte(1, 43, 99); }, {{r + 43, 99}, {r + 54, 0}}},
        {"rank", [] { set_soldier_byte(1, 0, 0xFF); }, {{r + 0, 0xFF}}},
        {"second byte of the status code", [] { set_soldier_byte(1, 1, 0); }, {{r + 1, 0}}},
        {"psionic skill leaves the armour byte after it", [] { set_soldier_byte(1, 51, 66); }, {{r + 51, 66}}},
        {"days wounded", [] { set_soldier_byte(1, 12, 5); }, {{r + 12, 5}}},
        {"psionic strength has no improvement", [] { set_soldier_byte(1, 50, 77); }, {{r + 50, 77}}},
        {"armour", [] { set_soldier_byte(1, 62, 3); }, {{r + 62, 3}}},
        {"kills -1", [] { set_soldier_word(1, 10, -1); }, {{r + 10, 0xFF}, {r + 11, 0xFF}}},
        {"kills 9999", [] { set_soldier_word(1, 10, 9999); }, {{r + 10, 0x0F}, {r + 11, 0x27}}},
        {"short name clears the rest of the field", [] { EXPECT_EQ(set_soldier_name(1, "Eve"), 0); },
         short_name_bytes},
        {"name of 25 characters", [name25] { EXPECT_EQ(set_soldier_name(1, name25.c_str()), 0); }, name25_bytes},
        {"name of 26 characters is refused", [name25] { EXPECT_EQ(set_soldier_name(1, (name25 + "z").c_str()), 1); },
         {}},
    };
    const Bytes file = soldier_file();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "GAME_1" / "SOLDIER.DAT", file);
        ASSERT_EQ(load_soldiers("GAME_1\\"), 0);
        Bytes before(soldier_buffer, soldier_buffer + SOLDIER_BUFFER_SIZE);
        c.act();
        std::map<size_t, uint8_t> changed = changes(before.data(), soldier_buffer, SOLDIER_BUFFER_SIZE);
        // A byte set to the value it held does not show as a change.
        std::map<size_t, uint8_t> expected;
        for (auto [at, value] : c.expected)
            if (before[at] != value) expected[at] = value;
        EXPECT_EQ(changed, expected);
    }
    // Setting what is shown shows it afterwards, except the steps of ten.
    set_soldier_byte(2, 45, 123);
    EXPECT_EQ(get_soldier_byte(2, 45), 123);
    set_soldier_byte(2, 52, 105);
    EXPECT_EQ(get_soldier_byte(2, 52), 100);
    set_soldier_byte(2, 52, 255);
    EXPECT_EQ(get_soldier_byte(2, 52), 250);
}

TEST_F(SaveDir, SoldierNamesAreCutAtTwentyFiveCharacters) {
    Bytes file = soldier_file();
    memcpy(&file[SOLDIER_NAME], "Abcdefghijklmnopqrstuvwxy", 25);  // no NUL inside the field
    write_file(dir / "GAME_1" / "SOLDIER.DAT", file);
    ASSERT_EQ(load_soldiers("GAME_1\\"), 0);
    char name[32];
    memset(name, 'z', sizeof name);
    get_soldier_name(0, name);
    EXPECT_STREQ(name, "Abcdefghijklmnopqrstuvwxy");
    get_soldier_name(1, name);
    EXPECT_STREQ(name, "Bo");
}

TEST_F(SaveDir, SoldiersCountUpToTheFirstRecordNotInUse) {
    struct Case {
        const char* what;
        std::vector<uint8_t> first_name_bytes;  // byte 16 of records 0, 1, ...
        size_t length;
        int16_t count;
    };
    const Case cases[] = {
        {"record 0 empty", {0, 'A', 'B'}, 3 * 68, 0},
        {"three named, then an empty one", {'A', 'B', 'C', 0, 'E'}, 5 * 68, 3},
        {"a name starting with 0xA5 ends the count", {'A', 0xA5, 'C'}, 3 * 68, 1},
        {"a space counts, byte 31 does not", {' ', 31, 'C'}, 3 * 68, 1},
        {"two whole records", {'A', 'B'}, 136, 2},
        {"no whole record", {'A'}, 67, 0},
        {"the last record cut short", {'A', 'B', 'C'}, 3 * 68 - 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = varied_bytes(c.first_name_bytes.size() * 68, 5);
        for (size_t i = 0; i < c.first_name_bytes.size(); i++) file[i * 68 + 16] = c.first_name_bytes[i];
        file.resize(c.length);
        write_file(dir / "GAME_1" / "SOLDIER.DAT", file);
        ASSERT_EQ(load_soldiers("GAME_1\\"), 0);
        // Whatever lies in the buffer past the file is not looked at.
        for (int i = (int)(c.length / 68); i < SOLDIER_MAX_RECORDS; i++) soldier_buffer[i * 68 + 16] = 'X';
        EXPECT_EQ(count_soldiers(), c.count);
    }
    Bytes full = varied_bytes(SOLDIER_BUFFER_SIZE, 6);
    for (int i = 0; i < SOLDIER_MAX_RECORDS; i++) full[i * 68 + 16] = 'S';
    write_file(dir / "GAME_1" / "SOLDIER.DAT", full);
    ASSERT_EQ(load_soldiers("GAME_1\\"), 0);
    EXPECT_EQ(count_soldiers(), SOLDIER_MAX_RECORDS);
}

// ---------------------------------------------------------------------------
// Bases

Bytes base_file(size_t records) {
    Bytes b = varied_bytes(records * BASE_RECORD_SIZE, 31);
    for (size_t i = 0; i < records; i++) {
        char name[16];
        snprintf(name, sizeof name, "Base %zu", i);
        memcpy(&b[i * BASE_RECORD_SIZE], name, strlen(name) + 1);
    }
    return b;
}

TEST_F(SaveDir, BaseSettersChangeOnlyTheirBytes) {
    const size_t r = 2 * BASE_RECORD_SIZE;  // base 2
    std::map<size_t, uint8_t> name14, short_name;
    for (size_t i = 0; i < 15; i++) {
        name14[r + i] = i < 14 ? (uint8_t)"Fourteen chars"[i] : 0;
        short_name[r + i] = i < 3 ? (uint8_t)"Ann"[i] : 0;
    }
    struct Case {
        const char* what;
        std::function<void()> act;
        std::map<size_t, uint8_t> expected;
    };
    const Case cases[] = {
        {"facility kind", [] { set_base_byte(2, BASE_GRID + 7, 16); }, {{r + 29, 16}}},
        {"a byte of 256 stores 0", [] { set_base_byte(2, BASE_DAYS + 35, 256); }, {{r + 93, 0}}},
        {"engineers", [] { set_base_byte(2, BASE_ENGINEERS, 40); }, {{r + 94, 40}}},
        {"scientists", [] { set_base_byte(2, BASE_SCIENTISTS, 41); }, {{r + 95, 41}}},
        {"stores quantity -1", [] { set_base_word(2, BASE_STORES + 2 * 5, -1); }, {{r + 106, 0xFF}, {r + 107, 0xFF}}},
        {"last stores quantity", [] { set_base_word(2, BASE_STORES + 2 * 95, 9999); },
         {{r + 286, 0x0F}, {r + 287, 0x27}}},
        {"name of 14 characters ends with a NUL at 14, byte 15 kept",
         [] { EXPECT_EQ(set_base_name(2, "Fourteen chars"), 0); }, name14},
        {"short name", [] { EXPECT_EQ(set_base_name(2, "Ann"), 0); }, short_name},
        {"name of 15 characters is refused", [] { EXPECT_EQ(set_base_name(2, "Fifteen letters"), 1); }, {}},
    };
    Bytes file = base_file(8);
    file[r + 15] = 0x77;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "GAME_1" / "BASE.DAT", file);
        ASSERT_EQ(load_bases("GAME_1\\"), 0);
        Bytes before(base_buffer, base_buffer + BASE_BUFFER_SIZE);
        c.act();
        std::map<size_t, uint8_t> expected;
        for (auto [at, value] : c.expected)
            if (before[at] != value) expected[at] = value;
        EXPECT_EQ(changes(before.data(), base_buffer, BASE_BUFFER_SIZE), expected);
    }
    set_base_word(2, BASE_STORES + 2 * 95, 9999);
    EXPECT_EQ(get_base_word(2, BASE_STORES + 2 * 95), 9999);
    set_base_word(2, BASE_STORES, -300);
    EXPECT_EQ(get_base_word(2, BASE_STORES), -300);
    EXPECT_EQ(get_base_byte(2, BASE_ENGINEERS), file[r + 94]);
}

TEST_F(SaveDir, BaseNamesReadUpToTheirEnd) {
    Bytes file = base_file(8);
    memcpy(&file[BASE_RECORD_SIZE], "Fifteen letters0", 16);  // no NUL in the field
    write_file(dir / "GAME_1" / "BASE.DAT", file);
    ASSERT_EQ(load_bases("GAME_1\\"), 0);
    char name[BASE_NAME_SIZE];
    get_base_name(0, name);
    EXPECT_STREQ(name, "Base 0");
    get_base_name(1, name);
    EXPECT_STREQ(name, "Fifteen letters");
}

TEST_F(SaveDir, BasesCountUpToTheFirstRecordNotInUse) {
    struct Case {
        const char* what;
        std::vector<uint8_t> first_bytes;  // of the name of records 0 to 7
        int16_t count;
    };
    const Case cases[] = {
        {"record 0 empty", {0, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}, 0},
        {"three, whatever follows", {'A', 'B', 'C', 0, 'E', 'F', 'G', 'H'}, 3},
        {"0xA5 ends the count", {'A', 'B', 0xA5, 'D', 'E', 'F', 'G', 'H'}, 2},
        {"eight", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = base_file(8);
        for (size_t i = 0; i < 8; i++) file[i * BASE_RECORD_SIZE] = c.first_bytes[i];
        file.resize(BASE_BUFFER_SIZE, 'Z');  // a ninth record's name is never looked at
        write_file(dir / "GAME_1" / "BASE.DAT", file);
        ASSERT_EQ(load_bases("GAME_1\\"), 0);
        EXPECT_EQ(count_bases(), c.count);
    }
    // A file of two records: nothing of a longer earlier file shows through.
    write_file(dir / "GAME_2" / "BASE.DAT", base_file(2));
    ASSERT_EQ(load_bases("GAME_2\\"), 0);
    EXPECT_EQ(count_bases(), 2);
    // Only whole records are bases: one cut short holds its name but not
    // its stores, and what is edited there could not be written back.
    const struct {
        size_t length;
        int16_t count;
    } cut[] = {{0, 0}, {20, 0}, {BASE_RECORD_SIZE - 1, 0}, {300, 1}, {2 * BASE_RECORD_SIZE - 1, 1},
               {2 * BASE_RECORD_SIZE, 2}, {8 * BASE_RECORD_SIZE - 1, 7}};
    for (const auto& c : cut) {
        SCOPED_TRACE(c.length);
        Bytes file = base_file(8);
        file.resize(c.length);
        write_file(dir / "GAME_3" / "BASE.DAT", file);
        ASSERT_EQ(load_bases("GAME_3\\"), 0);
        EXPECT_EQ(count_bases(), c.count);
    }
}

// ---------------------------------------------------------------------------
// Craft

TEST_F(SaveDir, CraftOptionRepairsOnlyThePlayersDamagedCraft) {
    struct Record {
        uint8_t kind, damage, after;
    };
    const Record records[] = {
        {3, 7, 1}, {3, 0, 0}, {5, 7, 7}, {255, 9, 9}, {4, 1, 1}, {0, 200, 1}, {12, 0xFF, 0xFF}, {2, 2, 1},
    };
    Bytes file = varied_bytes(CRAFT_RECORDS * CRAFT_RECORD_SIZE, 41);
    for (size_t k = 0; k < CRAFT_RECORDS; k++) file[k * CRAFT_RECORD_SIZE] = 255;
    std::map<size_t, uint8_t> expected;
    for (size_t k = 0; k < std::size(records); k++) {
        file[k * CRAFT_RECORD_SIZE + CRAFT_KIND] = records[k].kind;
        file[k * CRAFT_RECORD_SIZE + CRAFT_DAMAGE] = records[k].damage;
        if (records[k].after != records[k].damage) expected[k * CRAFT_RECORD_SIZE + CRAFT_DAMAGE] = records[k].after;
    }
    write_file(dir / "GAME_1" / "CRAFT.DAT", file);
    ASSERT_EQ(load_crafts("GAME_1\\"), 0);
    Bytes before(craft_buffer, craft_buffer + CRAFT_BUFFER_SIZE);
    apply_craft_option();
    EXPECT_EQ(changes(before.data(), craft_buffer, CRAFT_BUFFER_SIZE), expected);
    Bytes once(craft_buffer, craft_buffer + CRAFT_BUFFER_SIZE);
    apply_craft_option();
    EXPECT_EQ(Bytes(craft_buffer, craft_buffer + CRAFT_BUFFER_SIZE), once);
    // Only the image changed.
    EXPECT_EQ(read_file(dir / "GAME_1" / "CRAFT.DAT"), file);
}

TEST_F(SaveDir, CraftBytesTakeTheOffsetFirst) {
    write_file(dir / "GAME_1" / "CRAFT.DAT", varied_bytes(CRAFT_RECORDS * CRAFT_RECORD_SIZE, 43));
    ASSERT_EQ(load_crafts("GAME_1\\"), 0);
    Bytes before(craft_buffer, craft_buffer + CRAFT_BUFFER_SIZE);
    set_craft_byte(CRAFT_DAMAGE, 2, 300);
    std::map<size_t, uint8_t> expected;
    if (before[2 * 104 + 10] != 44) expected[2 * 104 + 10] = 44;
    EXPECT_EQ(changes(before.data(), craft_buffer, CRAFT_BUFFER_SIZE), expected);
    EXPECT_EQ(get_craft_byte(CRAFT_DAMAGE, 2), 44);
    EXPECT_EQ(get_craft_byte(CRAFT_KIND, 3), before[3 * 104]);
}

TEST_F(SaveDir, ShortCraftFileKeepsItsLength) {
    Bytes file(3 * CRAFT_RECORD_SIZE + 5, 0);
    for (size_t k = 0; k < 3; k++) file[k * CRAFT_RECORD_SIZE + CRAFT_DAMAGE] = 50;  // kind 0, damaged
    write_file(dir / "GAME_1" / "CRAFT.DAT", file);
    ASSERT_EQ(load_crafts("GAME_1\\"), 0);
    apply_craft_option();
    ASSERT_EQ(save_crafts("GAME_1\\"), 0);
    Bytes saved = read_file(dir / "GAME_1" / "CRAFT.DAT");
    ASSERT_EQ(saved.size(), file.size());
    for (size_t k = 0; k < 3; k++) EXPECT_EQ(saved[k * CRAFT_RECORD_SIZE + CRAFT_DAMAGE], 1);
}

}  // namespace
