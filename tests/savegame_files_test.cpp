// The game files as whole images: load and save give back every byte, files
// too long for their buffers are refused, and a save that fails at any step
// leaves the old file as it was with no temporary file behind.
#include <map>

#include "platform/testing.h"
#include "savegame_test_util.h"

#include "savegame/bases.h"
#include "savegame/crafts.h"
#include "savegame/funds.h"
#include "savegame/soldiers.h"

namespace {

using namespace savegame_test;

struct Kind {
    const char* file;
    int32_t limit;
    int16_t (*load)(const char*);
    int16_t (*save)(const char*);
    uint8_t** buffer;
    int32_t* length;
};

const Kind kinds[] = {
    {"SOLDIER.DAT", SOLDIER_BUFFER_SIZE, load_soldiers, save_soldiers, &soldier_buffer, &soldier_length},
    {"BASE.DAT", BASE_BUFFER_SIZE, load_bases, save_bases, &base_buffer, &base_length},
    {"CRAFT.DAT", CRAFT_BUFFER_SIZE, load_crafts, save_crafts, &craft_buffer, &craft_length},
};

TEST_F(SaveDir, LoadAndSaveGiveBackEveryByteAtAnyLength) {
    for (const Kind& k : kinds) {
        fs::remove_all(dir / "GAME_4");
        const int32_t lengths[] = {0, 1, 67, 68, 292, 1000, 2336, k.limit - 1, k.limit};
        for (int32_t n : lengths) {
            SCOPED_TRACE(std::string(k.file) + " of " + std::to_string(n) + " bytes");
            Bytes original = varied_bytes((size_t)n, (unsigned)n);
            write_file(dir / "GAME_4" / k.file, original);
            ASSERT_EQ(k.load("GAME_4\\"), 0);
            EXPECT_EQ(*k.length, n);
            ASSERT_EQ(k.save("GAME_4\\"), 0);
            EXPECT_EQ(read_file(dir / "GAME_4" / k.file), original);
            EXPECT_EQ(names_in(dir / "GAME_4"), std::set<std::string>{k.file});
        }
    }
}

TEST_F(SaveDir, FileOneByteOverTheLimitIsRefused) {
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        Bytes earlier = varied_bytes(100, 7);
        write_file(dir / "GAME_1" / k.file, earlier);
        ASSERT_EQ(k.load("GAME_1\\"), 0);

        Bytes too_long = varied_bytes((size_t)k.limit + 1, 8);
        write_file(dir / "GAME_1" / k.file, too_long);
        EXPECT_EQ(k.load("GAME_1\\"), 2);
        EXPECT_EQ(*k.length, 100);
        EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), *k.buffer));
        EXPECT_EQ(read_file(dir / "GAME_1" / k.file), too_long);
    }
}

TEST_F(SaveDirWithMessages, TooLongFileIsNamedWithItsLength) {
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        write_file(dir / "GAME_6" / k.file, varied_bytes((size_t)k.limit + 1, 1));
        last_game_file_message[0] = 0;
        EXPECT_EQ(k.load("GAME_6\\"), 2);
        EXPECT_TRUE(contains(last_game_file_message, std::string("GAME_6\\") + k.file)) << last_game_file_message;
        EXPECT_TRUE(contains(last_game_file_message, std::to_string(k.limit + 1) + " ")) << last_game_file_message;
    }
}

TEST_F(SaveDir, MissingFilesAndDirectoriesCannotBeLoaded) {
    fs::create_directories(dir / "GAME_2" / "SOLDIER.DAT");  // a directory, not a file
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        EXPECT_EQ(k.load("GAME_9\\"), 1);
        EXPECT_EQ(k.load(""), 1);
    }
    EXPECT_EQ(load_soldiers("GAME_2\\"), 1);
    EXPECT_EQ(load_funds("GAME_9\\"), 1);
}

struct Failure {
    DosFailOp op;
    int16_t result;
};

const Failure failures[] = {
    {DOS_FAIL_CREATE, 1}, {DOS_FAIL_WRITE, 2}, {DOS_FAIL_SYNC, 2}, {DOS_FAIL_CLOSE, 2}, {DOS_FAIL_RENAME, 3},
};

TEST_F(SaveDir, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    for (const Kind& k : kinds) {
        for (const Failure& f : failures) {
            SCOPED_TRACE(std::string(k.file) + " failing operation " + std::to_string(f.op));
            Bytes original = varied_bytes(2000, 3);
            write_file(dir / "GAME_1" / k.file, original);
            write_file(dir / "GAME_1" / "LIGLOB.DAT", varied_bytes(40, 4));
            std::set<std::string> before = names_in(dir / "GAME_1");
            ASSERT_EQ(k.load("GAME_1\\"), 0);
            (*k.buffer)[5] ^= 0xFF;

            dos_inject_failure(f.op, 1);
            EXPECT_EQ(k.save("GAME_1\\"), f.result);
            dos_clear_failures();
            EXPECT_EQ(read_file(dir / "GAME_1" / k.file), original);
            EXPECT_EQ(names_in(dir / "GAME_1"), before);

            // Without the failure the same save goes through.
            ASSERT_EQ(k.save("GAME_1\\"), 0);
            Bytes changed = original;
            changed[5] ^= 0xFF;
            EXPECT_EQ(read_file(dir / "GAME_1" / k.file), changed);
            EXPECT_EQ(names_in(dir / "GAME_1"), before);
        }
    }
}

TEST_F(SaveDir, SaveReplacesTheOldFileUnderItsOwnNameAndPermissions) {
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.file);
        fs::remove_all(dir / "game_1");
        std::string lower = k.file;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        Bytes original = varied_bytes(500, 9);
        write_file(dir / "game_1" / lower, original);
        ASSERT_EQ(chmod((dir / "game_1" / lower).string().c_str(), 0640), 0);

        ASSERT_EQ(k.load("GAME_1\\"), 0);
        (*k.buffer)[0] ^= 0x55;
        ASSERT_EQ(k.save("GAME_1\\"), 0);
        EXPECT_EQ(names_in(dir / "game_1"), std::set<std::string>{lower});
        Bytes changed = original;
        changed[0] ^= 0x55;
        EXPECT_EQ(read_file(dir / "game_1" / lower), changed);
#ifndef _WIN32  // Windows has no permission bits beyond the read-only attribute
        struct stat st;
        ASSERT_EQ(stat((dir / "game_1" / lower).string().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
    }
}

// A game file without any write permission (DOS's read-only attribute)
// could not be created anew in its place, so no save replaces it.
TEST_F(SaveDir, ReadOnlyFilesAreNotReplaced) {
    ASSERT_TRUE(make_game(dir / "GAME_3", 5));
    const fs::path game = dir / "GAME_3";
    struct Case {
        const char* file;
        int16_t (*save)(const char*);
        int16_t result;
    };
    const Case cases[] = {
        {"SOLDIER.DAT", save_soldiers, SAVE_READ_ONLY}, {"BASE.DAT", save_bases, SAVE_READ_ONLY},
        {"CRAFT.DAT", save_crafts, SAVE_READ_ONLY}, {"BASE.DAT", save_bases_and_crafts, SAVE_READ_ONLY},
        {"CRAFT.DAT", save_bases_and_crafts, SAVE_READ_ONLY}, {"LIGLOB.DAT", save_funds, SAVE_READ_ONLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(load_soldiers("GAME_3\\"), 0);
        ASSERT_EQ(load_bases("GAME_3\\"), 0);
        ASSERT_EQ(load_crafts("GAME_3\\"), 0);
        ASSERT_EQ(load_funds("GAME_3\\"), 0);
        soldier_buffer[0] ^= 1;
        base_buffer[0] ^= 1;
        craft_buffer[0] ^= 1;
        set_funds(12345);
        std::map<std::string, Bytes> before;
        for (const char* f : {"SOLDIER.DAT", "BASE.DAT", "CRAFT.DAT", "LIGLOB.DAT"}) before[f] = read_file(game / f);
        const std::set<std::string> names = names_in(game);
        ASSERT_EQ(chmod((game / c.file).string().c_str(), 0444), 0);
        EXPECT_EQ(c.save("GAME_3\\"), c.result);
        ASSERT_EQ(chmod((game / c.file).string().c_str(), 0644), 0);
        for (const auto& [f, bytes] : before) EXPECT_EQ(read_file(game / f), bytes) << f;
        EXPECT_EQ(names_in(game), names);
    }
}

TEST_F(SaveDir, BasesAndCraftsAreReplacedTogetherOrNotAtAll) {
    ASSERT_TRUE(make_game(dir / "GAME_2", 11));
    const Bytes old_bases = read_file(dir / "GAME_2" / "BASE.DAT");
    const Bytes old_crafts = read_file(dir / "GAME_2" / "CRAFT.DAT");
    const std::set<std::string> before = names_in(dir / "GAME_2");

    struct Case {
        DosFailOp op;
        int n;  // the first, second or third of its kind fails (the third
                // create and sync, and the first rename, are the journal's)
        int16_t result;
    };
    const Case cases[] = {
        {DOS_FAIL_CREATE, 1, 1}, {DOS_FAIL_CREATE, 2, 1}, {DOS_FAIL_WRITE, 1, 2}, {DOS_FAIL_WRITE, 2, 2},
        {DOS_FAIL_SYNC, 1, 2},   {DOS_FAIL_SYNC, 2, 2},   {DOS_FAIL_CLOSE, 1, 2}, {DOS_FAIL_CLOSE, 2, 2},
        {DOS_FAIL_CREATE, 3, 1}, {DOS_FAIL_SYNC, 3, 1},   {DOS_FAIL_RENAME, 1, 1}, {DOS_FAIL_RENAME, 2, 3},
        {DOS_FAIL_RENAME, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("operation " + std::to_string(c.op) + " number " + std::to_string(c.n));
        ASSERT_EQ(load_crafts("GAME_2\\"), 0);
        ASSERT_EQ(load_bases("GAME_2\\"), 0);
        set_base_byte(0, BASE_ENGINEERS, get_base_byte(0, BASE_ENGINEERS) + 1);
        set_craft_byte(CRAFT_KIND, 0, get_craft_byte(CRAFT_KIND, 0) + 1);
        dos_inject_failure(c.op, c.n);
        EXPECT_EQ(save_bases_and_crafts("GAME_2\\"), c.result);
        dos_clear_failures();
        EXPECT_EQ(read_file(dir / "GAME_2" / "BASE.DAT"), old_bases);
        EXPECT_EQ(read_file(dir / "GAME_2" / "CRAFT.DAT"), old_crafts);
        EXPECT_EQ(names_in(dir / "GAME_2"), before);
    }

    ASSERT_EQ(save_bases_and_crafts("GAME_2\\"), 0);
    Bytes new_bases = old_bases, new_crafts = old_crafts;
    new_bases[BASE_ENGINEERS]++;
    new_crafts[CRAFT_KIND]++;
    EXPECT_EQ(read_file(dir / "GAME_2" / "BASE.DAT"), new_bases);
    EXPECT_EQ(read_file(dir / "GAME_2" / "CRAFT.DAT"), new_crafts);
    EXPECT_EQ(names_in(dir / "GAME_2"), before);
}

TEST_F(SaveDir, GamesOfMkgameComeBackUnchanged) {
    for (unsigned seed : {1u, 2u, 31337u}) {
        SCOPED_TRACE(seed);
        fs::path game = dir / "GAME_3";
        fs::remove_all(game);
        ASSERT_TRUE(make_game(game, seed));
        std::vector<Bytes> before;
        for (const char* name : {"SOLDIER.DAT", "BASE.DAT", "CRAFT.DAT", "LIGLOB.DAT"})
            before.push_back(read_file(game / name));
        ASSERT_EQ(load_soldiers("GAME_3\\"), 0);
        ASSERT_EQ(load_crafts("GAME_3\\"), 0);
        ASSERT_EQ(load_bases("GAME_3\\"), 0);
        ASSERT_EQ(load_funds("GAME_3\\"), 0);
        ASSERT_EQ(save_soldiers("GAME_3\\"), 0);
        ASSERT_EQ(save_bases_and_crafts("GAME_3\\"), 0);
        ASSERT_EQ(save_funds("GAME_3\\"), 0);
        int i = 0;
        for (const char* name : {"SOLDIER.DAT", "BASE.DAT", "CRAFT.DAT", "LIGLOB.DAT"})
            EXPECT_EQ(read_file(game / name), before[i++]) << name;
        EXPECT_EQ(names_in(game).size(), 5u);
    }
}

}  // namespace
