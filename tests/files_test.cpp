// The host layer's files: links never followed, FIFOs never waited on,
// bounded reads, the exchange and its way back, the player's own place.
#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_text(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

std::string peeked(const char* path, size_t max, int* result) {
    uint8_t* bytes;
    size_t length;
    *result = dos_peek_file(path, max, &bytes, &length);
    std::string text = bytes ? std::string((const char*)bytes, length) : std::string();
    free(bytes);
    return text;
}

class Files : public ::testing::Test {
protected:
    fs::path dir;
    fs::path old_cwd;
    void SetUp() override {
        old_cwd = fs::current_path();
        // One folder a test (the runs of ctest -j go side by side).
        dir = fs::path(KOR_BUILD_DIR) /
              (std::string("files-test-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "GAME_1");
        fs::current_path(dir);
        dos_clear_failures();
        dos_clear_cause();
    }
    void TearDown() override {
        dos_clear_failures();
        fs::current_path(old_cwd);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST_F(Files, PeekReadsAWholeRegularFileUpToItsBound) {
    write_text("GAME_1/SOLDIER.DAT", std::string(100, 'x'));
    struct Case {
        const char* path;
        size_t max;
        int result;
        size_t length;
    } cases[] = {
        {"GAME_1\\SOLDIER.DAT", 100, DOS_PEEK_READ, 100},
        {"game_1\\soldier.dat", 1000, DOS_PEEK_READ, 100},
        {"GAME_1\\SOLDIER.DAT", 99, DOS_PEEK_TOO_LONG, 0},
        {"GAME_1\\BASE.DAT", 100, DOS_PEEK_MISSING, 0},
        {"GAME_2\\BASE.DAT", 100, DOS_PEEK_MISSING, 0},
        {"GAME_1", 100, DOS_PEEK_NOT_A_FILE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.max));
        int result;
        EXPECT_EQ(peeked(c.path, c.max, &result).size(), c.length);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(Files, RemoveTakesOnlyARegularFileAndRemoveDirOnlyAnEmptyDirectory) {
    write_text("GAME_1/A.DAT", "a");
    fs::create_directories("GAME_1/SUB");
    EXPECT_EQ(dos_remove("GAME_1\\SUB"), 2);
    EXPECT_EQ(dos_remove("GAME_1\\NONE.DAT"), 1);
    EXPECT_EQ(dos_remove_dir("GAME_1"), 1);          // not empty
    EXPECT_EQ(dos_remove_dir("GAME_1\\A.DAT"), 1);   // no directory
    EXPECT_EQ(dos_remove("game_1\\a.dat"), 0);
    EXPECT_EQ(dos_remove_dir("GAME_1\\SUB"), 0);
    EXPECT_TRUE(names_in("GAME_1").empty());
}

// The exchange puts the new file in and tells what it swapped out: when the
// game saved meanwhile, its version goes back in place.
TEST_F(Files, TheExchangeTellsWhatItDisplacedAndSwapsBack) {
    write_text("GAME_1/BASE.DAT", "old");
    DosReplacement r;
    ASSERT_EQ(dos_prepare_replace(&r, "GAME_1\\BASE.DAT", "BASE.$$$", "new!", 4), DOS_REPLACE_OK);
    ASSERT_EQ(dos_can_exchange(&r), 1);
    write_text("GAME_1/BASE.DAT", "the game's");  // saved between the check and the finish
    ASSERT_EQ(dos_finish_replace(&r), DOS_REPLACE_OK);
    EXPECT_EQ(r.exchanged, 1);
    EXPECT_EQ(r.displaced_state, 0);
    EXPECT_EQ(std::string((const char*)r.displaced_bytes, r.displaced_length), "the game's");
    EXPECT_EQ(read_text("GAME_1/BASE.DAT"), "new!");
    ASSERT_EQ(dos_swap_back(&r), 0);
    EXPECT_EQ(read_text("GAME_1/BASE.DAT"), "the game's");
    EXPECT_EQ(dos_swap_back(&r), 1);  // once only
    char kept[512];
    ASSERT_EQ(dos_keep_new_contents(&r, kept, sizeof kept), 0);
    dos_release_replace(&r);
    EXPECT_EQ(read_text("GAME_1/BASE.$$$"), "new!");
    EXPECT_EQ(read_text("GAME_1/BASE.DAT"), "the game's");

    // Nothing changed meanwhile: the old file is what was displaced, and
    // the release removes it.
    fs::remove("GAME_1/BASE.$$$");
    ASSERT_EQ(dos_prepare_replace(&r, "GAME_1\\BASE.DAT", "BASE.$$$", "newer", 5), DOS_REPLACE_OK);
    ASSERT_EQ(dos_finish_replace(&r), DOS_REPLACE_OK);
    EXPECT_EQ(std::string((const char*)r.displaced_bytes, r.displaced_length), "the game's");
    // The undo of an exchange is the exchange back.
    ASSERT_EQ(dos_undo_replace(&r), DOS_REPLACE_OK);
    EXPECT_EQ(read_text("GAME_1/BASE.DAT"), "the game's");
    dos_release_replace(&r);
    EXPECT_EQ(names_in("GAME_1"), std::set<std::string>{"BASE.DAT"});
}

// A file system without the exchange: the finish is a rename, and it looks
// at the file just before it; a file no longer as it was read stays.
TEST_F(Files, WithoutAnExchangeTheRenameLooksFirst) {
    write_text("GAME_1/CRAFT.DAT", "old");
    DosReplacement r;
    ASSERT_EQ(dos_prepare_replace(&r, "GAME_1\\CRAFT.DAT", "CRAFT.$$$", "new", 3), DOS_REPLACE_OK);
    dos_inject_failure(DOS_FAIL_NO_EXCHANGE, 1);
    EXPECT_EQ(dos_finish_replace(&r), DOS_REPLACE_OK);
    EXPECT_EQ(r.exchanged, 0);
    EXPECT_EQ(std::string((const char*)r.displaced_bytes, r.displaced_length), "old");
    EXPECT_EQ(dos_swap_back(&r), 1);
    dos_release_replace(&r);
    EXPECT_EQ(read_text("GAME_1/CRAFT.DAT"), "new");

    ASSERT_EQ(dos_prepare_replace(&r, "GAME_1\\CRAFT.DAT", "CRAFT.$$$", "newer", 5), DOS_REPLACE_OK);
    write_text("GAME_1/CRAFT.DAT", "the game's");
    dos_inject_failure(DOS_FAIL_NO_EXCHANGE, 1);
    EXPECT_EQ(dos_finish_replace(&r), DOS_REPLACE_NOT_REPLACED);
    EXPECT_EQ(std::string((const char*)r.displaced_bytes, r.displaced_length), "the game's");
    dos_release_replace(&r);
    EXPECT_EQ(read_text("GAME_1/CRAFT.DAT"), "the game's");
    EXPECT_EQ(names_in("GAME_1"), std::set<std::string>{"CRAFT.DAT"});
}

TEST_F(Files, ANewFileOrARewriteInPlaceIsNoExchange) {
    DosReplacement r;
    ASSERT_EQ(dos_prepare_replace(&r, "GAME_1\\LIGLOB.DAT", "LIGLOB.$$$", "1234", 4), DOS_REPLACE_OK);
    EXPECT_EQ(dos_can_exchange(&r), 0);
    EXPECT_EQ(dos_finish_replace(&r), DOS_REPLACE_OK);
    EXPECT_EQ(r.exchanged, 0);
    dos_release_replace(&r);
    dos_inject_failure(DOS_FAIL_CHOWN, 1);  // no temporary file: in place
    ASSERT_EQ(dos_prepare_replace(&r, "GAME_1\\LIGLOB.DAT", "LIGLOB.$$$", "5678", 4), DOS_REPLACE_OK);
    EXPECT_EQ(r.way, 2);
    EXPECT_EQ(dos_can_exchange(&r), 0);
    EXPECT_EQ(dos_finish_replace(&r), DOS_REPLACE_OK);
    dos_release_replace(&r);
    EXPECT_EQ(read_text("GAME_1/LIGLOB.DAT"), "5678");
}

#ifndef _WIN32
// A link where a file or folder of ours should be is never followed: not to
// read, write, replace, list or remove, and it stays as it is.
TEST_F(Files, ALinkIsNeverFollowedAndLeftAsItIs) {
    const fs::path outside = dir / "elsewhere";
    write_text(outside / "real.dat", "theirs");
    write_text(outside / "inside" / "victim.dat", "theirs too");
    fs::create_symlink(outside / "real.dat", "GAME_1/SOLDIER.DAT");
    fs::create_symlink(outside / "real.dat", "GAME_1/BASE.$$$");  // a planted leftover
    fs::create_symlink(outside / "inside", "GAME_1/FOLDER");
    write_text("GAME_1/BASE.DAT", "ours");

    int peek;
    peeked("GAME_1\\SOLDIER.DAT", 100, &peek);
    EXPECT_EQ(peek, DOS_PEEK_NOT_A_FILE);
    EXPECT_EQ(dos_open("GAME_1\\SOLDIER.DAT", "rb"), nullptr);
    EXPECT_EQ(dos_open("GAME_1\\SOLDIER.DAT", "wb"), nullptr);
    EXPECT_EQ(dos_open("GAME_1\\SOLDIER.DAT", "r+b"), nullptr);
    EXPECT_EQ(dos_file_exists("GAME_1\\SOLDIER.DAT"), 0);
    EXPECT_EQ(dos_file_length("GAME_1\\SOLDIER.DAT"), -1);
    EXPECT_EQ(dos_replace_file("GAME_1\\SOLDIER.DAT", "SOLDIER.$$$", "junk", 4), DOS_REPLACE_NOT_CREATED);
    EXPECT_EQ(dos_replace_file("GAME_1\\BASE.DAT", "BASE.$$$", "junk", 4), DOS_REPLACE_NOT_CREATED);
    EXPECT_EQ(dos_rename("GAME_1\\BASE.DAT", "GAME_1\\SOLDIER.DAT"), 1);
    EXPECT_EQ(dos_remove("GAME_1\\SOLDIER.DAT"), 2);
    EXPECT_EQ(dos_remove("GAME_1\\FOLDER\\victim.dat"), 1);
    EXPECT_EQ(dos_remove_dir("GAME_1\\FOLDER"), 1);
    EXPECT_EQ(dos_make_dir("GAME_1\\FOLDER\\NEW"), 1);
    EXPECT_EQ(dos_open("GAME_1\\FOLDER\\victim.dat", "wb"), nullptr);
    EXPECT_EQ(dos_dir_exists("GAME_1\\FOLDER"), 0);
    DosDirEntry entries[8];
    EXPECT_EQ(dos_list_dir("GAME_1\\FOLDER", entries, 8), -1);

    int found = dos_list_dir("GAME_1", entries, 8);
    ASSERT_EQ(found, 4);
    for (int i = 0; i < found; i++) {
        SCOPED_TRACE(entries[i].name);
        bool ours = strcmp(entries[i].name, "BASE.DAT") == 0;
        EXPECT_EQ(entries[i].is_link, ours ? 0 : 1);
        EXPECT_EQ(entries[i].is_file, ours ? 1 : 0);
        EXPECT_EQ(entries[i].is_dir, 0);
    }

    EXPECT_EQ(read_text(outside / "real.dat"), "theirs");
    EXPECT_EQ(read_text(outside / "inside" / "victim.dat"), "theirs too");
    EXPECT_EQ(names_in(outside / "inside"), std::set<std::string>{"victim.dat"});
    EXPECT_EQ(read_text("GAME_1/BASE.DAT"), "ours");
    EXPECT_TRUE(fs::is_symlink("GAME_1/SOLDIER.DAT"));
    EXPECT_TRUE(fs::is_symlink("GAME_1/BASE.$$$"));
    EXPECT_TRUE(fs::is_symlink("GAME_1/FOLDER"));
}

// KORBAK at the start of a path may be a link of the player's own to a real
// directory; the same link deeper in a path, or to a file, is not followed.
TEST_F(Files, OnlyAKorbakLinkOfTheUsersOwnIsFollowed) {
    fs::create_directories(dir / "disk2" / "backups");
    fs::create_symlink(dir / "disk2" / "backups", "KORBAK");
    fs::create_symlink(dir / "disk2" / "backups", "GAME_1/KORBAK");
    EXPECT_EQ(dos_dir_exists("KORBAK"), 1);
    EXPECT_EQ(dos_make_dir("KORBAK\\GAME_1"), 0);
    EXPECT_TRUE(fs::is_directory(dir / "disk2" / "backups" / "GAME_1"));
    EXPECT_EQ(dos_replace_file("korbak\\GAME_1\\SEQ", "SEQ.$$$", "1", 1), DOS_REPLACE_OK);
    EXPECT_EQ(read_text(dir / "disk2" / "backups" / "GAME_1" / "SEQ"), "1");
    EXPECT_EQ(dos_make_dir("GAME_1\\KORBAK\\X"), 1);
    EXPECT_EQ(dos_check_private_dir("KORBAK"), DOS_PRIVATE_LINK);
    if (geteuid() == 0) {
        // Made by another user: not followed by root.
        fs::remove("KORBAK");
        fs::create_symlink(dir / "disk2" / "backups", "KORBAK");
        ASSERT_EQ(lchown("KORBAK", 65534, 65534), 0);
        EXPECT_EQ(dos_dir_exists("KORBAK"), 0);
        EXPECT_EQ(dos_make_dir("KORBAK\\GAME_2"), 1);
        EXPECT_FALSE(fs::exists(dir / "disk2" / "backups" / "GAME_2"));
    }
}

// A FIFO or a device is refused at once, never waited on.
TEST_F(Files, AFifoOrADeviceIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo("GAME_1/KORVADEN.JNL", 0600), 0);
    int peek;
    peeked("GAME_1\\KORVADEN.JNL", 100, &peek);
    EXPECT_EQ(peek, DOS_PEEK_NOT_A_FILE);
    peeked("/dev/zero", 100, &peek);
    EXPECT_EQ(peek, DOS_PEEK_NOT_A_FILE);
    EXPECT_EQ(dos_open("GAME_1\\KORVADEN.JNL", "rb"), nullptr);
    EXPECT_EQ(dos_open("GAME_1\\KORVADEN.JNL", "wb"), nullptr);
    EXPECT_EQ(dos_replace_file("GAME_1\\KORVADEN.JNL", "KORVADEN.$JN", "x", 1), DOS_REPLACE_NOT_CREATED);
    EXPECT_EQ(dos_remove("GAME_1\\KORVADEN.JNL"), 2);
    DosLock* lock = nullptr;
    EXPECT_EQ(dos_lock("GAME_1\\KORVADEN.JNL", 0, &lock), 2);
    EXPECT_EQ(names_in("GAME_1"), std::set<std::string>{"KORVADEN.JNL"});
}

// The own place: used only when it is a real directory of the user's that
// nobody else may write; made 0700 with its parents.
TEST_F(Files, ThePrivatePlaceIsCheckedAndMadeClosed) {
    const std::string place = (dir / "state" / "korvaden").string();
    EXPECT_EQ(dos_check_private_dir(place.c_str()), DOS_PRIVATE_MISSING);
    ASSERT_EQ(dos_make_private_dir(place.c_str()), 0);
    EXPECT_EQ(fs::status(dir / "state").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(place).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(dos_check_private_dir(place.c_str()), DOS_PRIVATE_OK);
    struct Case {
        unsigned mode;
        int result;
    } modes[] = {{0700, DOS_PRIVATE_OK}, {0755, DOS_PRIVATE_OK}, {0770, DOS_PRIVATE_OPEN}, {0702, DOS_PRIVATE_OPEN}};
    for (const Case& c : modes) {
        ASSERT_EQ(chmod(place.c_str(), c.mode), 0);
        EXPECT_EQ(dos_check_private_dir(place.c_str()), c.result) << std::oct << c.mode;
    }
    ASSERT_EQ(chmod(place.c_str(), 0700), 0);
    fs::create_symlink(place, dir / "state" / "link");
    EXPECT_EQ(dos_check_private_dir((dir / "state" / "link").string().c_str()), DOS_PRIVATE_LINK);
    write_text(dir / "state" / "file", "x");
    EXPECT_EQ(dos_check_private_dir((dir / "state" / "file").string().c_str()), DOS_PRIVATE_UNKNOWN);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(place.c_str(), 65534, 65534), 0);
        EXPECT_EQ(dos_check_private_dir(place.c_str()), DOS_PRIVATE_FOREIGN);
    }
}
#endif

}  // namespace
