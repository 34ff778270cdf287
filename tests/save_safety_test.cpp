// A saved game is never lost: the syncs and renames reach the disk in their
// order; a kill before any call that changes the disk, in any save or
// restore, leaves after the next start every set of files old or new; two
// copies saving at once leave only whole backups, the original among them;
// backups are kept by the order they were made, whatever the clock says,
// however many the folder holds; a deleted save directory comes back; the
// cause of a failure is kept.
#include "platform/testing.h"
#include "savegame_test_util.h"
#include "sync_counter.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "savegame/backups.h"
#include "savegame/restore.h"
#include "savegame/transaction.h"
#include "savegame/bases.h"
#include "savegame/crafts.h"
#include "savegame/funds.h"
#include "savegame/lock.h"
#include "savegame/own_place.h"
#include "savegame/read_marks.h"
#include "savegame/soldiers.h"

using namespace savegame_test;

namespace {

const char game[] = "GAME_1\\";

// The log of the syncs and renames, as "sync F", "dirsync D", "rename A B".
// The syncs are the ones the system saw (where it is seen), in their place
// among the renames and directories the file layer logged.
std::vector<std::string> events(void) {
    std::vector<std::string> out;
    const std::vector<SeenSync> syncs = seen_syncs();
    const bool seen = syncs_are_seen();
    size_t next = 0;
    auto syncs_before = [&](int index) {
        for (; next < syncs.size() && syncs[next].events_before <= index; next++)
            out.push_back(std::string(syncs[next].directory ? "dirsync " : "sync ") + syncs[next].path);
    };
    for (int i = 0; i < dos_event_count(); i++) {
        const DosEvent* e = dos_event(i);
        syncs_before(i);
        switch (e->kind) {
            case DOS_EVENT_FILE_SYNC: if (!seen) out.push_back(std::string("sync ") + e->path); break;
            case DOS_EVENT_DIR_SYNC: if (!seen) out.push_back(std::string("dirsync ") + e->path); break;
            case DOS_EVENT_RENAME: out.push_back(std::string("rename ") + e->path + " " + e->to); break;
            case DOS_EVENT_MAKE_DIR: out.push_back(std::string("mkdir ") + e->path); break;
        }
    }
    syncs_before(dos_event_count());
    return out;
}

// Forgets both logs.
void clear_events(void) {
    dos_clear_events();
    clear_seen_syncs();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

class Safety : public SaveDirWithMessages {
protected:
    void SetUp() override {
        SaveDirWithMessages::SetUp();
        ASSERT_TRUE(make_game(dir / "GAME_1", 1998));
        set_backups_made(0);
        forget_backups();
        clear_events();
    }
};

// ---------------------------------------------------------------------------
// What reaches the disk, in its order
// ---------------------------------------------------------------------------

TEST_F(Safety, TheTemporaryIsSyncedThenRenamedThenItsDirectorySynced) {
    set_backups_made(1);
    ASSERT_EQ(load_soldiers(game), 0);
    soldier_buffer[20] ^= 1;
    clear_events();
    ASSERT_EQ(save_soldiers(game), SAVE_OK);
    EXPECT_EQ(joined(events()), "sync GAME_1/SOLDIER.$$$\n"
                                "rename GAME_1/SOLDIER.$$$ GAME_1/SOLDIER.DAT\n"
                                "dirsync GAME_1\n");

    // The pair: both temporaries synced, then the journal put in place
    // through its own temporary and its directory synced, and only then the renames, each followed by the
    // directory's sync; the journal goes last.
    ASSERT_EQ(load_crafts(game), 0);
    ASSERT_EQ(load_bases(game), 0);
    base_buffer[95] ^= 1;
    craft_buffer[10] ^= 1;
    clear_events();
    ASSERT_EQ(save_bases_and_crafts(game), SAVE_OK);
    EXPECT_EQ(joined(events()), "sync GAME_1/BASE.$$$\n"
                                "sync GAME_1/CRAFT.$$$\n"
                                "sync GAME_1/KORVADEN.$JN\n"
                                "rename GAME_1/KORVADEN.$JN GAME_1/KORVADEN.JNL\n"
                                "dirsync GAME_1\n"
                                "rename GAME_1/BASE.$$$ GAME_1/BASE.DAT\n"
                                "dirsync GAME_1\n"
                                "rename GAME_1/CRAFT.$$$ GAME_1/CRAFT.DAT\n"
                                "dirsync GAME_1\n"
                                "dirsync GAME_1\n");
    EXPECT_FALSE(fs::exists(dir / "GAME_1" / "KORVADEN.JNL"));

    // In place (a second name): the journal is on the disk before the file
    // is touched, and the file is synced.
    fs::create_hard_link(dir / "GAME_1" / "SOLDIER.DAT", dir / "soldiers.link");
    soldier_buffer[20] ^= 1;
    clear_events();
    ASSERT_EQ(save_soldiers(game), SAVE_OK);
    EXPECT_EQ(joined(events()), "sync GAME_1/KORVADEN.$JN\n"
                                "rename GAME_1/KORVADEN.$JN GAME_1/KORVADEN.JNL\n"
                                "dirsync GAME_1\n"
                                "sync GAME_1/SOLDIER.DAT\n"
                                "dirsync GAME_1\n");
}

// The log of a save of the soldiers that makes its backup first.
std::vector<std::string> log_of_a_save_with_its_backup(void) {
    EXPECT_EQ(load_soldiers(game), 0);
    clear_events();
    EXPECT_EQ(save_soldiers(game), SAVE_OK);
    return events();
}

// Where the line is in the log, -1 when it is not.
int index_in(const std::vector<std::string>& log, const std::string& line) {
    auto it = std::find(log.begin(), log.end(), line);
    return it == log.end() ? -1 : (int)(it - log.begin());
}

TEST_F(Safety, EachFileOfABackupIsSyncedAndRenamedBeforeTheFolderTakesItsName) {
    std::vector<std::string> log = log_of_a_save_with_its_backup();
    // The folder being built, then per file: synced, renamed, its folder synced.
    auto at = [&](const std::string& line) { return index_in(log, line); };
    std::string building;
    for (const std::string& l : log)
        if (l.rfind("mkdir KORBAK/GAME_1/", 0) == 0 && l.size() > 4 && l.substr(l.size() - 4) == ".NEW")
            building = l.substr(6);
    ASSERT_FALSE(building.empty()) << joined(log);
    std::string final_name = building.substr(0, building.size() - 4);
    int last = at("mkdir " + building);
    for (const char* f : {"SAVEINFO.DAT", "SOLDIER.DAT", "BASE.DAT", "CRAFT.DAT", "LIGLOB.DAT", "BACKUP.SEQ"}) {
        SCOPED_TRACE(f);
        int synced = at("sync " + building + "/BACKUP.$$$");
        int renamed = at("rename " + building + "/BACKUP.$$$ " + building + "/" + f);
        ASSERT_GE(synced, 0) << joined(log);
        EXPECT_GT(synced, last);
        EXPECT_EQ(renamed, synced + 1) << joined(log);
        EXPECT_EQ(log.at((size_t)renamed + 1), "dirsync " + building) << joined(log);
        // The next file's lines come after these.
        log.erase(log.begin() + synced);
        last = renamed - 1;
    }
    int folder = at("rename " + building + " " + final_name);
    ASSERT_GT(folder, last) << joined(log);
    EXPECT_EQ(log.at((size_t)folder + 1), "dirsync KORBAK/GAME_1");
    // And the game's file after it.
    EXPECT_GT(at("rename GAME_1/SOLDIER.$$$ GAME_1/SOLDIER.DAT"), folder);
}

// Where no folder is renamed: the folder made under its own name, its
// marker synced into it before the first file, each file as above, and the
// marker's removal synced after BACKUP.SEQ, before the game's own file.
TEST_F(Safety, WithoutAFolderRenameABackupIsMarkedFromBeforeItsFirstFileUntilItIsWhole) {
    FolderRenames way(false);
    std::vector<std::string> log = log_of_a_save_with_its_backup();
    auto at = [&](const std::string& line) { return index_in(log, line); };
    std::string folder;
    for (const std::string& l : log) {
        if (l.rfind("mkdir KORBAK/GAME_1/", 0) == 0) folder = l.substr(6);
    }
    ASSERT_GT(folder.size(), 4u) << joined(log);
    EXPECT_NE(folder.substr(folder.size() - 4), ".NEW") << joined(log);
    const int made = at("mkdir " + folder), marked = at("sync " + folder + "/BACKUP.NEW");
    ASSERT_GT(marked, made) << joined(log);
    EXPECT_EQ(log.at((size_t)marked + 1), "dirsync " + folder) << joined(log);
    EXPECT_GT(at("sync " + folder + "/BACKUP.$$$"), marked + 1) << joined(log);
    int sequence = at("rename " + folder + "/BACKUP.$$$ " + folder + "/BACKUP.SEQ");
    ASSERT_GT(sequence, marked) << joined(log);
    EXPECT_EQ(log.at((size_t)sequence + 1), "dirsync " + folder);
    EXPECT_EQ(log.at((size_t)sequence + 2), "dirsync " + folder) << joined(log);
    EXPECT_GT(at("rename GAME_1/SOLDIER.$$$ GAME_1/SOLDIER.DAT"), sequence + 2);
    EXPECT_EQ(names_in(dir / folder).count("BACKUP.NEW"), 0u);
    // And dos_rename_dir is not there to lean on.
    fs::create_directories("A");
    EXPECT_EQ(dos_rename_dir("A", "B"), 1);
    EXPECT_TRUE(fs::exists("A"));
}

TEST_F(Safety, TheDirectoryRenameOfAFileSystemWithoutNoReplaceNeverReplaces) {
    fs::create_directories("A");
    write_file("A/one", varied_bytes(4, 1));
    dos_inject_failure(DOS_FAIL_NO_REPLACE_RENAME, 1);
    EXPECT_EQ(dos_rename_dir("A", "B"), 0);
    EXPECT_TRUE(fs::exists("B/one"));
    EXPECT_FALSE(fs::exists("A"));
    EXPECT_EQ(events().at(0), "rename A B");
    // Where the name is taken, neither way replaces it.
    fs::create_directories("C");
    write_file("C/two", varied_bytes(4, 2));
    for (int fallback = 0; fallback <= 1; fallback++) {
        SCOPED_TRACE(fallback);
        if (fallback) dos_inject_failure(DOS_FAIL_NO_REPLACE_RENAME, 1);
        EXPECT_EQ(dos_rename_dir("C", "B"), 1);
        EXPECT_TRUE(fs::exists("C/two"));
        EXPECT_TRUE(fs::exists("B/one"));
        EXPECT_FALSE(fs::exists("B/two"));
    }
    dos_clear_failures();
}

// ---------------------------------------------------------------------------
// Killed before any change, and the next start
// ---------------------------------------------------------------------------

struct Kind {
    const char* name;
    std::vector<std::string> files;  // the files that belong together
    std::function<void()> change;
    std::function<int()> save;
};

std::vector<Kind> kinds(void) {
    return {
        {"soldiers", {"SOLDIER.DAT"}, [] { load_soldiers(game); soldier_buffer[20] ^= 0x55; },
         [] { return (int)save_soldiers(game); }},
        {"stores", {"BASE.DAT"}, [] { load_bases(game); base_buffer[100] ^= 0x55; },
         [] { return (int)save_bases(game); }},
        {"funds", {"LIGLOB.DAT"}, [] { load_funds(game); set_funds(-5); }, [] { return (int)save_funds(game); }},
        {"bases and crafts", {"BASE.DAT", "CRAFT.DAT"},
         [] { load_crafts(game); load_bases(game); base_buffer[95] ^= 1; craft_buffer[10] ^= 1; },
         [] { return (int)save_bases_and_crafts(game); }},
        // The game saved a longer file meanwhile and the player chose to
        // save over it: a rewrite in place is cut to length after its write.
        {"soldiers over a longer file", {"SOLDIER.DAT"},
         [] {
             load_soldiers(game);
             soldier_buffer[20] ^= 0x55;
             Bytes longer = read_file("GAME_1/SOLDIER.DAT");
             longer.resize(longer.size() + 68, 0x41);
             write_file("GAME_1/SOLDIER.DAT", longer);
             // Yes: the game's longer file counts as seen.
             remember_read("GAME_1\\SOLDIER.DAT", longer.data(), longer.size());
         },
         [] { return (int)save_soldiers(game); }},
        {"the craft option", {"BASE.DAT", "CRAFT.DAT"},
         [] { load_crafts(game); load_bases(game); craft_buffer[0] = 2; craft_buffer[10] = 9; apply_craft_option(); },
         [] { return (int)save_bases_and_crafts(game); }},
    };
}

// Runs f in a child killed before its n-th change of the disk: true when it
// was killed, false when it ended first (n is past the last change).
bool killed_at(int n, const std::function<void()>& f) {
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        dos_kill_before_change(n);
        f();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class Kills : public Safety {
protected:
    Files before;
    std::set<std::string> names_before;

    void SetUp() override {
        Safety::SetUp();
        before = game_state(dir / "GAME_1");
        names_before = names_in(dir / "GAME_1");
    }

    void lay_out(void) {
        fs::remove_all(dir / "GAME_1");
        for (const auto& [f, bytes] : before) write_file(dir / "GAME_1" / f, bytes);
    }

    // Every listed backup holds one whole state of the game: `states`.
    void check_backups(const std::string& at, const std::vector<Files>& states) {
        BackupEntry* entries;
        int16_t count = list_backup_folders(game, &entries);
        for (int i = 0; i < count; i++) {
            std::string host = entries[i].folder;
            std::replace(host.begin(), host.end(), '\\', '/');
            Files held = game_state(host);
            bool whole = false;
            for (const Files& s : states) whole = whole || held == s;
            EXPECT_TRUE(whole) << at << ": the backup " << entries[i].name << " is whole";
        }
        free(entries);
    }

    // Kills the operation before its first change, its second, and so on
    // until it ends first, each way folders are made: point(at) lays out,
    // runs the operation in a killed child and checks; it tells whether
    // the child was killed. More than 20 points each way.
    void sweep_kill_points(const std::string& what, const std::function<bool(const std::string&)>& point) {
        for (bool renames : folder_rename_ways) {
            FolderRenames way(renames);
            int points = 0;
            for (int n = 1;; n++) {
                kill_point = n;
                bool killed = point(what + ", " + rename_way(renames) + ", killed before change " + std::to_string(n));
                if (HasFailure()) return;
                if (!killed) break;
                points++;
            }
            printf("%s, %s: %d kill points\n", what.c_str(), rename_way(renames), points);
            EXPECT_GT(points, 20) << what;
        }
    }
    int kill_point = 0;  // the change the point's child is killed before
};

TEST_F(Kills, EverySaveKilledBeforeEachChangeIsAllOldOrAllNewAfterTheNextStart) {
    // In place or not; and where no folder is renamed.
    const struct Way {
        bool linked, renames;
    } ways[] = {{false, true}, {true, true}, {false, false}};
    for (const Way& way : ways) {
        const bool linked = way.linked;
        FolderRenames renaming(way.renames);
        for (const Kind& kind : kinds()) {
            // The new files, from a save that nothing stops.
            lay_out();
            fs::remove_all("KORBAK");
            forget_backups();
            kind.change();
            ASSERT_EQ(kind.save(), SAVE_OK) << kind.name;
            Files after = game_state(dir / "GAME_1");
            int points = 0;
            for (int n = 1;; n++) {
                std::string at = std::string(kind.name) + (linked ? " in place" : "") +
                                 (way.renames ? "" : ", no folder renamed") + ", killed before change " +
                                 std::to_string(n);
                lay_out();
                fs::remove_all("KORBAK");
                fs::remove_all("links");
                if (linked) {
                    fs::create_directories("links");
                    for (const std::string& f : kind.files) fs::create_hard_link(dir / "GAME_1" / f, dir / "links" / f);
                }
                forget_backups();
                forget_reads();
                bool killed = killed_at(n, [&] {
                    kind.change();
                    kind.save();
                });
                // The next start.
                recover_all_games();
                int old_files = 0, new_files = 0;
                for (const std::string& f : kind.files) {
                    Bytes now = read_file(dir / "GAME_1" / f);
                    Bytes old = before[f];
                    if (std::string(kind.name) == "soldiers over a longer file") old.resize(old.size() + 68, 0x41);
                    old_files += now == old || now == before[f];
                    new_files += now == after[f];
                    if (linked) {
                        EXPECT_EQ(read_file(dir / "links" / f), now) << at << ": " << f << "'s other name";
                    }
                }
                int all = (int)kind.files.size();
                EXPECT_TRUE(old_files == all || new_files == all) << at << ": the files belong together";
                EXPECT_EQ(names_in(dir / "GAME_1"), names_before) << at << ": no temporary file of ours stays";
                if (fs::exists("KORBAK/GAME_1")) {
                    for (const auto& b : fs::directory_iterator("KORBAK/GAME_1"))
                        EXPECT_FALSE(cut_short(b.path())) << at << ": a backup cut short stays";
                }
                Files grown = before;
                grown["SOLDIER.DAT"].resize(grown["SOLDIER.DAT"].size() + 68, 0x41);
                check_backups(at, {before, grown});
                if (HasFailure()) return;
                if (!killed) break;
                points++;
            }
            printf("%s%s%s: %d kill points\n", kind.name, linked ? " in place" : "",
                   way.renames ? "" : ", no folder renamed", points);
            EXPECT_GT(points, 10) << kind.name;
        }
    }
}

TEST_F(Kills, ARestoreKilledBeforeEachChangeIsAllOldOrAllRestoredAfterTheNextStart) {
    ASSERT_TRUE(make_game(dir / "other", 2001));
    const Files restored = game_state(dir / "other");
    fs::remove_all(dir / "other");
    const fs::path kept = dir / "KORBAK" / "GAME_1" / "20200101-000000";
    sweep_kill_points("restore", [&](const std::string& at) {
        lay_out();
        fs::remove_all("KORBAK");
        for (const auto& [f, bytes] : restored) write_file(kept / f, bytes);
        forget_backups();
        bool killed = killed_at(kill_point, [] {
            char where[BACKUP_PATH_SIZE];
            restore_backup(game, "20200101-000000", where);
        });
        recover_all_games();
        Files now = game_state(dir / "GAME_1");
        EXPECT_TRUE(now == before || now == restored) << at << ": the game is as it was or as the backup holds it";
        EXPECT_EQ(names_in(dir / "GAME_1"), names_before) << at << ": no temporary file of ours stays";
        for (const auto& b : fs::directory_iterator("KORBAK/GAME_1"))
            EXPECT_FALSE(cut_short(b.path())) << at << ": a backup cut short stays";
        check_backups(at, {before, restored});
        EXPECT_EQ(game_state(kept), restored) << at << ": the backup put back stays";
        return killed;
    });
}

// The backup a save makes, and the pruning of the oldest after it, killed
// before each change: after the next start every folder left is a whole
// backup, twenty or twenty-one of them.
TEST_F(Kills, ABackupAndItsPruningKilledBeforeEachChangeLeaveOnlyWholeBackups) {
    const fs::path slot = dir / "KORBAK" / "GAME_1";
    sweep_kill_points("backup and pruning", [&](const std::string& at) {
        fs::remove_all("KORBAK");
        for (int i = 0; i < 20; i++) {
            const fs::path folder = slot / ("19970102-0000" + std::to_string(10 + i));
            for (const auto& [f, bytes] : before) write_file(folder / f, bytes);
            const std::string number = std::to_string(i + 1);
            write_file(folder / "BACKUP.SEQ", Bytes(number.begin(), number.end()));
        }
        forget_backups();
        bool killed = killed_at(kill_point, [] { back_up_game(game, nullptr); });
        recover_all_games();
        size_t folders = 0;
        for (const auto& b : fs::directory_iterator(slot)) {
            EXPECT_FALSE(cut_short(b.path())) << at << ": " << b.path().filename() << " cut short stays";
            folders++;
        }
        EXPECT_TRUE(folders == 20 || folders == 21) << at << ": " << folders << " backups";
        BackupEntry* entries;
        EXPECT_EQ(list_backup_folders(game, &entries), (int16_t)folders) << at;
        free(entries);
        check_backups(at, {before});
        return killed;
    });
}

// ---------------------------------------------------------------------------
// Two copies at once
// ---------------------------------------------------------------------------

TEST_F(Safety, TwoCopiesSavingAtOnceLeaveOnlyWholeBackupsWithTheOriginalInOne) {
    std::vector<Files> states;
    int both_saved = 0;
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE(round);
        // The game's own save, then two copies that each change and save it.
        write_file(dir / "GAME_1" / "SOLDIER.DAT", varied_bytes(68 * 20, 100 + (unsigned)round));
        Files original = game_state(dir / "GAME_1");
        states.push_back(original);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        fflush(nullptr);
        pid_t children[2];
        for (int c = 0; c < 2; c++) {
            children[c] = fork();
            if (children[c] == 0) {
                close(go[1]);
                char byte;
                if (read(go[0], &byte, 1) != 1) _exit(3);
                forget_backups();  // a run of its own
                forget_reads();
                if (load_soldiers(game) != 0) _exit(4);
                soldier_buffer[30 + c] ^= 0x5A;
                // In every other round the player of each copy says yes
                // to saving over the other's change: both save, each
                // after its own backup.
                int16_t result = save_soldiers(game);
                for (int tries = 0; round % 2 && result == SAVE_DECLINED && tries < 10; tries++) {
                    // Yes: what the other copy saved counts as seen.
                    char path[GAME_PATH_SIZE];
                    form_game_path(path, game, "SOLDIER.DAT");
                    FileMark seen;
                    check_read(path, &seen);
                    remember_mark(path, seen);
                    result = save_soldiers(game);
                }
                _exit(result == SAVE_OK ? 0 : result == SAVE_DECLINED || result == SAVE_LOCKED ? 1 : 2);
            }
        }
        close(go[0]);
        ASSERT_EQ(write(go[1], "gg", 2), 2);
        close(go[1]);
        int saved = 0;
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_NE(WEXITSTATUS(status), 2);
            saved += WEXITSTATUS(status) == 0;
        }
        EXPECT_GE(saved, 1);
        both_saved += saved == 2;
        // Every state a copy saved is one the list may show.
        for (int c = 0; c < 2; c++) {
            Files s = original;
            s["SOLDIER.DAT"][30 + c] ^= 0x5A;
            states.push_back(s);
        }
        // Whatever is listed is whole, and the original is among them.
        BackupEntry* entries;
        int16_t count = list_backup_folders(game, &entries);
        bool found = false;
        for (int i = 0; i < count; i++) {
            std::string host = entries[i].folder;
            std::replace(host.begin(), host.end(), '\\', '/');
            Files held = game_state(host);
            bool whole = std::find(states.begin(), states.end(), held) != states.end();
            EXPECT_TRUE(whole) << entries[i].name << " is whole";
            found = found || held == original;
        }
        free(entries);
        EXPECT_TRUE(found) << "the game's own save is in a backup";
        EXPECT_EQ(names_in(dir / "GAME_1").count("SOLDIER.$$$"), 0u);
        for (const auto& e : fs::directory_iterator(dir / "KORBAK" / "GAME_1"))
            EXPECT_NE(e.path().extension(), ".NEW") << "a backup left half made";
        if (HasFailure()) return;
    }
    // Where the second copy had read before the first saved, it was asked
    // (and, with no screen, kept the first one's save).
    printf("two copies: both saved in %d of 60 rounds\n", both_saved);
    EXPECT_GE(both_saved, 20);
}

TEST_F(Safety, ASecondCopyWaitsThenSaysAnotherCopyIsSaving) {
    set_backups_made(1);
    ASSERT_EQ(load_soldiers(game), 0);
    soldier_buffer[20] ^= 1;
    const Bytes old = read_file(dir / "GAME_1" / "SOLDIER.DAT");
    // A failure's cause first: the locked save after it shows none.
    dos_inject_failure_errno(DOS_FAIL_WRITE, 1, ENOSPC);
    ASSERT_EQ(save_soldiers(game), SAVE_NOT_WRITTEN);
    dos_clear_failures();
    ASSERT_EQ(last_save_cause, DOS_CAUSE_DISK_FULL);
    DosLock* other = nullptr;
    ASSERT_EQ(dos_lock(".", 0, &other), 0);  // another copy, saving
    EXPECT_EQ(save_soldiers(game), SAVE_LOCKED);
    EXPECT_EQ(last_save_cause, DOS_CAUSE_NONE);
    EXPECT_EQ(read_file(dir / "GAME_1" / "SOLDIER.DAT"), old);
    char text[256];
    format_save_failure(text, sizeof text, "GAME_1\\SOLDIER.DAT", SAVE_LOCKED, nullptr);
    EXPECT_EQ(std::string(text), "GAME_1: another copy is saving\rthere. Nothing was saved.");
    dos_unlock(other);
    EXPECT_EQ(save_soldiers(game), SAVE_OK);
}

// ---------------------------------------------------------------------------
// The order made, the whole folder, a deleted save directory
// ---------------------------------------------------------------------------

// A backup of an older version's, or of this one with its order.
void make_backup_folder(const fs::path& folder, const Files& files, long sequence) {
    for (const auto& [f, bytes] : files) write_file(folder / f, bytes);
    if (sequence > 0) {
        std::string text = std::to_string(sequence) + "\r\n";
        write_file(folder / "BACKUP.SEQ", Bytes(text.begin(), text.end()));
    }
}

TEST_F(Safety, AClockSetBackKeepsTheBackupsMadeLastAndListsThemFirst) {
    // Twenty backups from a clock that ran ahead, made in this order.
    const fs::path slot = dir / "KORBAK" / "GAME_1";
    Files original = game_state(dir / "GAME_1");
    for (int i = 0; i < 20; i++) make_backup_folder(slot / ("20990101-0000" + std::to_string(10 + i)), original, i + 1);
    // Three runs with the clock right again: each keeps the one before.
    std::vector<std::string> made;
    for (int run = 0; run < 3; run++) {
        forget_backups();
        ASSERT_EQ(load_soldiers(game), 0);
        soldier_buffer[20] ^= 1;
        ASSERT_EQ(save_soldiers(game), SAVE_OK);
        char names[40][BACKUP_NAME_SIZE];
        int16_t count = list_backups(game, names, 40);
        ASSERT_EQ(count, 20);
        made.insert(made.begin(), names[0]);
        for (size_t k = 0; k < made.size(); k++) EXPECT_EQ(names[k], made[k]) << "run " << run << ": newest made first";
        // The oldest made went: the first of the clock that ran ahead.
        EXPECT_FALSE(fs::exists(slot / ("20990101-0000" + std::to_string(10 + run))));
        EXPECT_TRUE(fs::exists(slot / ("20990101-0000" + std::to_string(11 + run))));
    }
}

TEST_F(Safety, TheWholeBackupFolderIsReadHoweverManyItHolds) {
    // 300 backups of an older version and some files of the player's.
    const fs::path slot = dir / "KORBAK" / "GAME_1";
    Files original = game_state(dir / "GAME_1");
    for (int i = 0; i < 300; i++) {
        char name[32];
        snprintf(name, sizeof name, "19970102-%06d", i);
        make_backup_folder(slot / name, {{"SOLDIER.DAT", original["SOLDIER.DAT"]}}, 0);
    }
    for (int i = 0; i < 10; i++) write_file(slot / ("note" + std::to_string(i) + ".txt"), varied_bytes(3, 1));
    static char names[400][BACKUP_NAME_SIZE];
    EXPECT_EQ(list_backups(game, names, 400), 300);
    EXPECT_STREQ(names[0], "19970102-000299");
    ASSERT_EQ(load_soldiers(game), 0);
    soldier_buffer[20] ^= 1;
    ASSERT_EQ(save_soldiers(game), SAVE_OK);
    // The new one first, then the newest 19 of the old.
    ASSERT_EQ(list_backups(game, names, 400), 20);
    EXPECT_EQ(game_state(slot / names[0]), original);
    EXPECT_STREQ(names[1], "19970102-000299");
    EXPECT_STREQ(names[19], "19970102-000281");
    EXPECT_EQ(names_in(slot).size(), 20u + 10u);
}

TEST_F(Safety, AFailedSaveLeavesNoBackupOfItsOwn) {
    const fs::path slot = dir / "KORBAK" / "GAME_1";
    Files original = game_state(dir / "GAME_1");
    for (int i = 0; i < 20; i++) make_backup_folder(slot / ("19970102-0000" + std::to_string(10 + i)), original, i + 1);
    for (int run = 0; run < 5; run++) {
        forget_backups();
        ASSERT_EQ(load_soldiers(game), 0);
        soldier_buffer[20] ^= 1;
        dos_inject_failure(DOS_FAIL_RENAME, 7);  // the save's own rename, after the backup's six
        EXPECT_EQ(save_soldiers(game), SAVE_NOT_REPLACED);
        dos_clear_failures();
    }
    EXPECT_EQ(names_in(slot).size(), 20u);
    EXPECT_TRUE(fs::exists(slot / "19970102-000010"));
}

TEST_F(Safety, ARestoreMakesADeletedSaveDirectoryAgain) {
    Files original = game_state(dir / "GAME_1");
    ASSERT_EQ(load_soldiers(game), 0);
    ASSERT_EQ(save_soldiers(game), SAVE_OK);  // its backup
    fs::remove_all(dir / "GAME_1");
    char names[4][BACKUP_NAME_SIZE];
    ASSERT_EQ(list_backups(game, names, 4), 1);
    char where[BACKUP_PATH_SIZE];
    ASSERT_EQ(restore_backup(game, names[0], where), RESTORE_DONE);
    EXPECT_EQ(game_state(dir / "GAME_1"), original);
    EXPECT_EQ(where[0], 0) << "nothing was there to keep";
}

TEST_F(Safety, ARestoreAsksAgainWhenTheGameSavedWhileTheListWasShown) {
    Files original = game_state(dir / "GAME_1");
    ASSERT_EQ(load_soldiers(game), 0);
    soldier_buffer[20] ^= 1;
    ASSERT_EQ(save_soldiers(game), SAVE_OK);  // its backup holds the original
    char names[4][BACKUP_NAME_SIZE];
    ASSERT_EQ(list_backups(game, names, 4), 1);
    remember_game_files(game);  // the list is shown
    write_file(dir / "GAME_1" / "LIGLOB.DAT", varied_bytes(50, 9));  // the game saves
    Files games_version = game_state(dir / "GAME_1");
    char where[BACKUP_PATH_SIZE];
    EXPECT_EQ(restore_backup_checked(game, names[0], where, 0), RESTORE_CHANGED);
    EXPECT_TRUE(game_state(dir / "GAME_1") == games_version);
    EXPECT_EQ(list_backups(game, names, 4), 1);
    // Put back over it all the same: the game's version is backed up first.
    EXPECT_EQ(restore_backup_checked(game, names[0], where, 1), RESTORE_DONE);
    EXPECT_TRUE(game_state(dir / "GAME_1") == original);
    std::string host = where;
    std::replace(host.begin(), host.end(), '\\', '/');
    EXPECT_TRUE(game_state(host) == games_version);
}

// ---------------------------------------------------------------------------
// Why a save failed
// ---------------------------------------------------------------------------

TEST_F(Safety, TheCauseOfAFailedSaveIsKeptAndShown) {
    set_backups_made(1);
    struct Case {
        int error;
        int16_t cause;
        int message;
    };
    const Case cases[] = {
        {ENOSPC, DOS_CAUSE_DISK_FULL, 484}, {EDQUOT, DOS_CAUSE_DISK_FULL, 484}, {EACCES, DOS_CAUSE_NO_PERMISSION, 485},
        {EROFS, DOS_CAUSE_READ_ONLY_FS, 486}, {EIO, DOS_CAUSE_IO, 487},
    };
    struct Save {
        const char* what;
        std::function<int16_t()> save;
    };
    const Save saves[] = {
        {"soldiers",
         [] {
             load_soldiers(game);
             soldier_buffer[20] ^= 1;
             return save_soldiers(game);
         }},
        {"funds",
         [] {
             load_funds(game);
             set_funds(12345);
             return save_funds(game);
         }},
        {"bases and crafts",
         [] {
             load_crafts(game);
             load_bases(game);
             base_buffer[95] ^= 1;
             return save_bases_and_crafts(game);
         }},
    };
    for (const Save& save : saves) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(save.what) + ", " + std::to_string(c.error));
            dos_inject_failure_errno(DOS_FAIL_WRITE, 1, c.error);
            EXPECT_EQ(save.save(), SAVE_NOT_WRITTEN);
            dos_clear_failures();
            EXPECT_EQ(last_save_cause, c.cause);
            EXPECT_STREQ(cause_text(last_save_cause), message_text((int16_t)c.message));
        }
    }
    EXPECT_STREQ(message_text(484), "Error: the disk is full");
    ASSERT_EQ(save_soldiers(game), SAVE_OK);
    EXPECT_EQ(last_save_cause, DOS_CAUSE_NONE);
}

}  // namespace
