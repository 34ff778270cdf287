// Saving over files that are not plain files of the user's own in a
// directory of the user's own: links, other owners, private files, files
// the user may not write, directories the user may not write, and the
// paired save of BASE.DAT and CRAFT.DAT when putting the old BASE.DAT back
// fails too. The cases of other users run in a child process that has
// become the user nobody (as setpriv or runuser would make it).
#ifdef _WIN32
#include <windows.h>
#else
#include <grp.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#endif

#include <atomic>
#include <map>
#include <functional>
#include <thread>

#include "platform/testing.h"
#include "savegame_test_util.h"

#include "savegame/backups.h"
#include "savegame/own_place.h"
#include "savegame/restore.h"
#include "savegame/transaction.h"
#include "savegame/bases.h"
#include "savegame/crafts.h"
#include "savegame/funds.h"
#include "savegame/soldiers.h"

// The separator of the host's paths, in what the saves tell.
#ifdef _WIN32
#define HOST_SEP "\\"
#else
#define HOST_SEP "/"
#endif

namespace {

using namespace savegame_test;

struct stat stat_of(const fs::path& path) {
    struct stat st {};
#ifndef _WIN32
    lstat(path.c_str(), &st);
#else
    stat(path.string().c_str(), &st);  // no inode numbers: st_ino is 0 for every file
#endif
    return st;
}

// Loads SOLDIER.DAT of GAME_1, flips one byte and saves it: the result.
int16_t change_soldiers() {
    if (load_soldiers("GAME_1\\") != 0) return 100;
    soldier_buffer[3] ^= 0xFF;
    return save_soldiers("GAME_1\\");
}

Bytes flipped(Bytes b, size_t at = 3) {
    b[at] ^= 0xFF;
    return b;
}

#ifndef _WIN32
TEST_F(SaveDir, LinkedGameFileIsLeftAloneAndNothingIsWrittenThroughIt) {
    const Bytes original = varied_bytes(700, 1);
    write_file(dir / "elsewhere" / "real.dat", original);
    fs::create_directories(dir / "GAME_1");
    fs::create_directories(dir / "links");
    // A chain: a relative link to an absolute one.
    fs::create_symlink(dir / "elsewhere" / "real.dat", dir / "links" / "absolute");
    fs::create_symlink("../links/absolute", dir / "GAME_1" / "SOLDIER.DAT");

    EXPECT_NE(change_soldiers(), SAVE_OK);
    EXPECT_TRUE(fs::is_symlink(dir / "GAME_1" / "SOLDIER.DAT"));
    EXPECT_TRUE(fs::is_symlink(dir / "links" / "absolute"));
    EXPECT_EQ(read_file(dir / "elsewhere" / "real.dat"), original);
    EXPECT_EQ(names_in(dir / "elsewhere"), std::set<std::string>{"real.dat"});
    EXPECT_EQ(names_in(dir / "GAME_1"), std::set<std::string>{"SOLDIER.DAT"});
}
#else
TEST_F(SaveDir, LinkedGameFileIsLeftAloneAndNothingIsWrittenThroughIt) {
    GTEST_SKIP() << "not on Windows: symbolic links need rights there";
}
#endif

#ifdef _WIN32
// The game holds SOLDIER.DAT open, letting others read it but neither write
// nor delete it: the editor reads it, and a save is refused as a failure,
// never told as a success, with the file as it was.
TEST_F(SaveDir, FileThatTheGameHoldsOpenIsReadAndItsSaveFails) {
    const Bytes original = varied_bytes(300, 4);
    write_file(dir / "GAME_1" / "SOLDIER.DAT", original);
    HANDLE held = CreateFileW((dir / "GAME_1" / "SOLDIER.DAT").wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_EQ(load_soldiers("GAME_1\\"), 0);
    soldier_buffer[3] ^= 0xFF;
    EXPECT_NE(save_soldiers("GAME_1\\"), SAVE_OK);
    CloseHandle(held);
    EXPECT_EQ(read_file(dir / "GAME_1" / "SOLDIER.DAT"), original);
    EXPECT_EQ(names_in(dir / "GAME_1"), std::set<std::string>{"SOLDIER.DAT"});
}
#endif

TEST_F(SaveDir, FileWithOtherNamesKeepsThemAll) {
    const Bytes original = varied_bytes(300, 2);
    write_file(dir / "GAME_1" / "SOLDIER.DAT", original);
    fs::create_hard_link(dir / "GAME_1" / "SOLDIER.DAT", dir / "copy.dat");
    const ino_t inode = stat_of(dir / "copy.dat").st_ino;
    ASSERT_EQ(change_soldiers(), SAVE_OK);
    EXPECT_EQ(read_file(dir / "copy.dat"), flipped(original));
    EXPECT_EQ(read_file(dir / "GAME_1" / "SOLDIER.DAT"), flipped(original));
    EXPECT_EQ(stat_of(dir / "GAME_1" / "SOLDIER.DAT").st_ino, inode);
}

#ifndef _WIN32
// Every mode that the temporary file shows while the save runs, seen by a
// watcher of the directory: none may let anyone more read it than the old
// file does.
TEST_F(SaveDir, TemporaryFileIsNeverMoreOpenThanTheOldFile) {
    const fs::path game = dir / "GAME_1";
    write_file(game / "SOLDIER.DAT", varied_bytes(SOLDIER_BUFFER_SIZE, 3));
    ASSERT_EQ(chmod((game / "SOLDIER.DAT").c_str(), 0600), 0);
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, game.c_str(), IN_CREATE), 0);
    std::atomic<bool> done{false};
    std::vector<unsigned> modes;
    std::thread watcher([&] {
        alignas(struct inotify_event) char events[4096];
        while (!done) {
            ssize_t n = read(watch, events, sizeof events);
            if (n <= 0) break;
            struct stat st;
            if (stat((game / "SOLDIER.$$$").c_str(), &st) == 0) modes.push_back(st.st_mode & 0777);
        }
    });
    for (int i = 0; i < 40; i++) ASSERT_EQ(change_soldiers(), SAVE_OK);
    done = true;
    write_file(game / "wake", {});
    watcher.join();
    close(watch);
    for (unsigned mode : modes) EXPECT_EQ(mode & ~0600u, 0u) << std::oct << mode;
    EXPECT_EQ(stat_of(game / "SOLDIER.DAT").st_mode & 0777, 0600u);
}

// The game saves one of the files in the moment the save writes a new file:
// after the save's first check, before any file takes its old one's place.
// Whenever that lands, the game's version is never lost: it stays in place
// (the save swaps it back, or checks just before its rename, puts back what
// it had put in place, and writes nothing), or it came after the save and
// is the file's contents.
TEST_F(SaveDir, TheGameSavingWhileANewFileIsWrittenKeepsItsVersion) {
    struct Case {
        const char* what;
        const char* temp;     // when this temporary file of the save appears ...
        const char* written;  // ... the game writes this file
        std::function<int16_t()> save;
    };
    auto pair = [] {
        if (load_crafts("GAME_1\\") != 0 || load_bases("GAME_1\\") != 0) return (int16_t)100;
        base_buffer[95] ^= 1;
        craft_buffer[10] ^= 1;
        return save_bases_and_crafts("GAME_1\\");
    };
    const Case cases[] = {
        {"soldiers", "SOLDIER.$$$", "SOLDIER.DAT", change_soldiers},
        {"the pair, BASE.DAT", "BASE.$$$", "BASE.DAT", pair},
        {"the pair, CRAFT.DAT", "CRAFT.$$$", "CRAFT.DAT", pair},
        {"funds", "TEMP01.DAT", "LIGLOB.DAT",
         [] {
             if (load_funds("GAME_1\\") != 0) return (int16_t)100;
             set_funds(-3);
             return save_funds("GAME_1\\");
         }},
    };
    const fs::path game = dir / "GAME_1";
    // With an exchange, and on a file system that has none (a plain rename).
    for (bool exchange : {true, false}) {
    for (const Case& c : cases) {
        int in_window = 0;
        for (int round = 0; round < 10; round++) {
            SCOPED_TRACE(std::string(c.what) + (exchange ? "" : ", no exchange") + ", round " + std::to_string(round));
            fs::remove_all(game);
            ASSERT_TRUE(make_game(game, 50 + (unsigned)round));
            const std::set<std::string> names = names_in(game);
            const Files before_save = [&] {
                Files f;
                for (const std::string& n : names) f[n] = read_file(game / n);
                return f;
            }();
            Bytes game_version = before_save.at(c.written);
            for (size_t i = 0; i < game_version.size(); i += 7) game_version[i] ^= 0x5A;
            int watch = inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(inotify_add_watch(watch, game.c_str(), IN_CREATE), 0);
            std::atomic<bool> saved_by_game{false};
            std::thread the_game([&] {
                alignas(struct inotify_event) char events[4096];
                while (!saved_by_game) {
                    ssize_t n = read(watch, events, sizeof events);
                    if (n <= 0) break;
                    for (char* p = events; p < events + n;) {
                        auto* e = (struct inotify_event*)p;
                        if (e->len && std::string(e->name) == c.temp && !saved_by_game) {
                            write_file(game / c.written, game_version);
                            saved_by_game = true;
                        }
                        p += sizeof(struct inotify_event) + e->len;
                    }
                }
            });
            if (!exchange) {
                dos_inject_failure(DOS_FAIL_NO_EXCHANGE, 1);
                dos_inject_another_failure(DOS_FAIL_NO_EXCHANGE, 2);
            }
            int16_t result = c.save();
            dos_clear_failures();
            if (!saved_by_game) write_file(game / "wake", {});
            the_game.join();
            close(watch);
            fs::remove(game / "wake");
            ASSERT_TRUE(saved_by_game);
            EXPECT_EQ(read_file(game / c.written), game_version) << "the game's version is in place";
            if (result == SAVE_DECLINED) {
                in_window++;
                for (const std::string& n : names) {
                    if (n != c.written) {
                        EXPECT_EQ(read_file(game / n), before_save.at(n)) << n << " as it was";
                    }
                }
            } else {
                EXPECT_EQ(result, SAVE_OK);
            }
            EXPECT_EQ(names_in(game), names) << "no file of ours stays";
        }
        printf("%s%s: the game saved within the save's window in %d of 10 rounds\n", c.what,
               exchange ? "" : " (no exchange)", in_window);
    }
    }
}
#else
TEST_F(SaveDir, TemporaryFileIsNeverMoreOpenThanTheOldFile) {
    GTEST_SKIP() << "not on Windows: no permission bits";
}
TEST_F(SaveDir, TheGameSavingWhileANewFileIsWrittenKeepsItsVersion) {
    GTEST_SKIP() << "not on Windows: the game's save is timed by inotify";
}
#endif

#ifndef _WIN32
TEST_F(SaveDir, NewFileOfARunByRootKeepsTheOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "not root: files of other owners cannot be made here";
    const fs::path file = dir / "GAME_1" / "SOLDIER.DAT";
    write_file(file, varied_bytes(100, 4));
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(change_soldiers(), SAVE_OK);
    struct stat st = stat_of(file);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
#else
TEST_F(SaveDir, NewFileOfARunByRootKeepsTheOwnerAndGroup) {
    GTEST_SKIP() << "not on Windows: no owners";
}
#endif

// Where the temporary file cannot get the old owner, the file is rewritten
// in place; any failure there puts the old bytes back, and a failure of
// that too is told as damage.
TEST_F(SaveDir, RewriteInPlacePutsTheOldBytesBackOnAnyFailure) {
    const fs::path file = dir / "GAME_1" / "SOLDIER.DAT";
    struct Case {
        const char* what;
        std::vector<std::pair<DosFailOp, int>> failing;
        size_t old_length, new_length;
        int16_t result;
    };
    const Case cases[] = {
        {"nothing fails", {}, 2000, 2000, SAVE_OK},
        {"shorter", {}, 2000, 900, SAVE_OK},
        {"longer", {}, 900, 2000, SAVE_OK},
        {"cannot open for writing", {{DOS_FAIL_OPEN_UPDATE, 1}}, 2000, 2000, SAVE_NOT_CREATED},
        {"old bytes cannot be read", {{DOS_FAIL_OPEN_READ, 1}}, 2000, 2000, SAVE_NOT_READ},
        {"disk full", {{DOS_FAIL_WRITE, 2}}, 2000, 2000, SAVE_NOT_REWRITTEN},
        // The first short write would be the journal's own.
        {"short write", {{DOS_FAIL_SHORT_WRITE, 2}}, 2000, 2000, SAVE_NOT_REWRITTEN},
        {"cut to length", {{DOS_FAIL_TRUNCATE, 1}}, 2000, 900, SAVE_NOT_REWRITTEN},
        {"sync", {{DOS_FAIL_SYNC, 2}}, 2000, 2000, SAVE_NOT_REWRITTEN},
        {"read back", {{DOS_FAIL_READ_BACK, 1}}, 900, 2000, SAVE_NOT_REWRITTEN},
        {"close after all went well", {{DOS_FAIL_CLOSE, 2}}, 2000, 2000, SAVE_UNCONFIRMED},
        // The old bytes are tried three times before the file is told damaged.
        {"putting back fails once", {{DOS_FAIL_WRITE, 2}, {DOS_FAIL_READ_BACK, 1}}, 2000, 2000, SAVE_NOT_REWRITTEN},
        {"putting back fails every time",
         {{DOS_FAIL_WRITE, 2}, {DOS_FAIL_READ_BACK, 1}, {DOS_FAIL_SYNC, 3}, {DOS_FAIL_SHORT_WRITE, 3}}, 2000, 2000,
         SAVE_DAMAGED},
        {"cannot cut, then putting back fails every time",
         {{DOS_FAIL_TRUNCATE, 1}, {DOS_FAIL_SYNC, 2}, {DOS_FAIL_READ_BACK, 1}, {DOS_FAIL_WRITE, 5}}, 2000, 900,
         SAVE_DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes original = varied_bytes(c.old_length, 5);
        write_file(file, original);
        const ino_t inode = stat_of(file).st_ino;
        Bytes wanted = varied_bytes(c.new_length, 6);
        dos_inject_failure(DOS_FAIL_CHOWN, 1);  // the owner cannot be given: in place
        for (const auto& [op, n] : c.failing) dos_inject_failure(op, n);
        remember_read("GAME_1\\SOLDIER.DAT", original.data(), original.size());
        EXPECT_EQ(save_one_file("GAME_1\\", "SOLDIER.DAT", "SOLDIER.$$$", wanted.data(), (int32_t)wanted.size()),
                  c.result);
        dos_clear_failures();
        EXPECT_EQ(stat_of(file).st_ino, inode);
        if (c.result == SAVE_DAMAGED) {
            // The journal stays with the old bytes: the next start puts them back.
            EXPECT_EQ(names_in(dir / "GAME_1"), (std::set<std::string>{"KORVADEN.JNL", "SOLDIER.DAT"}));
            // (The failures told may have left the old bytes written after
            // all: then there is nothing to put back.)
            const int16_t recovered = recover_game_dir("GAME_1\\");
            EXPECT_TRUE(recovered == RECOVERED_UNDONE || recovered == RECOVERED_UNCHANGED) << recovered;
            EXPECT_EQ(read_file(file), original);
        }
        EXPECT_EQ(names_in(dir / "GAME_1"), std::set<std::string>{"SOLDIER.DAT"});
        if (c.result == SAVE_OK || c.result == SAVE_UNCONFIRMED) {
            EXPECT_EQ(read_file(file), wanted);
        } else if (c.result != SAVE_DAMAGED) {
            EXPECT_EQ(read_file(file), original);
        }
    }
}

// The game saves at each step of a save that rewrites a file in place:
// its version is never put back to the old bytes. It stays as the game
// wrote it (the read-back shows a write not ours: the save asks, and No
// leaves it), or it came just before our own write, which then wins whole.
TEST_F(SaveDir, TheGameSavingAtAnyStepOfARewriteInPlaceKeepsItsVersion) {
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: no owner to fail to give, so the save does not go in place";
#endif
    struct Case {
        const char* what;
        const char* written;  // the file rewritten in place, which the game saves
        std::function<bool()> load;
        std::function<int16_t()> save;  // the edit and its save
    };
    const Case cases[] = {
        {"soldiers", "SOLDIER.DAT",
         [] { return load_soldiers("GAME_1\\") == 0; },
         [] {
             soldier_buffer[3] ^= 0xFF;
             return save_soldiers("GAME_1\\");
         }},
        {"the pair, BASE.DAT in place", "BASE.DAT",
         [] { return load_crafts("GAME_1\\") == 0 && load_bases("GAME_1\\") == 0; },
         [] {
             base_buffer[95] ^= 1;
             craft_buffer[10] ^= 1;
             return save_bases_and_crafts("GAME_1\\");
         }},
        {"funds", "LIGLOB.DAT",
         [] { return load_funds("GAME_1\\") == 0; },
         [] {
             set_funds(-3);
             return save_funds("GAME_1\\");
         }},
    };
    const fs::path game = dir / "GAME_1";
    struct Game {
        fs::path file;
        Bytes bytes;
    };
    for (const Case& c : cases) {
        bool acted = true;
        for (int step = 1; acted; step++) {
            SCOPED_TRACE(std::string(c.what) + ", the game saves before step " + std::to_string(step));
            fs::remove_all(game);
            ASSERT_TRUE(make_game(game, 60));
            const std::set<std::string> names = names_in(game);
            Game g{game / c.written, read_file(game / c.written)};
            for (size_t i = 0; i < g.bytes.size(); i += 5) g.bytes[i] ^= 0x33;
            ASSERT_TRUE(c.load());
            static bool fired;
            fired = false;
            dos_clear_failures();
            dos_inject_failure(DOS_FAIL_CHOWN, 1);  // the first file cannot get its owner: in place
            dos_act_before_step(
                step,
                [](void* context) {
                    auto* game_save = (Game*)context;
                    write_file(game_save->file, game_save->bytes);
                    fired = true;
                },
                &g);
            const int16_t result = c.save();
            const DosFailOp op = dos_failure_step_op(step);
            dos_clear_failures();
            acted = fired;
            if (!acted) break;
            const Bytes now = read_file(g.file);
            if (now != g.bytes) {
                // The game's save came just before our own write to the file.
                EXPECT_TRUE(op == DOS_FAIL_WRITE || op == DOS_FAIL_SHORT_WRITE) << "the game's version is lost";
                EXPECT_EQ(result, SAVE_OK);
            } else {
                EXPECT_TRUE(result == SAVE_OK || result == SAVE_DECLINED) << result;
            }
            EXPECT_EQ(names_in(game), names) << "no file or record of ours stays";
        }
    }
}

#ifndef _WIN32
TEST_F(SaveDir, UnconfirmedDirectoryIsToldButTheFileIsNew) {
    write_file(dir / "GAME_1" / "SOLDIER.DAT", varied_bytes(100, 7));
    dos_inject_failure(DOS_FAIL_DIR_SYNC, 1);
    EXPECT_EQ(change_soldiers(), SAVE_UNCONFIRMED);
    EXPECT_EQ(read_file(dir / "GAME_1" / "SOLDIER.DAT"), flipped(varied_bytes(100, 7)));
}
#else
TEST_F(SaveDir, UnconfirmedDirectoryIsToldButTheFileIsNew) {
    GTEST_SKIP() << "not on Windows: the rename is written through, no folder is synced";
}
#endif

// The paired save: CRAFT.DAT cannot take its place, and BASE.DAT cannot get
// its old contents back either. The caller learns what each file holds and
// where the new CRAFT.DAT waits.
TEST_F(SaveDir, SplitPairIsToldFileByFileWithTheNewContentsKept) {
    struct Case {
        const char* what;
        std::vector<std::pair<DosFailOp, int>> failing;
        int16_t result;
        int16_t base_state;
        bool kept_beside;  // the new CRAFT.DAT is kept in the game directory
    };
    // The first rename puts the journal in place.
    const Case cases[] = {
        {"craft rename fails, base goes back", {{DOS_FAIL_RENAME, 3}}, SAVE_NOT_REPLACED, SAVED_FILE_OLD, false},
        {"craft rename and base's new temporary file fail", {{DOS_FAIL_RENAME, 3}, {DOS_FAIL_RENAME, 4}, {DOS_FAIL_CREATE, 4}},
         SAVE_PAIR_SPLIT, SAVED_FILE_NEW, true},
        {"craft rename fails, base's put back not written", {{DOS_FAIL_RENAME, 3}, {DOS_FAIL_RENAME, 4}, {DOS_FAIL_SYNC, 4}},
         SAVE_PAIR_SPLIT, SAVED_FILE_NEW, true},
        // BASE.DAT in place (its owner cannot be given), CRAFT.DAT by rename.
        {"base in place, craft rename fails, base cannot be opened again",
         {{DOS_FAIL_CHOWN, 1}, {DOS_FAIL_RENAME, 2}, {DOS_FAIL_OPEN_UPDATE, 2}}, SAVE_PAIR_SPLIT, SAVED_FILE_NEW,
         true},
        {"base in place, craft rename fails, base's put back damaged",
         {{DOS_FAIL_CHOWN, 1}, {DOS_FAIL_RENAME, 2}, {DOS_FAIL_READ_BACK, 2}, {DOS_FAIL_WRITE, 4},
          {DOS_FAIL_SYNC, 5}, {DOS_FAIL_SHORT_WRITE, 5}},
         SAVE_PAIR_SPLIT, SAVED_FILE_DAMAGED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "GAME_2");
        ASSERT_TRUE(make_game(dir / "GAME_2", 21));
        const Bytes old_bases = read_file(dir / "GAME_2" / "BASE.DAT");
        const Bytes old_crafts = read_file(dir / "GAME_2" / "CRAFT.DAT");
        ASSERT_EQ(load_crafts("GAME_2\\"), 0);
        ASSERT_EQ(load_bases("GAME_2\\"), 0);
        set_base_byte(0, BASE_ENGINEERS, get_base_byte(0, BASE_ENGINEERS) + 1);
        set_craft_byte(CRAFT_KIND, 0, get_craft_byte(CRAFT_KIND, 0) + 1);
        Bytes new_bases = old_bases, new_crafts = old_crafts;
        new_bases[BASE_ENGINEERS]++;
        new_crafts[CRAFT_KIND]++;

        inject_failures(c.failing);
        PairSave report;
        EXPECT_EQ(save_bases_and_crafts("GAME_2\\", &report), c.result);
        dos_clear_failures();
        EXPECT_EQ(report.result, c.result);
        EXPECT_EQ(report.failed, 1);
        EXPECT_EQ(report.state[0], c.base_state);
        EXPECT_EQ(report.state[1], SAVED_FILE_OLD);
        EXPECT_EQ(read_file(dir / "GAME_2" / "CRAFT.DAT"), old_crafts);
        if (c.base_state == SAVED_FILE_OLD) { EXPECT_EQ(read_file(dir / "GAME_2" / "BASE.DAT"), old_bases); }
        if (c.base_state == SAVED_FILE_NEW) { EXPECT_EQ(read_file(dir / "GAME_2" / "BASE.DAT"), new_bases); }
        if (c.kept_beside) {
            EXPECT_STREQ(report.kept[1], "GAME_2" HOST_SEP "CRAFT.$$$");
            EXPECT_EQ(read_file(dir / "GAME_2" / "CRAFT.$$$"), new_crafts);
        } else {
            EXPECT_STREQ(report.kept[1], "");
            EXPECT_FALSE(fs::exists(dir / "GAME_2" / "CRAFT.$$$"));
        }
        if (c.base_state == SAVED_FILE_DAMAGED) {
            EXPECT_STREQ(report.kept[0], "GAME_2" HOST_SEP "BASE.$$$");
            EXPECT_EQ(read_file(dir / "GAME_2" / "BASE.$$$"), new_bases);
        } else {
            EXPECT_STREQ(report.kept[0], "");
            EXPECT_FALSE(fs::exists(dir / "GAME_2" / "BASE.$$$"));
        }
    }
}

TEST_F(SaveDirWithMessages, SplitPairIsShownWithTheFileThatHoldsTheNewContents) {
    ASSERT_TRUE(make_game(dir / "GAME_2", 22));
    ASSERT_EQ(load_crafts("GAME_2\\"), 0);
    ASSERT_EQ(load_bases("GAME_2\\"), 0);
    // The journal's rename, BASE.DAT's, then CRAFT.DAT's, which fails;
    // BASE.DAT's old file does not go back, nor do its old bytes.
    inject_failures({{DOS_FAIL_RENAME, 3}, {DOS_FAIL_RENAME, 4}, {DOS_FAIL_CREATE, 4}});
    PairSave report;
    ASSERT_EQ(save_bases_and_crafts("GAME_2\\", &report), SAVE_PAIR_SPLIT);
    dos_clear_failures();
    show_bases_and_crafts_save("GAME_2\\", &report);
    EXPECT_STREQ(last_game_file_message, "GAME_2\\CRAFT.DAT: new contents in\rGAME_2" HOST_SEP "CRAFT.$$$");

    show_save_failure("GAME_2\\BASE.DAT", SAVE_READ_ONLY);
    EXPECT_STREQ(last_game_file_message, "GAME_2\\BASE.DAT:\rread-only, not saved.");
}

#ifndef _WIN32
// --- the same saves as a user without privileges ---------------------------

// Runs f in a child process as the user nobody and gives its result; -1
// when the child could not become nobody. A run that is not root runs the
// child as itself, already without privileges.
int run_unprivileged(const std::function<int()>& f) {
    struct passwd* pw = getpwnam("nobody");
    if (!pw) return -1;
    uid_t uid = pw->pw_uid;
    gid_t gid = pw->pw_gid;
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
                               setresuid(uid, uid, uid) != 0)) {
            _exit(250);
        }
        _exit(f() & 0xFF);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    int code = WEXITSTATUS(status);
    return code == 250 ? -1 : code;
}

class AsNobody : public SaveDir {
protected:
    uid_t nobody_uid = 0;
    gid_t nobody_gid = 0;
    bool root = geteuid() == 0;
    void SetUp() override {
        SaveDir::SetUp();
        struct passwd* pw = getpwnam("nobody");
        if (!pw) GTEST_SKIP() << "this machine has no user nobody: the saves as an unprivileged user are not tried";
        nobody_uid = pw->pw_uid;
        nobody_gid = pw->pw_gid;
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        // The way down to the scratch directory must be open to nobody.
        for (fs::path p = dir.parent_path(); p != p.root_path(); p = p.parent_path()) {
            if ((stat_of(p).st_mode & 0001) == 0) {
                GTEST_SKIP() << p << " is closed to other users: the saves as nobody are not tried";
            }
        }
        // The player's own place (journals, backups) is nobody's.
        fs::create_directories(state);
        if (root) { ASSERT_EQ(chown(state.c_str(), nobody_uid, nobody_gid), 0); }
    }
    // Makes path owned by user:group with the mode (as root; as another user
    // only the mode).
    void own(const fs::path& path, uid_t user, gid_t group, unsigned mode) {
        if (root) { ASSERT_EQ(chown(path.c_str(), user, group), 0); }
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }
};

TEST_F(AsNobody, FileTheUserMayNotWriteIsLeftAlone) {
    if (!root) GTEST_SKIP() << "not root: no file of another user can be made here";
    const fs::path file = dir / "GAME_1" / "SOLDIER.DAT";
    const Bytes original = varied_bytes(500, 8);
    write_file(file, original);
    own(dir / "GAME_1", 0, 0, 0777);  // the directory is open to everyone
    own(file, 0, 0, 0644);            // the file is root's
    EXPECT_EQ(run_unprivileged(change_soldiers), SAVE_READ_ONLY);
    EXPECT_EQ(read_file(file), original);
    EXPECT_EQ(stat_of(file).st_uid, 0u);
    EXPECT_EQ(names_in(dir / "GAME_1"), std::set<std::string>{"SOLDIER.DAT"});
}

TEST_F(AsNobody, FileOfAGroupTheUserIsInKeepsItsOwnerAndIsRewrittenInPlace) {
    if (!root) GTEST_SKIP() << "not root: no file of another user can be made here";
    const fs::path file = dir / "GAME_1" / "SOLDIER.DAT";
    const Bytes original = varied_bytes(500, 9);
    write_file(file, original);
    own(dir / "GAME_1", 0, nobody_gid, 0775);
    own(file, 0, nobody_gid, 0664);
    const ino_t inode = stat_of(file).st_ino;
    EXPECT_EQ(run_unprivileged(change_soldiers), SAVE_OK);
    EXPECT_EQ(read_file(file), flipped(original));
    struct stat st = stat_of(file);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, nobody_gid);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(names_in(dir / "GAME_1"), std::set<std::string>{"SOLDIER.DAT"});
}

TEST_F(AsNobody, OwnFileInADirectoryTheUserMayNotWriteIsRewrittenInPlace) {
    const fs::path game = dir / "GAME_1";
    write_file(game / "SOLDIER.DAT", varied_bytes(500, 10));
    write_file(game / "LIGLOB.DAT", varied_bytes(60, 11));
    own(game / "SOLDIER.DAT", nobody_uid, nobody_gid, 0644);
    own(game / "LIGLOB.DAT", nobody_uid, nobody_gid, 0644);
    own(game, 0, 0, 0755);  // a shared install: the directory is not nobody's
    if (!root) { ASSERT_EQ(chmod(game.c_str(), 0555), 0); }
    EXPECT_EQ(run_unprivileged(change_soldiers), SAVE_OK);
    EXPECT_EQ(read_file(game / "SOLDIER.DAT"), flipped(varied_bytes(500, 10)));
    EXPECT_EQ(run_unprivileged([] {
                  if (load_funds("GAME_1\\") != 0) return 100;
                  set_funds(-2);
                  return (int)save_funds("GAME_1\\");
              }),
              SAVE_OK);
    Bytes liglob = varied_bytes(60, 11);
    liglob[0] = liglob[1] = liglob[2] = 0xFF;
    liglob[3] = 0xFF;
    liglob[0] = 0xFE;
    EXPECT_EQ(read_file(game / "LIGLOB.DAT"), liglob);
    EXPECT_EQ(names_in(game), (std::set<std::string>{"LIGLOB.DAT", "SOLDIER.DAT"}));
    ASSERT_EQ(chmod(game.c_str(), 0755), 0);
}

TEST_F(AsNobody, SplitPairInADirectoryTheUserMayNotWriteKeepsTheNewContentsElsewhere) {
    const fs::path game = dir / "GAME_2";
    ASSERT_TRUE(make_game(game, 23));
    for (const char* f : {"BASE.DAT", "CRAFT.DAT"}) own(game / f, nobody_uid, nobody_gid, 0644);
    own(game, 0, 0, 0755);
    if (!root) { ASSERT_EQ(chmod(game.c_str(), 0555), 0); }
    const Bytes old_crafts = read_file(game / "CRAFT.DAT");
    const fs::path report_file = dir / "report.txt";
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    int code = run_unprivileged([&] {
        if (load_crafts("GAME_2\\") != 0 || load_bases("GAME_2\\") != 0) return 100;
        set_base_byte(0, BASE_ENGINEERS, get_base_byte(0, BASE_ENGINEERS) + 1);
        set_craft_byte(CRAFT_KIND, 0, get_craft_byte(CRAFT_KIND, 0) + 1);
        // CRAFT.DAT's rewrite fails (and goes back); BASE.DAT cannot then be
        // opened again to get its old bytes back. (The first write is the
        // journal's.)
        dos_inject_failure(DOS_FAIL_WRITE, 3);
        dos_inject_failure(DOS_FAIL_OPEN_UPDATE, 3);
        PairSave report;
        int16_t result = save_bases_and_crafts("GAME_2\\", &report);
        FILE* f = fopen(report_file.c_str(), "w");
        if (!f) return 101;
        fprintf(f, "%d %d %d\n%s\n", report.state[0], report.state[1], report.failed, report.kept[1]);
        fclose(f);
        return (int)result;
    });
    ASSERT_EQ(code, SAVE_PAIR_SPLIT);
    std::string text = std::string((const char*)read_file(report_file).data(), read_file(report_file).size());
    EXPECT_EQ(text.substr(0, 6), "1 0 1\n");
    std::string kept = text.substr(6, text.size() - 7);
    EXPECT_NE(kept.find("korvaden-CRAFT.DAT-"), std::string::npos) << kept;
    Bytes new_crafts = old_crafts;
    new_crafts[CRAFT_KIND]++;
    EXPECT_EQ(read_file(kept), new_crafts);
    EXPECT_EQ(read_file(game / "CRAFT.DAT"), old_crafts);
    fs::remove(kept);
    ASSERT_EQ(chmod(game.c_str(), 0755), 0);
}

// A run as root (sudo) in a game of another user's: the backup's folders
// and files, and a file that did not exist before, are made for the owner
// of the directory they are in, so that the owner's own runs can go on
// saving afterwards.
TEST_F(AsNobody, WhatARunAsRootMakesInTheGameBelongsToItsOwner) {
    if (!root) GTEST_SKIP() << "not root: nothing here is made for another user";
    ASSERT_TRUE(make_game(dir / "GAME_1", 31));
    for (const auto& e : fs::recursive_directory_iterator(dir))
        ASSERT_EQ(lchown(e.path().c_str(), nobody_uid, nobody_gid), 0);
    own(dir, nobody_uid, nobody_gid, 0755);
    set_backups_made(0);
    ASSERT_EQ(change_soldiers(), SAVE_OK);  // as root: a backup, then the save
    ASSERT_TRUE(fs::exists(dir / "KORBAK"));
    ASSERT_EQ(dos_replace_file("NEW.CFG", "NEW.$$$", "x\r\n", 3), SAVE_OK);
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st = stat_of(e.path());
        EXPECT_EQ(st.st_uid, nobody_uid) << e.path();
        EXPECT_EQ(st.st_gid, nobody_gid) << e.path();
    }
    // The owner's next run makes its own backup and saves.
    forget_backups();
    EXPECT_EQ(run_unprivileged([] {
                  set_backups_made(0);
                  int16_t saved = change_soldiers();
                  if (saved != SAVE_OK) return (int)saved;
                  return (int)dos_replace_file("NEW.CFG", "NEW.$$$", "y\r\n", 3);
              }),
              SAVE_OK);
    EXPECT_EQ(read_file(dir / "NEW.CFG"), (Bytes{'y', '\r', '\n'}));
}

// A KORBAK that is there but that the player may not write (a shared
// install's): the backup goes to the player's own place, and the save is
// made.
TEST_F(AsNobody, AKorbakThePlayerMayNotWriteSendsTheBackupToTheOwnPlace) {
    if (!root) GTEST_SKIP() << "not root: no KORBAK of another user can be made here";
    ASSERT_TRUE(make_game(dir / "GAME_1", 33));
    for (const auto& e : fs::recursive_directory_iterator(dir / "GAME_1"))
        ASSERT_EQ(lchown(e.path().c_str(), nobody_uid, nobody_gid), 0);
    own(dir / "GAME_1", nobody_uid, nobody_gid, 0755);
    fs::create_directories(dir / "KORBAK" / "GAME_1");
    own(dir / "KORBAK" / "GAME_1", 0, 0, 0755);
    own(dir / "KORBAK", 0, 0, 0755);
    const Bytes original = read_file(dir / "GAME_1" / "SOLDIER.DAT");
    EXPECT_EQ(run_unprivileged([] {
                  set_backups_made(0);
                  return (int)change_soldiers();
              }),
              SAVE_OK);
    EXPECT_NE(read_file(dir / "GAME_1" / "SOLDIER.DAT"), original);
    EXPECT_TRUE(fs::is_empty(dir / "KORBAK" / "GAME_1"));
    bool found = false;
    for (const auto& e : fs::recursive_directory_iterator(state))
        found = found || (e.path().filename() == "SOLDIER.DAT" && read_file(e.path()) == original);
    EXPECT_TRUE(found) << "the backup is in the own place";
}

// The own place is used only when it is a real directory of the player's
// that nobody else may write: otherwise no backup is made there, the save
// writes nothing, and its box says why.
TEST_F(AsNobody, AnOwnPlaceOfAnotherUserALinkOrOpenToOthersIsNotUsed) {
    if (!root) GTEST_SKIP() << "not root: no own place of another user can be made here";
    ASSERT_TRUE(make_game(dir / "GAME_1", 34));
    fs::create_directories(dir / "elsewhere");
    write_file(dir / "KORBAK", varied_bytes(3, 1));  // no KORBAK can be made
    char own_place[1024];
    ASSERT_EQ(form_own_place(own_place, sizeof own_place), 0);
    const fs::path place = own_place;
    struct Case {
        const char* what;
        std::function<void()> lay_out;
        int16_t problem;
    };
    const Case cases[] = {
        {"another user's",
         [&] {
             fs::create_directories(place);
             own(place, nobody_uid, nobody_gid, 0700);
         },
         OWN_PLACE_FOREIGN},
        {"a link", [&] { fs::create_directory_symlink(dir / "elsewhere", place); }, OWN_PLACE_LINK},
        {"open to others",
         [&] {
             fs::create_directories(place);
             own(place, 0, 0, 0777);
         },
         OWN_PLACE_OPEN},
        // The folders above it, from the state place's base down, are
        // looked at as well.
        {"below a korvaden open to all", [&] { own(place.parent_path(), 0, 0, 0777); }, OWN_PLACE_OPEN},
        {"below a korvaden open to its group", [&] { own(place.parent_path(), 0, 0, 0770); }, OWN_PLACE_OPEN},
        {"below a state place open to all", [&] { own(state, 0, 0, 0777); }, OWN_PLACE_OPEN},
        {"below a korvaden of another user's",
         [&] { own(place.parent_path(), nobody_uid, nobody_gid, 0755); },
         OWN_PLACE_FOREIGN},
        {"below a korvaden that is a link",
         [&] {
             fs::remove_all(place.parent_path());
             fs::create_directory_symlink(dir / "elsewhere", place.parent_path());
         },
         OWN_PLACE_LINK},
    };
    fs::path game_files = dir / "GAME_1";
    const Bytes original = read_file(game_files / "SOLDIER.DAT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(state);
        fs::create_directories(place.parent_path());
        c.lay_out();
        forget_backups();
        set_backups_made(0);
        EXPECT_EQ(change_soldiers(), SAVE_NO_BACKUP);
        EXPECT_EQ(last_save_place_problem, c.problem);
        EXPECT_EQ(read_file(game_files / "SOLDIER.DAT"), original);
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere")) << "nothing through the link";
        if (fs::exists(place) && !fs::is_symlink(place)) {
            EXPECT_TRUE(fs::is_empty(place)) << "nothing in a place not ours";
        }
        fs::remove_all(state);
    }
    // Once it is the player's own, made 0700 here, it is used.
    fs::remove_all(state);
    forget_backups();
    EXPECT_EQ(change_soldiers(), SAVE_OK);
    EXPECT_EQ(stat_of(place).st_mode & 0777, 0700u);
}

// The same split as root in the game of another user's: the file left with
// the new contents is the owner's to read.
TEST_F(AsNobody, SplitPairSavedAsRootKeepsTheNewContentsForTheOwner) {
    if (!root) GTEST_SKIP() << "not root: nothing here is made for another user";
    const fs::path game = dir / "GAME_2";
    ASSERT_TRUE(make_game(game, 24));
    for (const char* f : {"BASE.DAT", "CRAFT.DAT"}) own(game / f, nobody_uid, nobody_gid, 0600);
    own(game, nobody_uid, nobody_gid, 0755);
    // A second name makes CRAFT.DAT rewritten in place, with no temporary
    // file of its own to keep.
    fs::create_hard_link(game / "CRAFT.DAT", dir / "crafts.copy");
    ASSERT_EQ(load_crafts("GAME_2\\"), 0);
    ASSERT_EQ(load_bases("GAME_2\\"), 0);
    set_craft_byte(CRAFT_KIND, 0, get_craft_byte(CRAFT_KIND, 0) + 1);
    // CRAFT.DAT's rewrite fails (and goes back), and BASE.DAT's old file
    // does not go back, nor do its old bytes: their temporary file cannot be
    // made. (The second create and write, and the first rename, are the
    // journal's.)
    dos_inject_failure(DOS_FAIL_WRITE, 3);
    dos_inject_failure(DOS_FAIL_RENAME, 3);
    dos_inject_failure(DOS_FAIL_CREATE, 3);
    PairSave report;
    ASSERT_EQ(save_bases_and_crafts("GAME_2\\", &report), SAVE_PAIR_SPLIT);
    ASSERT_NE(report.kept[1][0], 0);
    struct stat st = stat_of(report.kept[1]);
    EXPECT_EQ(st.st_uid, nobody_uid) << report.kept[1];
    EXPECT_EQ(st.st_gid, nobody_gid) << report.kept[1];
    fs::remove(report.kept[1]);
}

// A temporary file left over from an earlier run (of the directory's owner)
// in a directory the user may not write is no reason to fail: the file is
// rewritten in place, and the left-over stays.
TEST_F(AsNobody, LeftOverTemporaryFileInADirectoryTheUserMayNotWrite) {
    const fs::path game = dir / "GAME_1";
    const Bytes original = varied_bytes(400, 12);
    write_file(game / "SOLDIER.DAT", original);
    write_file(game / "SOLDIER.$$$", varied_bytes(10, 13));
    own(game / "SOLDIER.DAT", nobody_uid, nobody_gid, 0644);
    own(game, 0, 0, 0755);
    if (!root) { ASSERT_EQ(chmod(game.c_str(), 0555), 0); }
    EXPECT_EQ(run_unprivileged(change_soldiers), SAVE_OK);
    EXPECT_EQ(read_file(game / "SOLDIER.DAT"), flipped(original));
    EXPECT_EQ(read_file(game / "SOLDIER.$$$"), varied_bytes(10, 13));
    ASSERT_EQ(chmod(game.c_str(), 0755), 0);
}

}  // namespace

namespace {

// A shared install: the game directory and its save directories belong to
// root and the player may not make files in them, but may write the game's
// files. The player's saves are backed up in the player's own place and
// rewritten in place; /RESTORE lists that place and brings the old file back.
TEST_F(AsNobody, ASharedInstallSavesWithBackupsInThePlayersOwnPlaceAndRestoresThem) {
    if (!root) GTEST_SKIP() << "not root: no directory of another user can be made here";
    const fs::path game = dir / "GAME_1";
    ASSERT_TRUE(make_game(game, 31));
    const Bytes original = read_file(game / "SOLDIER.DAT");
    for (const auto& e : fs::directory_iterator(game)) own(e.path(), 0, 0, 0666);
    own(game, 0, 0, 0755);
    own(dir, 0, 0, 0755);
    int code = run_unprivileged([] {
        forget_backups();
        set_backups_made(0);
        return (int)change_soldiers();
    });
    ASSERT_EQ(code, SAVE_OK);
    EXPECT_NE(read_file(game / "SOLDIER.DAT"), original);
    EXPECT_FALSE(fs::exists(dir / "KORBAK"));
    EXPECT_EQ(names_in(game), (std::set<std::string>{"SAVEINFO.DAT", "SOLDIER.DAT", "BASE.DAT", "CRAFT.DAT",
                                                     "LIGLOB.DAT"}));
    // The backup, in the player's own place: one folder for this game
    // directory, the same layout as KORBAK.
    std::vector<fs::path> places;
    for (const auto& e : fs::directory_iterator(state / "korvaden")) places.push_back(e.path());
    ASSERT_EQ(places.size(), 1u);
    // Named from the game directory's absolute path: its separators dashes,
    // its own dashes %2D.
    std::string named;
    for (char c : fs::canonical(dir).string().substr(1)) named += c == '/' ? "-" : c == '-' ? "%2D" : std::string(1, c);
    EXPECT_EQ(places[0].filename().string(), named);
    ASSERT_EQ(stat_of(places[0]).st_uid, nobody_uid);

    code = run_unprivileged([] {
        forget_backups();
        char names[4][BACKUP_NAME_SIZE];
        if (list_backups("GAME_1\\", names, 4) != 1) return 100;
        char where[BACKUP_PATH_SIZE];
        return (int)restore_backup("GAME_1\\", names[0], where);
    });
    EXPECT_EQ(code, RESTORE_DONE);
    EXPECT_EQ(read_file(game / "SOLDIER.DAT"), original);
    EXPECT_EQ(stat_of(game / "SOLDIER.DAT").st_uid, 0u);
    own(dir, 0, 0, 0777);
}
#else
TEST(AsNobody, SavesAsAnotherUser) {
    GTEST_SKIP() << "not on Windows: no owners, and no child process that becomes another user";
}
#endif

}  // namespace
