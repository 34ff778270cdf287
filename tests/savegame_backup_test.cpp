// Backups of the saved games: one a run before the first save into a save
// directory, the newest 20 kept, none half made, and putting one back.
#include "console_capture.h"
#include "platform/testing.h"
#include "savegame_test_util.h"

#include <map>

#include "platform/host.h"
#include "savegame/backups.h"
#include "savegame/restore.h"
#include "savegame/transaction.h"
#include "savegame/bases.h"
#include "savegame/crafts.h"
#include "savegame/funds.h"
#include "savegame/soldiers.h"

namespace {

using namespace savegame_test;

Files files_of(const fs::path& folder) {
    Files files;
    // BACKUP.SEQ holds the order the backup was made in, no file of the game.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != "BACKUP.SEQ") files[e.path().filename().string()] = read_file(e.path());
    return files;
}

// "" when the two sets of files are the same, or what differs.
std::string differences(const Files& a, const Files& b) {
    std::string out;
    for (const auto& [name, bytes] : a) {
        auto it = b.find(name);
        if (it == b.end()) out += name + " only on the left; ";
        else if (it->second != bytes) out += name + " differs; ";
    }
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) out += name + " only on the right; ";
    return out;
}

// The name a backup made now gets, from the clock.
std::string stamp_now() {
    int dow, day, month, year, h, m, s;
    get_host_date(&dow, &day, &month, &year);
    get_host_time(&h, &m, &s);
    char text[32];
    snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", year, month, day, h, m, s);
    return text;
}

// The backups of a slot folder, names sorted.
std::vector<std::string> backups_in(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Changes as the editors make them, each on a fresh load of its files.
int16_t change_soldiers(const char* dir) {
    if (load_soldiers(dir) != 0) return -1;
    soldier_buffer[20] ^= 0x55;
    return 0;
}
int16_t change_bases(const char* dir) {
    if (load_bases(dir) != 0) return -1;
    base_buffer[95] ^= 0x55;
    return 0;
}
int16_t change_crafts(const char* dir) {
    if (load_crafts(dir) != 0) return -1;
    craft_buffer[10] ^= 0x55;
    return 0;
}
int16_t change_layout(const char* dir) {
    if (load_crafts(dir) != 0 || load_bases(dir) != 0) return -1;
    base_buffer[22] ^= 0x55;
    craft_buffer[10] ^= 0x55;
    return 0;
}
int16_t change_funds(const char* dir) {
    if (load_funds(dir) != 0) return -1;
    int32_t funds;
    get_funds(&funds);
    set_funds(funds + 1000);
    return 0;
}

struct SaveCase {
    const char* what;
    int16_t (*change)(const char*);
    int16_t (*save)(const char*);
};
const SaveCase every_save[] = {
    {"soldiers", change_soldiers, save_soldiers}, {"bases", change_bases, save_bases},
    {"crafts", change_crafts, save_crafts},       {"bases and crafts", change_layout, save_bases_and_crafts},
    {"funds", change_funds, save_funds},
};

int16_t change_and_save(const SaveCase& c, const char* dir) {
    int16_t changed = c.change(dir);
    return changed != 0 ? changed : c.save(dir);
}

int16_t save_soldiers_of(const char* dir) { return change_and_save(every_save[0], dir); }
int16_t save_bases_of(const char* dir) { return change_and_save(every_save[1], dir); }
int16_t save_layout_of(const char* dir) { return change_and_save(every_save[3], dir); }
int16_t save_funds_of(const char* dir) { return change_and_save(every_save[4], dir); }

// Message 455 for GAME_3.
std::string no_backup_text() {
    char text[256];
    format_message_text(text, sizeof text, 455, "GAME_3", nullptr);
    return text;
}

class Backups : public SaveDirWithMessages {
protected:
    const fs::path game = "GAME_3";
    const fs::path slot_backups = fs::path("KORBAK") / "GAME_3";
    Files original;
    std::string now;  // the name of a backup made at the start of the test

    void SetUp() override {
        SaveDirWithMessages::SetUp();
        use_headless_backend();  // the virtual clock, standing still between frames
        set_backups_made(0);
        now = stamp_now();
        ASSERT_TRUE(make_game(dir / game, 7));
        original = files_of(game);
        ASSERT_EQ(original.size(), 5u);
    }

    void pass_seconds(int seconds) {
        for (int i = 0; i < seconds * 60; i++) wait_retrace();
    }
};

TEST_F(Backups, TheFirstSaveOfARunCopiesTheGameFilesOnce) {
    for (const SaveCase& c : every_save) {
        SCOPED_TRACE(c.what);
        fs::remove_all("KORBAK");
        for (const auto& [name, bytes] : original) write_file(game / name, bytes);
        forget_backups();
        now = stamp_now();
        ASSERT_EQ(change_and_save(c, "GAME_3\\"), SAVE_OK);
        ASSERT_EQ(backups_in(slot_backups), std::vector<std::string>{now});
        EXPECT_EQ(differences(files_of(slot_backups / now), original), "");
        EXPECT_NE(differences(files_of(game), original), "");

        // Later saves of the run, whatever they write, make no other copy.
        for (const SaveCase& again : every_save) ASSERT_EQ(change_and_save(again, "GAME_3\\"), SAVE_OK);
        pass_seconds(2);
        ASSERT_EQ(save_soldiers_of("game_3/"), SAVE_OK);
        EXPECT_EQ(backups_in(slot_backups).size(), 1u);
        EXPECT_EQ(names_in("KORBAK"), std::set<std::string>{"GAME_3"});
    }
}

TEST_F(Backups, EachRunAndEachSlotHasItsOwn) {
    ASSERT_TRUE(make_game(dir / "GAME_10", 8));
    const Files tenth = files_of("GAME_10");
    ASSERT_EQ(save_soldiers_of("GAME_3\\"), SAVE_OK);
    ASSERT_EQ(save_funds_of("GAME_10\\"), SAVE_OK);
    EXPECT_EQ(differences(files_of(fs::path("KORBAK") / "GAME_10" / now), tenth), "");
    const Files after_first_run = files_of(game);

    // A second run in the same second: the name gets a -2.
    forget_backups();
    ASSERT_EQ(save_bases_of("GAME_3\\"), SAVE_OK);
    EXPECT_EQ(backups_in(slot_backups), (std::vector<std::string>{now, now + "-2"}));
    EXPECT_EQ(differences(files_of(slot_backups / (now + "-2")), after_first_run), "");

    forget_backups();
    pass_seconds(61);
    const std::string later = stamp_now();
    ASSERT_EQ(save_bases_of("GAME_3\\"), SAVE_OK);
    EXPECT_EQ(backups_in(slot_backups).back(), later);

    char names[4][BACKUP_NAME_SIZE];
    ASSERT_EQ(list_backups("GAME_3\\", names, 4), 3);
    EXPECT_EQ(names[0], later);
    EXPECT_EQ(names[1], now + "-2");
    EXPECT_EQ(names[2], now);
    EXPECT_EQ(list_backups("GAME_5\\", names, 4), 0);
}

TEST_F(Backups, TheNewestTwentyAreKeptOnceTheNewOneIsComplete) {
    // Older backups, two of them in one second with suffixes that order as
    // numbers (-9 before -10), a folder left by a backup cut short, and a
    // folder of the player's that is no backup.
    std::vector<std::string> old = {"19970101-000000", "19970101-000000-2", "19970101-000000-9",
                                    "19970101-000000-10"};
    for (int i = 0; i < 18; i++) old.push_back("19970102-0000" + std::to_string(10 + i));
    for (const std::string& name : old) write_file(slot_backups / name / "SOLDIER.DAT", varied_bytes(10, 1));
    write_file(slot_backups / "19970615-115959.NEW" / "BACKUP.$$$", varied_bytes(10, 2));
    write_file(slot_backups / "notes" / "mine.txt", varied_bytes(10, 3));

    // A backup that fails removes nothing.
    dos_inject_failure(DOS_FAIL_RENAME_DIR, 1);
    EXPECT_EQ(save_soldiers_of("GAME_3\\"), SAVE_NO_BACKUP);
    dos_clear_failures();
    EXPECT_EQ(backups_in(slot_backups).size(), 22u + 1u);

    ASSERT_EQ(save_soldiers_of("GAME_3\\"), SAVE_OK);
    std::vector<std::string> expected(old.begin() + 3, old.end());
    expected.push_back(now);
    expected.push_back("notes");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(backups_in(slot_backups), expected);
}

TEST_F(Backups, TheBackupJustMadeIsNeverTheOneThatGoes) {
    // Twenty backups from a clock that was ahead: the one made now sorts as
    // the oldest, yet it stays and the oldest of the others goes.
    std::vector<std::string> ahead;
    for (int i = 0; i < 20; i++) ahead.push_back("20990101-0000" + std::to_string(10 + i));
    for (const std::string& name : ahead) write_file(slot_backups / name / "SOLDIER.DAT", varied_bytes(10, 1));
    ASSERT_EQ(save_soldiers_of("GAME_3\\"), SAVE_OK);
    std::vector<std::string> expected(ahead.begin() + 1, ahead.end());
    expected.push_back(now);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(backups_in(slot_backups), expected);
    EXPECT_EQ(differences(files_of(slot_backups / now), original), "");

    // Many backups in one second (a clock that stands still): each new one
    // holds the game as it is, also once the first of that second is gone.
    fs::remove_all("KORBAK");
    for (unsigned i = 0; i < 25; i++) {
        SCOPED_TRACE(i);
        write_file(game / "SOLDIER.DAT", varied_bytes(70, 100 + i));
        char made[BACKUP_PATH_SIZE];
        ASSERT_EQ(back_up_game("GAME_3\\", made), 0);
        std::string host = made;
        std::replace(host.begin(), host.end(), '\\', '/');
        ASSERT_TRUE(fs::exists(host));
        EXPECT_EQ(read_file(fs::path(host) / "SOLDIER.DAT"), varied_bytes(70, 100 + i));
        EXPECT_EQ(backups_in(slot_backups).size(), std::min(i + 1, 20u));
        // The newest of the list is the one just made.
        char names[BACKUPS_LISTED][BACKUP_NAME_SIZE];
        ASSERT_GE(list_backups("GAME_3\\", names, BACKUPS_LISTED), 1);
        EXPECT_EQ("KORBAK\\GAME_3\\" + std::string(names[0]), std::string(made));
    }
}

TEST_F(Backups, ABackupRemovedHalfWayIsNoLongerListed) {
    // Twenty whole backups; the oldest goes when the save makes a new one,
    // and the removal of its second file fails (where no folder is renamed,
    // the first removal is the new backup's marker).
    std::vector<std::string> old;
    for (int i = 0; i < 20; i++) old.push_back("19970102-0000" + std::to_string(10 + i));
    for (bool renames : folder_rename_ways) {
        SCOPED_TRACE(rename_way(renames));
        FolderRenames way(renames);
        fs::remove_all("KORBAK");
        forget_backups();
        for (const std::string& name : old)
            for (const auto& [file, bytes] : original) write_file(slot_backups / name / file, bytes);
        dos_inject_failure(DOS_FAIL_REMOVE, renames ? 2 : 3);
        ASSERT_EQ(save_soldiers_of("GAME_3\\"), SAVE_OK);
        dos_clear_failures();
        // Whatever /RESTORE lists holds every file it had.
        char names[BACKUPS_LISTED][BACKUP_NAME_SIZE];
        int16_t count = list_backups("GAME_3\\", names, BACKUPS_LISTED);
        EXPECT_EQ(count, 20);
        for (int i = 0; i < count; i++)
            EXPECT_EQ(differences(files_of(slot_backups / names[i]), original), "") << names[i];
        // Under its ....NEW name, or under its own one, marked.
        EXPECT_EQ(fs::exists(slot_backups / old[0]), !renames);
        EXPECT_TRUE(cut_short(slot_backups / (renames ? old[0] + ".NEW" : old[0])));
        char where[BACKUP_PATH_SIZE];
        EXPECT_EQ(restore_backup("GAME_3\\", old[0].c_str(), where), RESTORE_UNREADABLE);

        // The next backup takes away what is left.
        pass_seconds(1);
        forget_backups();
        ASSERT_EQ(save_soldiers_of("GAME_3\\"), SAVE_OK);
        EXPECT_EQ(backups_in(slot_backups).size(), 20u);
    }
}

TEST_F(Backups, EveryStepOfASaveThatPrunesLeavesOnlyWholeBackups) {
    // Twenty whole backups; a save makes a new one and prunes the oldest,
    // with each of its steps failing in turn.
    std::vector<std::string> old;
    for (int i = 0; i < 20; i++) old.push_back("19970102-0000" + std::to_string(10 + i));
    for (bool renames : folder_rename_ways) for (int step = 1;; step++) {
        SCOPED_TRACE(std::string(rename_way(renames)) + ", step " + std::to_string(step));
        FolderRenames way(renames);
        fs::remove_all("KORBAK");
        for (const std::string& name : old)
            for (const auto& [file, bytes] : original) write_file(slot_backups / name / file, bytes);
        for (const auto& [file, bytes] : original) write_file(game / file, bytes);
        forget_backups();
        ASSERT_EQ(change_soldiers("GAME_3\\"), 0);
        const int steps[] = {step};
        dos_inject_failure_steps(steps, 1);
        int16_t result = save_soldiers("GAME_3\\");
        int passed = dos_failure_steps_passed();
        dos_clear_failures();
        // Whatever is listed is whole: the twenty old ones and the new one.
        char names[BACKUPS_LISTED][BACKUP_NAME_SIZE];
        int16_t count = list_backups("GAME_3\\", names, BACKUPS_LISTED);
        bool made = false;
        for (int i = 0; i < count; i++) {
            made = made || names[i] == now;
            EXPECT_EQ(differences(files_of(slot_backups / names[i]), original), "") << names[i];
        }
        // A save that changed the game made its backup; one that changed
        // nothing left none of its own (a failed save's backup goes again).
        if (result == SAVE_NO_BACKUP || differences(files_of(game), original) == "") {
            EXPECT_EQ(differences(files_of(game), original), "");
        } else {
            EXPECT_TRUE(made) << "saved without a backup";
        }
        EXPECT_LE(count, made ? 21 : 20);
        // What is not listed is what a backup cut short left, which the
        // next start takes away.
        tidy_backups("GAME_3\\");
        EXPECT_EQ(backups_in(slot_backups).size(), (size_t)count);
        if (passed < step) break;
    }
}

TEST_F(Backups, ABackupThatCannotBeMadeStopsTheSave) {
    struct Fault {
        const char* what;
        DosFailOp op;
        int n;
    };
    // The operations of a backup in their order: KORBAK, its GAME_3 and the
    // temporary folder made; per file a create, writes, a sync, a close and
    // a rename; the folder renamed last.
    const Fault faults[] = {
        {"KORBAK not made", DOS_FAIL_MAKE_DIR, 1},     {"slot folder not made", DOS_FAIL_MAKE_DIR, 2},
        {"temporary folder not made", DOS_FAIL_MAKE_DIR, 3}, {"first file not created", DOS_FAIL_CREATE, 1},
        {"last file not created", DOS_FAIL_CREATE, 5}, {"a write", DOS_FAIL_WRITE, 2},
        {"a sync", DOS_FAIL_SYNC, 3},                  {"a close", DOS_FAIL_CLOSE, 3},
        {"a game file unreadable", DOS_FAIL_OPEN_READ, 2}, {"last file not renamed", DOS_FAIL_RENAME, 5},
        {"folder not renamed", DOS_FAIL_RENAME_DIR, 1},
        // Each folder made or changed is synced: KORBAK's in the game
        // directory, GAME_3's in KORBAK, the temporary's in GAME_3, each
        // file's in the temporary folder.
        {"game directory not synced", DOS_FAIL_DIR_SYNC, 1}, {"KORBAK not synced", DOS_FAIL_DIR_SYNC, 2},
        {"slot folder not synced", DOS_FAIL_DIR_SYNC, 3},    {"temporary folder not synced", DOS_FAIL_DIR_SYNC, 4},
    };
    const std::set<std::string> game_names = names_in(game);
    write_file(state, varied_bytes(5, 4));  // no place of the player's own either
    for (const SaveCase& c : every_save) {
        for (const Fault& f : faults) {
            SCOPED_TRACE(std::string(c.what) + ", " + f.what);
            fs::remove_all("KORBAK");
            for (const auto& [name, bytes] : original) write_file(game / name, bytes);
            forget_backups();
            last_game_file_message[0] = 0;
            // The editor's load comes first: the fault is for the backup.
            ASSERT_EQ(c.change("GAME_3\\"), 0);
            dos_inject_failure(f.op, f.n);
            int16_t result = c.save("GAME_3\\");
            dos_clear_failures();
            EXPECT_EQ(result, SAVE_NO_BACKUP);
            EXPECT_EQ(differences(files_of(game), original), "");
            EXPECT_EQ(names_in(game), game_names);
            EXPECT_TRUE(backups_in(slot_backups).empty());
            // The funds rewrite shows its failures itself; the other saves
            // leave that to the editor.
            EXPECT_EQ(std::string(last_game_file_message), c.save == save_funds ? no_backup_text() : "");
        }
    }
    // What failed did not count as made: the next save makes it.
    ASSERT_EQ(save_funds_of("GAME_3\\"), SAVE_OK);
    EXPECT_EQ(differences(files_of(slot_backups / now), original), "");
}

TEST_F(Backups, AFileInThePlaceOfTheFolderStopsTheSave) {
    write_file("KORBAK", varied_bytes(5, 4));
    write_file(state, varied_bytes(5, 4));  // nor the player's own place
    EXPECT_EQ(save_layout_of("GAME_3\\"), SAVE_NO_BACKUP);
    EXPECT_EQ(differences(files_of(game), original), "");
    EXPECT_STREQ(last_game_file_message, "");
    show_backup_failure("GAME_3\\");
    EXPECT_EQ(std::string(last_game_file_message), no_backup_text());
    EXPECT_TRUE(contains(last_game_file_message, "GAME_3"));

    // The ways of showing any failed save tell this one alike.
    last_game_file_message[0] = 0;
    show_save_failure("GAME_3\\BASE.DAT", SAVE_NO_BACKUP);
    EXPECT_EQ(std::string(last_game_file_message), no_backup_text());
    last_game_file_message[0] = 0;
    PairSave report;
    EXPECT_EQ(save_bases_and_crafts("GAME_3\\", &report), SAVE_NO_BACKUP);
    show_bases_and_crafts_save("GAME_3\\", &report);
    EXPECT_EQ(std::string(last_game_file_message), no_backup_text());
}

// ---------------------------------------------------------------------------
// Putting a backup back
// ---------------------------------------------------------------------------

TEST_F(Backups, ABackupComesBackByteForByteAndWhatItReplacesIsKept) {
    ASSERT_EQ(save_soldiers_of("GAME_3\\"), SAVE_OK);
    ASSERT_EQ(save_layout_of("GAME_3\\"), SAVE_OK);
    ASSERT_EQ(save_funds_of("GAME_3\\"), SAVE_OK);
    const Files edited = files_of(game);
    ASSERT_NE(differences(edited, original), "");

    pass_seconds(5);
    const std::string later = stamp_now();
    char where[BACKUP_PATH_SIZE];
    ASSERT_EQ(restore_backup("GAME_3\\", now.c_str(), where), RESTORE_DONE);
    EXPECT_EQ(differences(files_of(game), original), "");
    EXPECT_EQ(where, "KORBAK\\GAME_3\\" + later);
    EXPECT_EQ(differences(files_of(slot_backups / later), edited), "");
    EXPECT_EQ(differences(files_of(slot_backups / now), original), "");

    // And back again to the edited state.
    ASSERT_EQ(restore_backup("GAME_3\\", later.c_str(), where), RESTORE_DONE);
    EXPECT_EQ(differences(files_of(game), edited), "");
}

TEST_F(Backups, OnlyTheFilesTheBackupHoldsAreReplaced) {
    Bytes soldiers = varied_bytes(680, 9);
    write_file(slot_backups / "19970101-000000" / "SOLDIER.DAT", soldiers);
    // A game file named in another case keeps its name. (Through another
    // name: a rename that changes only the case is no rename under Wine.)
    fs::rename(game / "SOLDIER.DAT", game / "soldier.tmp");
    fs::rename(game / "soldier.tmp", game / "soldier.dat");
    char where[BACKUP_PATH_SIZE];
    ASSERT_EQ(restore_backup("GAME_3\\", "19970101-000000", where), RESTORE_DONE);
    Files expected = original;
    expected.erase("SOLDIER.DAT");
    expected["soldier.dat"] = soldiers;
    EXPECT_EQ(differences(files_of(game), expected), "");
}

TEST_F(Backups, ARestoreThatFailsLeavesTheGameAsItWas) {
    ASSERT_EQ(save_soldiers_of("GAME_3\\"), SAVE_OK);
    ASSERT_EQ(save_layout_of("GAME_3\\"), SAVE_OK);
    const Files edited = files_of(game);
    const std::set<std::string> game_names = names_in(game);
    struct Fault {
        const char* what;
        DosFailOp op;
        int n;
        int16_t result;
    };
    // A restore: the backup's five files read, then the backup of the
    // present state (five creates and renames and those of its BACKUP.SEQ,
    // a folder rename), then five temporary files created, the journal
    // (created and renamed into place), and the five renamed into place.
    const Fault faults[] = {
        {"backup unreadable", DOS_FAIL_OPEN_READ, 1, RESTORE_UNREADABLE},
        {"present state not backed up", DOS_FAIL_RENAME_DIR, 1, RESTORE_NO_BACKUP},
        {"a temporary file not created", DOS_FAIL_CREATE, 9, RESTORE_NOT_WRITTEN},
        {"the journal not put in place", DOS_FAIL_RENAME, 7, RESTORE_NOT_WRITTEN},
        {"first file not put in place", DOS_FAIL_RENAME, 8, RESTORE_NOT_WRITTEN},
        {"third file not put in place", DOS_FAIL_RENAME, 10, RESTORE_NOT_WRITTEN},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        const std::vector<std::string> before = backups_in(slot_backups);
        dos_inject_failure(f.op, f.n);
        char where[BACKUP_PATH_SIZE];
        EXPECT_EQ(restore_backup("GAME_3\\", now.c_str(), where), f.result);
        dos_clear_failures();
        EXPECT_EQ(differences(files_of(game), edited), "");
        EXPECT_EQ(names_in(game), game_names);
        EXPECT_NE(where[0], 0);
        if (f.result == RESTORE_NO_BACKUP) {
            EXPECT_EQ(backups_in(slot_backups), before);
        }
    }

    // When even the way back fails (the file swapped out does not go back,
    // nor do its bytes), the restore says where the state before is.
    dos_inject_failure(DOS_FAIL_RENAME, 10);
    dos_inject_another_failure(DOS_FAIL_RENAME, 11);
    dos_inject_failure(DOS_FAIL_CREATE, 13);
    char where[BACKUP_PATH_SIZE];
    EXPECT_EQ(restore_backup("GAME_3\\", now.c_str(), where), RESTORE_HALF_DONE);
    dos_clear_failures();
    std::string host_where = where;
    std::replace(host_where.begin(), host_where.end(), '\\', '/');
    EXPECT_EQ(differences(files_of(host_where), edited), "");
    // Its journal stays, and the next start puts the game back as it was.
    EXPECT_TRUE(fs::exists(game / "KORVADEN.JNL"));
    EXPECT_EQ(recover_game_dir("GAME_3\\"), RECOVERED_UNDONE);
    EXPECT_EQ(differences(files_of(game), edited), "");
    EXPECT_EQ(names_in(game), game_names);
}

TEST_F(Backups, TheBackupBeingPutBackOutlivesAFailedRestore) {
    // Twenty backups, the chosen one the oldest: the backup of the present
    // state that the restore makes first would prune it.
    const std::string chosen = "19970101-000000";
    const Bytes soldiers = varied_bytes(680, 9);
    write_file(slot_backups / chosen / "SOLDIER.DAT", soldiers);
    for (int i = 0; i < 19; i++) write_file(slot_backups / ("19970102-0000" + std::to_string(10 + i)) / "SOLDIER.DAT",
                                            varied_bytes(10, 1));
    // Five files and the order into the new backup, then SOLDIER.DAT fails
    // to go in place.
    dos_inject_failure(DOS_FAIL_RENAME, 7);
    char where[BACKUP_PATH_SIZE];
    EXPECT_EQ(restore_backup("GAME_3\\", chosen.c_str(), where), RESTORE_NOT_WRITTEN);
    dos_clear_failures();
    EXPECT_EQ(differences(files_of(game), original), "");
    ASSERT_TRUE(fs::exists(slot_backups / chosen / "SOLDIER.DAT"));

    // Failed tries cost no backups: the copy each made of the game, which
    // they left as it was, goes again.
    const std::vector<std::string> before = backups_in(slot_backups);
    ASSERT_EQ(before.size(), 20u);
    for (int i = 0; i < 3; i++) {
        dos_inject_failure(DOS_FAIL_RENAME, 7);
        EXPECT_EQ(restore_backup("GAME_3\\", chosen.c_str(), where), RESTORE_NOT_WRITTEN);
        dos_clear_failures();
    }
    EXPECT_EQ(backups_in(slot_backups), before);

    // So the player can try again; this time the oldest goes.
    ASSERT_EQ(restore_backup("GAME_3\\", chosen.c_str(), where), RESTORE_DONE);
    EXPECT_EQ(read_file(game / "SOLDIER.DAT"), soldiers);
    std::vector<std::string> after(before.begin() + 1, before.end());
    after.push_back(now);
    EXPECT_EQ(backups_in(slot_backups), after);
    EXPECT_EQ(differences(files_of(slot_backups / now), original), "");
}

TEST_F(Backups, NothingIsBackedUpOrPutBackFromAnEmptySlot) {
    // A restore into a slot without game files: there is nothing to back
    // up, so no empty backup is made that would later "put back" nothing.
    write_file(slot_backups / "19970101-000000" / "SOLDIER.DAT", varied_bytes(680, 9));
    fs::create_directories("GAME_4");
    char where[BACKUP_PATH_SIZE];
    fs::create_directories(fs::path("KORBAK") / "GAME_4");
    fs::copy(slot_backups / "19970101-000000", fs::path("KORBAK") / "GAME_4" / "19970101-000000");
    ASSERT_EQ(restore_backup("GAME_4\\", "19970101-000000", where), RESTORE_DONE);
    EXPECT_STREQ(where, "");
    EXPECT_EQ(read_file(fs::path("GAME_4") / "SOLDIER.DAT"), varied_bytes(680, 9));
    EXPECT_EQ(backups_in(fs::path("KORBAK") / "GAME_4"), std::vector<std::string>{"19970101-000000"});

    // A backup folder without game files (an empty one, as a slot without
    // files once gave) puts nothing back and says so.
    fs::create_directories(slot_backups / "19970101-000001");
    EXPECT_EQ(restore_backup("GAME_3\\", "19970101-000001", where), RESTORE_UNREADABLE);
    EXPECT_EQ(std::string(where), "KORBAK\\GAME_3\\19970101-000001");
    EXPECT_EQ(differences(files_of(game), original), "");
    EXPECT_EQ(backups_in(slot_backups), (std::vector<std::string>{"19970101-000000", "19970101-000001"}));
}

TEST_F(Backups, EveryStepOfARestoreAmongTwentyLeavesOnlyWholeBackups) {
    // Twenty backups, the oldest chosen; each step of the restore fails in
    // turn. The chosen backup stays until the restore is done, nothing but
    // whole backups is listed, and a restore that changed nothing costs no
    // backup.
    const std::string chosen = "19970102-000010";
    const Files chosen_files = {{"SOLDIER.DAT", varied_bytes(680, 9)}, {"BASE.DAT", varied_bytes(300, 10)}};
    for (bool renames : folder_rename_ways) for (int step = 1;; step++) {
        SCOPED_TRACE(std::string(rename_way(renames)) + ", step " + std::to_string(step));
        FolderRenames way(renames);
        fs::remove_all("KORBAK");
        for (int i = 0; i < 20; i++) {
            std::string name = "19970102-0000" + std::to_string(10 + i);
            for (const auto& [file, bytes] : i == 0 ? chosen_files : original) write_file(slot_backups / name / file, bytes);
        }
        // Afresh: a journal whose removal failed in the step before stays
        // for the next start, and would hold this restore back.
        fs::remove_all(game);
        for (const auto& [file, bytes] : original) write_file(game / file, bytes);
        const std::vector<std::string> before = backups_in(slot_backups);
        const int steps[] = {step};
        dos_inject_failure_steps(steps, 1);
        char where[BACKUP_PATH_SIZE];
        int16_t result = restore_backup("GAME_3\\", chosen.c_str(), where);
        int passed = dos_failure_steps_passed();
        dos_clear_failures();
        char names[BACKUPS_LISTED][BACKUP_NAME_SIZE];
        int16_t count = list_backups("GAME_3\\", names, BACKUPS_LISTED);
        for (int i = 0; i < count; i++)
            EXPECT_EQ(differences(files_of(slot_backups / names[i]), names[i] == chosen ? chosen_files : original), "")
                << names[i];
        if (result != RESTORE_DONE) {
            EXPECT_TRUE(fs::exists(slot_backups / chosen / "SOLDIER.DAT"));
        }
        if (result == RESTORE_NOT_WRITTEN || result == RESTORE_UNREADABLE || result == RESTORE_NO_BACKUP) {
            EXPECT_EQ(differences(files_of(game), original), "");
            EXPECT_LE(count, 21);  // at most a copy whose removal failed
            for (const std::string& name : before) EXPECT_TRUE(fs::exists(slot_backups / name)) << name;
        }
        tidy_backups("GAME_3\\");
        EXPECT_EQ(backups_in(slot_backups).size(), (size_t)count);
        if (passed < step) break;
    }
}

TEST_F(Backups, BackupNamesReadAsTimes) {
    char text[BACKUP_PATH_SIZE];
    format_backup_time(text, "19980615-120005");
    EXPECT_STREQ(text, "1998-06-15 12:00:05");
    format_backup_time(text, "19980615-120005-12");
    EXPECT_STREQ(text, "1998-06-15 12:00:05 (12)");
}

}  // namespace

namespace {

// A backup made by hand: the files and, when sequence is not null, its
// BACKUP.SEQ holding those bytes.
void make_backup_by_hand(const fs::path& folder, const Files& files, const char* sequence) {
    for (const auto& [name, bytes] : files) write_file(folder / name, bytes);
    if (sequence) write_file(folder / "BACKUP.SEQ", Bytes(sequence, sequence + strlen(sequence)));
}

// The player's own place for this game directory, made as the program
// makes it.
fs::path own_place_made() {
    char place[BACKUP_PATH_SIZE];
    if (form_own_place(place, sizeof place) != 0) return {};
    fs::create_directories(place);
    fs::permissions(place, fs::perms::owner_all, fs::perm_options::replace);
    return place;
}

}  // namespace

// A save that fails and changes nothing takes its backup away again; the
// next save of the same run then makes one.
TEST_F(Backups, AFailedSaveThenASuccessfulOneLeavesABackup) {
    for (const SaveCase& c : every_save) {
        SCOPED_TRACE(c.what);
        fs::remove_all("KORBAK");
        for (const auto& [name, bytes] : original) write_file(game / name, bytes);
        forget_backups();
        // The backup makes six files (five and its BACKUP.SEQ): the seventh
        // is the save's own.
        dos_inject_failure(DOS_FAIL_CREATE, 7);
        EXPECT_NE(change_and_save(c, "GAME_3\\"), SAVE_OK);
        dos_clear_failures();
        EXPECT_EQ(differences(files_of(game), original), "");
        EXPECT_TRUE(backups_in(slot_backups).empty());
        ASSERT_EQ(change_and_save(c, "GAME_3\\"), SAVE_OK);
        ASSERT_EQ(backups_in(slot_backups).size(), 1u);
        EXPECT_EQ(differences(files_of(slot_backups / backups_in(slot_backups)[0]), original), "");
    }
}

// The 20 kept are counted across KORBAK and the own place together, and a
// new backup's number follows the highest of both.
TEST_F(Backups, TwentyAreKeptAcrossBothPlacesAndTheNextNumberFollowsBoth) {
    const fs::path own = own_place_made();
    ASSERT_FALSE(own.empty());
    Files one{{"SOLDIER.DAT", varied_bytes(20, 5)}};
    for (int i = 0; i < 15; i++)
        make_backup_by_hand(slot_backups / ("19970101-0000" + std::to_string(10 + i)), one, std::to_string(i + 1).c_str());
    // The own place holds the ones made last, but under older names.
    for (int i = 0; i < 15; i++)
        make_backup_by_hand(own / "GAME_3" / ("19960101-0000" + std::to_string(10 + i)), one,
                            std::to_string(16 + i).c_str());
    ASSERT_EQ(save_soldiers_of("GAME_3\\"), SAVE_OK);
    char names[40][BACKUP_NAME_SIZE];
    ASSERT_EQ(list_backups("GAME_3\\", names, 40), 20);
    EXPECT_EQ(names[0], now) << "the new one is the newest made";
    EXPECT_EQ(read_file(slot_backups / now / "BACKUP.SEQ"), (Bytes{'3', '1', '\r', '\n'}));
    // Kept: the new one, the own place's 15, and the 4 made last in KORBAK.
    EXPECT_EQ(backups_in(own / "GAME_3").size(), 15u);
    EXPECT_EQ(backups_in(slot_backups).size(), 5u);
    EXPECT_EQ(backups_in(slot_backups)[0], "19970101-000021");
    // Under Wine the own place is the prefix's, no scratch folder's.
    fs::remove_all(own / "GAME_3");
}

// BACKUP.SEQ is read with the bounds it is written with; a damaged one
// counts as made before every other.
TEST_F(Backups, ADamagedSequenceCountsAsMadeFirst) {
    struct Case {
        const char* bytes;
        int64_t sequence;
    };
    const Case cases[] = {
        {"7\r\n", 7},
        {"7", 7},
        {"999999999999999999\r\n", 999999999999999999LL},
        {"1000000000000000000\r\n", 0},  // one digit too many
        {"99999999999999999999999", 0},
        {"", 0},
        {"\r\n", 0},
        {"-5\r\n", 0},
        {"12x\r\n", 0},
        {"12\r\n\r\n", 0},
        {"12 ", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_backup_sequence((const uint8_t*)c.bytes, strlen(c.bytes)), c.sequence) << c.bytes;

    // One damaged among older ones: the next backup still sorts first and
    // its number follows the highest whole one, read back as written.
    Files one{{"SOLDIER.DAT", varied_bytes(20, 6)}};
    make_backup_by_hand(slot_backups / "19970101-000010", one, "41\r\n");
    make_backup_by_hand(slot_backups / "19970101-000011", one, "99999999999999999999999");
    ASSERT_EQ(save_soldiers_of("GAME_3\\"), SAVE_OK);
    char names[4][BACKUP_NAME_SIZE];
    ASSERT_EQ(list_backups("GAME_3\\", names, 4), 3);
    EXPECT_EQ(names[0], now);
    EXPECT_STREQ(names[1], "19970101-000010");
    EXPECT_STREQ(names[2], "19970101-000011");
    EXPECT_EQ(read_file(slot_backups / now / "BACKUP.SEQ"), (Bytes{'4', '2', '\r', '\n'}));
}

// A folder with a backup's name that is marked as not whole (a backup being
// made or removed where no folder is renamed), or that holds no file of a
// backup, is no backup: not listed, not put back, not counted among those
// kept nor for the next number; the next backup takes it away, and only
// what a backup holds.
TEST_F(Backups, AFolderMarkedOrWithNothingOfABackupIsNoBackup) {
    for (bool renames : folder_rename_ways) {
        SCOPED_TRACE(rename_way(renames));
        FolderRenames way(renames);
        fs::remove_all("KORBAK");
        for (const auto& [name, bytes] : original) write_file(game / name, bytes);
        forget_backups();
        std::vector<std::string> whole;
        for (int i = 0; i < 20; i++) {
            whole.push_back("19970101-0000" + std::to_string(10 + i));
            make_backup_by_hand(slot_backups / whole.back(), original, std::to_string(i + 1).c_str());
        }
        // The newest name and the highest number: all of a backup but the
        // marker's removal.
        const fs::path marked = slot_backups / "19990101-000000";
        make_backup_by_hand(marked, original, "99");
        write_file(marked / "BACKUP.NEW", {});
        write_file(slot_backups / "19990101-000001" / "BACKUP.NEW", {});
        fs::create_directories(slot_backups / "19990101-000002");
        write_file(slot_backups / "19990101-000003" / "mine.txt", varied_bytes(4, 1));
        write_file(slot_backups / "19990101-000004" / "BACKUP.$$$", varied_bytes(4, 2));

        char names[BACKUPS_LISTED][BACKUP_NAME_SIZE];
        ASSERT_EQ(list_backups("GAME_3\\", names, BACKUPS_LISTED), 20);
        EXPECT_EQ(names[0], whole.back());
        for (const char* half : {"19990101-000000", "19990101-000002"}) {
            char where[BACKUP_PATH_SIZE];
            EXPECT_EQ(restore_backup("GAME_3\\", half, where), RESTORE_UNREADABLE) << half;
            EXPECT_EQ(std::string(where), "KORBAK\\GAME_3\\" + std::string(half));
            EXPECT_EQ(differences(files_of(game), original), "");
        }
        EXPECT_EQ(backups_in(slot_backups).size(), 25u);

        testing::internal::CaptureStdout();
        ASSERT_EQ(save_soldiers_of("GAME_3\\"), SAVE_OK);
        const std::string told = captured_stdout();
        EXPECT_NE(told.find("19990101-000003"), std::string::npos) << told;
        EXPECT_EQ(read_file(slot_backups / now / "BACKUP.SEQ"), (Bytes{'2', '1', '\r', '\n'}));
        // The oldest whole one made way for the new one; the others went,
        // but for the player's file.
        std::vector<std::string> expected(whole.begin() + 1, whole.end());
        expected.push_back(now);
        expected.push_back("19990101-000003");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(backups_in(slot_backups), expected);
        EXPECT_EQ(names_in(slot_backups / "19990101-000003"), std::set<std::string>{"mine.txt"});
        EXPECT_EQ(differences(files_of(slot_backups / now), original), "");
    }
}

// Removing the oldest backup removes only what a backup holds: anything
// else in its folder stays (and so does the folder), and a link there is
// never followed.
TEST_F(Backups, PruningRemovesOnlyWhatABackupHolds) {
    for (bool renames : folder_rename_ways) {
        SCOPED_TRACE(rename_way(renames));
        FolderRenames way(renames);
        fs::remove_all("KORBAK");
        fs::remove_all(dir / "elsewhere");
        forget_backups();
        Files one{{"SOLDIER.DAT", varied_bytes(20, 7)}, {"BACKUP.$$$", varied_bytes(5, 8)}};
        for (int i = 0; i < 20; i++)
            make_backup_by_hand(slot_backups / ("19970101-0000" + std::to_string(10 + i)), one,
                                std::to_string(i + 1).c_str());
        const fs::path oldest = slot_backups / "19970101-000010";
        // Where no folder is renamed, it goes under its own name.
        const std::string doomed_name = renames ? "19970101-000010.NEW" : "19970101-000010";
        const fs::path doomed = slot_backups / doomed_name;
        write_file(oldest / "NOTES.TXT", varied_bytes(9, 9));
#ifndef _WIN32
        write_file(dir / "elsewhere" / "SOLDIER.DAT", varied_bytes(9, 10));
        fs::create_directory_symlink(dir / "elsewhere", oldest / "LINKED");
        fs::create_symlink(dir / "elsewhere" / "SOLDIER.DAT", oldest / "CRAFT.DAT");
        // A link where a backup would be: looked at by each pass over the
        // folder, named once.
        fs::create_directory_symlink(dir / "elsewhere", slot_backups / "19970101-000001");
#endif
        // Thousands of strangers: the first few are named, then their count.
        for (int i = 0; i < 2000; i++) write_file(oldest / ("X" + std::to_string(i) + ".TXT"), {1});
        testing::internal::CaptureStdout();
        ASSERT_EQ(save_soldiers_of("GAME_3\\"), SAVE_OK);
        const std::string told = captured_stdout();
        auto count = [&](const std::string& text) {
            size_t n = 0;
            for (size_t at = told.find(text); at != std::string::npos; at = told.find(text, at + 1)) n++;
            return n;
        };
        std::string left_alone = message_text(507);
        left_alone = left_alone.substr(left_alone.find('\n') + 1);
#ifndef _WIN32
        EXPECT_EQ(count("19970101-000001"), 1u);
        EXPECT_EQ(count(left_alone), 4u);
#else
        EXPECT_EQ(count(left_alone), 3u);
#endif
        EXPECT_EQ(count(doomed_name + ":\n"), 1u) << told;
        char names[40][BACKUP_NAME_SIZE];
        ASSERT_EQ(list_backups("GAME_3\\", names, 40), 20);
        EXPECT_STRNE(names[19], "19970101-000010");
        std::set<std::string> left{"NOTES.TXT"};
#ifndef _WIN32
        left.insert({"LINKED", "CRAFT.DAT"});
        EXPECT_EQ(read_file(dir / "elsewhere" / "SOLDIER.DAT"), varied_bytes(9, 10));
#endif
        for (int i = 0; i < 2000; i++) left.insert("X" + std::to_string(i) + ".TXT");
        EXPECT_NE(told.find(std::to_string(left.size() - 3) + " more"), std::string::npos) << told;
        EXPECT_EQ(names_in(doomed), left);
        if (HasFailure()) return;
    }
}

#ifndef _WIN32
unsigned mode_of(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// A backup is no more open than the game it copies: each file keeps the
// game file's permission bits, and the folders made for it are open to no
// one the save directory is closed to.
TEST_F(Backups, ABackupIsNoMoreOpenThanTheGame) {
    struct Case {
        unsigned dir_mode, file_mode;
    };
    const Case cases[] = {{0755, 0600}, {0700, 0644}, {0750, 0640}, {0755, 0444}};
    const mode_t mask = umask(022);
    umask(mask);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dir_mode) + " " + std::to_string(c.file_mode));
        fs::remove_all("KORBAK");
        for (const auto& e : fs::directory_iterator(game)) chmod(e.path().c_str(), c.file_mode);
        chmod(game.c_str(), c.dir_mode);
        forget_backups();
        char made[BACKUP_PATH_SIZE];
        ASSERT_EQ(back_up_game("GAME_3\\", made), 0);
        std::string made_here = made;
        std::replace(made_here.begin(), made_here.end(), '\\', '/');
        const fs::path backup = made_here;
        for (const char* f : game_file_names)
            EXPECT_EQ(mode_of(backup / f), c.file_mode & ~mask) << f;
        for (const fs::path& folder : {fs::path("KORBAK"), slot_backups, backup})
            EXPECT_EQ(mode_of(folder) & ~(c.dir_mode | 0700), 0u) << folder;
    }
    chmod(game.c_str(), 0755);
}

// The game directory's name, whatever it holds, is one folder of the own
// place: a backslash or dots in it walk nowhere, and names that differ get
// folders that differ. The path told is the host's own.
TEST_F(Backups, TheGameDirectorysNameIsOneFolderOfTheOwnPlace) {
    const char* const names[] = {"esc\\..\\..\\..\\target", "a\\b", "a%5Cb", "a-b", "a/b", "..x:y*"};
    const fs::path places = state / "korvaden";
    std::set<std::string> folders;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const fs::path game_dir = dir / name;
        ASSERT_TRUE(make_game(game_dir / "GAME_3", 7));
        write_file(game_dir / "KORBAK", varied_bytes(3, 1));  // no KORBAK: the own place is used
        fs::current_path(game_dir);
        forget_backups();
        char made[BACKUP_PATH_SIZE];
        EXPECT_EQ(back_up_game("GAME_3\\", made), 0);
        fs::current_path(dir);
        const size_t before = folders.size();
        for (const auto& e : fs::directory_iterator(places)) folders.insert(e.path().filename().string());
        ASSERT_EQ(folders.size(), before + 1) << "one folder of its own";
        EXPECT_EQ(std::string(made).find('\\'), std::string::npos) << made;
        EXPECT_EQ(fs::path(made).parent_path().parent_path().parent_path(), places) << made;
        EXPECT_EQ(read_file(fs::path(made) / "SOLDIER.DAT"), read_file(game_dir / "GAME_3" / "SOLDIER.DAT"));
    }
    EXPECT_FALSE(fs::exists(dir.parent_path() / "target"));
    EXPECT_FALSE(fs::exists(state / "target"));
}
#endif

// What a save checks before it writes: each file it writes on its own, a
// file it never read, one that cannot be read.
class Transaction : public Backups {};

const char* const files_written[][2] = {
    {"SOLDIER.DAT", nullptr}, {"BASE.DAT", nullptr}, {"CRAFT.DAT", nullptr}, {"BASE.DAT", "CRAFT.DAT"},
    {"LIGLOB.DAT", nullptr},
};

TEST_F(Transaction, EachFileASaveWritesIsCheckedOnItsOwn) {
    for (size_t k = 0; k < sizeof every_save / sizeof every_save[0]; k++) {
        for (const char* changed : files_written[k]) {
            if (!changed) continue;
            SCOPED_TRACE(std::string(every_save[k].what) + ", " + changed);
            for (const auto& [name, bytes] : original) write_file(game / name, bytes);
            fs::remove_all("KORBAK");
            forget_backups();
            ASSERT_EQ(every_save[k].change("GAME_3\\"), 0);
            // The game saves that one file meanwhile.
            Files game_version = original;
            game_version[changed][7] ^= 0x11;
            write_file(game / changed, game_version[changed]);
            // No screen to ask on: the answer is no.
            EXPECT_EQ(every_save[k].save("GAME_3\\"), SAVE_DECLINED);
            EXPECT_EQ(differences(files_of(game), game_version), "");
            EXPECT_TRUE(backups_in(slot_backups).empty());
            EXPECT_FALSE(game_lock_held());
        }
    }
}

TEST_F(Transaction, AFileNeverReadOrThatCannotBeReadIsNotSavedOver) {
    for (size_t k = 0; k < sizeof every_save / sizeof every_save[0]; k++) {
        SCOPED_TRACE(every_save[k].what);
        for (const auto& [name, bytes] : original) write_file(game / name, bytes);
        ASSERT_EQ(every_save[k].change("GAME_3\\"), 0);
        forget_reads();
        EXPECT_EQ(every_save[k].save("GAME_3\\"), SAVE_DECLINED) << "no mark counts as changed";
        EXPECT_EQ(differences(files_of(game), original), "");
    }
    // Unreadable: told as such, not as changed elsewhere.
    ASSERT_EQ(change_soldiers("GAME_3\\"), 0);
    fs::remove(game / "SOLDIER.DAT");
    fs::create_directory(game / "SOLDIER.DAT");
    EXPECT_EQ(save_soldiers("GAME_3\\"), SAVE_UNREADABLE);
    show_save_failure("GAME_3\\SOLDIER.DAT", SAVE_UNREADABLE);
    EXPECT_STREQ(last_game_file_message, "GAME_3\\SOLDIER.DAT:\rcannot be read, not saved.");
    EXPECT_TRUE(fs::is_directory(game / "SOLDIER.DAT"));
}
