// Every save of the program failed at every one of its file operations, and
// at every pair of them: the opening of the old file, the temporary file's
// creation, each write (short, or with no space left), the syncs, the
// closes, the renames, the directory syncs, and the steps of the way in
// place and of putting old contents back. At each point the files hold
// their old bytes or their whole new ones, the result says truthfully
// which, a failure is never reported as success, no temporary file is
// left behind (other than one a split pair names for the user), and the
// files keep their permissions. A read-only file is never touched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <optional>

#include "platform/testing.h"
#include "runtime/config.h"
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
#include "savegame_test_util.h"

using namespace savegame_test;

namespace {

const char game[] = "GAME_1\\";

struct SaveKind {
    const char* name;
    std::vector<std::string> files;  // host paths below the test directory
    std::function<void()> change;    // loads the files and changes them in memory
    // Saves; a pair save fills its report, the others leave it alone.
    std::function<int(PairSave*)> save;
};

std::vector<SaveKind> save_kinds(void) {
    return {
        {"settings KORVADEN.CFG", {"KORVADEN.CFG"},
         [] {
             read_config(config_file_name);
             max_soldier_value = 123;
         },
         [](PairSave*) { return (int)write_config_file(config_file_name); }},
        {"soldier editor SOLDIER.DAT", {"GAME_1/SOLDIER.DAT"},
         [] {
             ASSERT_EQ(load_soldiers(game), 0);
             ASSERT_EQ(set_soldier_name(0, "Sweep Tester"), 0);
         },
         [](PairSave*) { return save_soldiers(game); }},
        {"base editor BASE.DAT and CRAFT.DAT", {"GAME_1/BASE.DAT", "GAME_1/CRAFT.DAT"},
         [] {
             ASSERT_EQ(load_bases(game), 0);
             ASSERT_EQ(load_crafts(game), 0);
             ASSERT_EQ(set_base_name(0, "Sweep"), 0);
             set_craft_byte(CRAFT_DAMAGE, 0, (int16_t)(get_craft_byte(CRAFT_DAMAGE, 0) ^ 0x55));
         },
         [](PairSave* report) { return save_bases_and_crafts(game, report); }},
        {"stores editor BASE.DAT", {"GAME_1/BASE.DAT"},
         [] {
             ASSERT_EQ(load_bases(game), 0);
             set_base_word(0, BASE_STORES, (int16_t)(get_base_word(0, BASE_STORES) ^ 0x1234));
         },
         [](PairSave*) { return save_bases(game); }},
        {"funds editor LIGLOB.DAT", {"GAME_1/LIGLOB.DAT"},
         [] {
             ASSERT_EQ(load_funds(game), 0);
             int32_t funds;
             get_funds(&funds);
             set_funds(funds ^ 0x5A5A5A);
         },
         [](PairSave*) { return save_funds(game); }},
    };
}

bool is_pair(const SaveKind& kind) {
    return kind.files.size() == 2;
}

// Every name below dir but the backups.
std::set<std::string> all_names(const fs::path& dir) {
    std::set<std::string> names;
    for (auto e = fs::recursive_directory_iterator(dir); e != fs::recursive_directory_iterator(); ++e) {
        std::string name = fs::relative(e->path(), dir).generic_string();
        if (name == backup_root) {
            e.disable_recursion_pending();
            continue;
        }
        names.insert(name);
    }
    return names;
}

// YYYYMMDD-HHMMSS, and -N behind it for a second backup in one second.
bool backup_name(const std::string& name) {
    auto digits = [&](size_t from, size_t count) {
        if (name.size() < from + count) return false;
        for (size_t i = from; i < from + count; i++)
            if (name[i] < '0' || name[i] > '9') return false;
        return true;
    };
    if (!digits(0, 8) || name.size() < 15 || name[8] != '-' || !digits(9, 6)) return false;
    return name.size() == 15 || (name.size() > 16 && name[15] == '-' && digits(16, name.size() - 16));
}

unsigned mode_of(const fs::path& path) {
    struct stat st;
    return stat(path.string().c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

const char* op_name(DosFailOp op) {
    static const char* const names[] = {"open to read", "create", "write (no space)", "sync", "close",
                                        "rename", "remove", "short write", "chown", "open to update",
                                        "truncate", "read back", "directory sync", "make a directory",
                                        "remove a directory", "rename a directory", "list a directory",
                                        "rename without replacing", "lock", "exchange"};
    static_assert(sizeof names / sizeof names[0] == DOS_FAIL_COUNT, "a name for every kind of step");
    return op < DOS_FAIL_COUNT ? names[op] : "?";
}

class SaveFailures : public SaveDirWithMessages {
protected:
    std::map<std::string, Bytes> old_bytes;
    std::map<std::string, Bytes> new_bytes;
    std::set<std::string> names_before;
    bool linked = false;  // every file has a second name: the way in place
    bool backups = false;  // each save makes the backup of its game first
    // A sweep in parts: each part runs every single step, and the pairs
    // whose first step is its own (by the step's number, modulo parts).
    int part = 0, parts = 1;
    std::map<std::string, Bytes> game_before;  // GAME_1's files before any save
    std::map<int, int> results_seen;  // result code: how many points ended so
    int points = 0;
    unsigned mode = 0640;

    void SetUp() override {
        SaveDirWithMessages::SetUp();
#ifndef _WIN32
        // Thousands of saves, each synced: in memory where the machine has that.
        char shm[] = "/dev/shm/korsweep-XXXXXX";
        if (fs::is_directory("/dev/shm") && mkdtemp(shm)) {
            fs::copy(dir, shm, fs::copy_options::recursive);
            fs::current_path(shm);
            fs::remove_all(dir);
            dir = shm;
        }
#endif
        ASSERT_TRUE(make_game(dir / "GAME_1", 1998));
        write_file(dir / "KORVADEN.CFG",
                   Bytes{'F', 'I', 'C', 'H', 'E', 'R', 'O', '_', 'M', 'E', 'N', 'S', 'A', 'J', 'E', 'S', ' ', '=',
                         ' ', '"', 'E', 'N', 'G', 'L', 'I', 'S', 'H', '.', 'M', 'S', 'G', '"', '\r', '\n'});
        fs::create_directories(dir / "tmp");
        setenv("TMPDIR", (dir / "tmp").string().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        SaveDirWithMessages::TearDown();
    }

    std::string link_of(const std::string& file) {
        return file + ".LNK";
    }

    // The files as they were before the save, with their mode.
    void lay_out(const SaveKind& kind) {
        for (const std::string& f : kind.files) {
            fs::remove(dir / link_of(f));
            fs::remove(dir / f);
            write_file(dir / f, old_bytes[f]);
            chmod((dir / f).string().c_str(), mode);
            if (linked) fs::create_hard_link(dir / f, dir / link_of(f));
        }
    }

    // Takes the old bytes, and the new ones from a save that nothing fails.
    void learn(const SaveKind& kind) {
        for (const std::string& f : kind.files) old_bytes[f] = read_file(dir / f);
        for (const char* f : game_files) game_before[f] = read_file(dir / "GAME_1" / f);
        lay_out(kind);
        names_before = all_names(dir);
        kind.change();
        dos_clear_failures();
        PairSave report;
        ASSERT_EQ(kind.save(&report), SAVE_OK) << kind.name;
        for (const std::string& f : kind.files) {
            new_bytes[f] = read_file(dir / f);
            ASSERT_NE(new_bytes[f], old_bytes[f]) << kind.name << ": the change shows in " << f;
        }
        ASSERT_EQ(all_names(dir), names_before) << kind.name;
        fs::remove_all(dir / backup_root);
    }

    // Runs the save with the steps failing; false when a step given was
    // never reached (nothing more to sweep). Every rule is checked.
    bool run_point(const SaveKind& kind, const std::vector<int>& steps, int* passed) {
        lay_out(kind);
        kind.change();
        if (backups) {
            forget_backups();
            set_backups_made(0);
        }
        PairSave report{-1, -1, {-1, -1}, {"", ""}};
        dos_inject_failure_steps(steps.data(), (int)steps.size());
        int result = kind.save(&report);
        *passed = dos_failure_steps_passed();
        std::string where = std::string(kind.name) + (linked ? " (in place)" : "") + ", failing";
        for (int s : steps) where += " step " + std::to_string(s) + " (" + op_name(dos_failure_step_op(s)) + ")";
        where += ", result " + std::to_string(result);
        dos_clear_failures();
        results_seen[result]++;
        points++;
        bool reached = true;
        for (int s : steps) reached = reached && s <= *passed;

        bool all_new = true;
        std::set<std::string> allowed = names_before;
        for (size_t i = 0; i < kind.files.size(); i++) {
            const std::string& f = kind.files[i];
            Bytes now = read_file(dir / f);
            bool is_old = now == old_bytes[f];
            bool is_new = now == new_bytes[f];
            all_new = all_new && is_new;
            EXPECT_TRUE(is_old || is_new) << where << ": " << f << " is neither old nor new";
#ifndef _WIN32  // Windows has no permission bits beyond the read-only attribute
            EXPECT_EQ(mode_of(dir / f), mode) << where << ": " << f << " keeps its permissions";
#endif
            if (linked) {
                EXPECT_EQ(read_file(dir / link_of(f)), now) << where << ": " << f << "'s other name shows it";
            }
            if (is_pair(kind)) {
                EXPECT_EQ(report.result, result) << where;
                if (report.state[i] == SAVED_FILE_NEW) {
                    EXPECT_TRUE(is_new) << where << ": " << f << " told new";
                }
                if (report.state[i] == SAVED_FILE_OLD) {
                    EXPECT_TRUE(is_old) << where << ": " << f << " told old";
                }
                if (report.kept[i][0]) {
                    char host[4096];
                    dos_host_path(report.kept[i], host, sizeof host);
                    EXPECT_EQ(read_file(host), new_bytes[f]) << where << ": the kept file holds " << f;
                    allowed.insert(fs::relative(host, dir).generic_string());
                    if (fs::path(host).parent_path() == dir / "tmp") allowed.insert("tmp");
                }
            } else if (result != SAVE_OK && result != SAVE_UNCONFIRMED) {
                EXPECT_TRUE(is_old) << where << ": a save that says nothing changed left " << f << " changed";
            }
        }
        if (result == SAVE_OK || result == SAVE_UNCONFIRMED) {
            EXPECT_TRUE(all_new) << where << ": a save reported done left an old file";
        }
        if (!all_new) {
            EXPECT_NE(result, SAVE_OK) << where << ": a failed save reported as success";
        }
        if (is_pair(kind) && result != SAVE_PAIR_SPLIT && !all_new) {
            for (int i = 0; i < 2; i++) {
                EXPECT_NE(report.state[i], SAVED_FILE_NEW) << where << ": a pair only half saved is told split";
            }
        }
        // What the failure left for the next start (a journal that could not
        // be removed, or one kept for a file it could not put back) is done
        // there: the files are old or new, and a pair all one or the other
        // unless it was told split.
        EXPECT_EQ(recover_game_dir(game) == RECOVERED_FAILED, false) << where;
        if (kind.files[0].rfind("GAME_1/", 0) == 0) {
            int old_files = 0, new_files = 0;
            for (const std::string& f : kind.files) {
                Bytes now = read_file(dir / f);
                old_files += now == old_bytes[f];
                new_files += now == new_bytes[f];
                EXPECT_TRUE(now == old_bytes[f] || now == new_bytes[f]) << where << ": " << f << " after the next start";
            }
            EXPECT_TRUE(old_files == (int)kind.files.size() || new_files == (int)kind.files.size())
                << where << ": after the next start, the files belong together";
        }
        // The new contents a split pair kept beside its files went into
        // place at the next start; only those kept elsewhere stay.
        for (auto it = allowed.begin(); it != allowed.end();)
            it = it->rfind("GAME_1/", 0) == 0 && !names_before.count(*it) ? allowed.erase(it) : std::next(it);
        EXPECT_EQ(all_names(dir), allowed) << where << ": no temporary file stays";
        check_backups(where, result);
        // What a split pair left for the user goes, before the next point.
        for (const std::string& name : all_names(dir))
            if (!names_before.count(name) && fs::is_regular_file(dir / name)) fs::remove(dir / name);
        return reached;
    }

    // A backup is whole or not there: each folder below KORBAK\GAME_1 has a
    // backup's name and holds the game's files as they were. A save that
    // could make no backup wrote nothing. The backups go before the next
    // point.
    void check_backups(const std::string& where, int result) {
        fs::path root = dir / backup_root;
        int made = 0;
        if (fs::exists(root)) {
            for (const auto& e : fs::directory_iterator(root))
                EXPECT_EQ(e.path().filename(), "GAME_1") << where << ": only the game saved is backed up";
            if (fs::exists(root / "GAME_1")) {
                bool any_cut_short = false;
                for (const auto& e : fs::directory_iterator(root / "GAME_1"))
                    any_cut_short = any_cut_short || cut_short(e.path());
                if (any_cut_short) {
                    // A backup cut short whose folder could not be removed
                    // either: the next backup takes it away.
                    dos_clear_failures();
                    EXPECT_EQ(back_up_game(game, nullptr), 0) << where;
                    made--;
                }
                for (const auto& e : fs::directory_iterator(root / "GAME_1")) {
                    std::string name = e.path().filename().string();
                    EXPECT_TRUE(backup_name(name))
                        << where << ": " << name << " is a backup's name";
                    std::set<std::string> held = names_in(e.path());
                    EXPECT_EQ(held.erase("BACKUP.SEQ"), 1u) << where << ": " << name << " holds its order";
                    EXPECT_EQ(held, std::set<std::string>(std::begin(game_files), std::end(game_files)))
                        << where << ": the backup " << name << " is whole";
                    for (const char* f : game_files)
                        EXPECT_EQ(read_file(e.path() / f), game_before[f]) << where << ": " << name << "/" << f;
                    made++;
                }
            }
        }
        if (result == SAVE_NO_BACKUP) {
            EXPECT_EQ(made, 0) << where << ": a save without its backup left one";
            for (const auto& [f, bytes] : old_bytes)
                EXPECT_EQ(read_file(dir / f), bytes) << where << ": a save without its backup wrote " << f;
        }
        EXPECT_LE(made, 1) << where;
        fs::remove_all(root);
    }

    // Every step alone, then every pair of steps.
    void sweep(const SaveKind& kind) {
        old_bytes.clear();
        new_bytes.clear();
        results_seen.clear();
        points = 0;
        learn(kind);
        if (HasFatalFailure()) return;
        int passed = 0;
        for (int first = 1;; first++) {
            if (!run_point(kind, {first}, &passed)) break;
            if (first % parts != part) continue;
            int after = passed;
            for (int second = first + 1; second <= after; second++) {
                int unused;
                if (!run_point(kind, {first, second}, &unused)) break;
            }
            if (HasFailure()) return;
        }
        lay_out(kind);
        for (const std::string& f : kind.files) write_file(dir / f, old_bytes[f]);
        std::string seen;
        for (auto [code, n] : results_seen) seen += " " + std::to_string(code) + ":" + std::to_string(n);
        printf("%s%s%s, part %d of %d: %d points, results%s\n", kind.name, linked ? " (in place)" : "",
               backups ? " (with its backup)" : "", part + 1, parts, points, seen.c_str());
        // The sweep reaches the failures that matter: some points fail the
        // save, and for a pair, some come apart and are told so.
        EXPECT_GT(points, 10) << kind.name;
        EXPECT_GT(points, results_seen[SAVE_OK]) << kind.name;
        // (Which pairs of steps split it is known only to the whole sweep:
        // the sweep in parts leaves that to the one without backups.)
        if (is_pair(kind) && !linked && parts == 1) {
            EXPECT_GT(results_seen[SAVE_PAIR_SPLIT], 0) << kind.name;
        }
    }
};

// One test for each kind of save, so that the sweeps can run side by side.
class SaveSweep : public SaveFailures, public ::testing::WithParamInterface<size_t> {};

TEST_P(SaveSweep, EveryStepAndEveryPairOfSteps) {
    sweep(save_kinds()[GetParam()]);
}

TEST_P(SaveSweep, EveryStepAndEveryPairOfStepsInPlace) {
    linked = true;
    sweep(save_kinds()[GetParam()]);
}

// Named by the first word of the kind's name ("soldier", "base", ...).
INSTANTIATE_TEST_SUITE_P(EveryKind, SaveSweep, ::testing::Range<size_t>(0, save_kinds().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = save_kinds()[info.param].name;
                             return name.substr(0, name.find(' '));
                         });

// With the backups, the longest sweeps: in parts, so that they can run side
// by side (where tests run one process each, as under Wine).
const int backup_sweep_parts = 3;
class BackupSweep : public SaveFailures, public ::testing::WithParamInterface<size_t> {};

TEST_P(BackupSweep, EveryStepAndEveryPairOfStepsWithItsBackup) {
    backups = true;
    parts = backup_sweep_parts;
    part = (int)(GetParam() % backup_sweep_parts);
    sweep(save_kinds()[GetParam() / backup_sweep_parts]);
}

#ifndef _WIN32
// The same where no folder is renamed (the browser's file system). Not under
// Wine, where the sweeps cost the most: what differs is none of the host's.
TEST_P(BackupSweep, EveryStepAndEveryPairOfStepsWithItsBackupWithoutFolderRenames) {
    FolderRenames way(false);
    backups = true;
    parts = backup_sweep_parts;
    part = (int)(GetParam() % backup_sweep_parts);
    sweep(save_kinds()[GetParam() / backup_sweep_parts]);
}
#endif

INSTANTIATE_TEST_SUITE_P(EveryKind, BackupSweep,
                         ::testing::Range<size_t>(0, save_kinds().size() * backup_sweep_parts),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = save_kinds()[info.param / backup_sweep_parts].name;
                             return name.substr(0, name.find(' ')) + "_part" +
                                    std::to_string(info.param % backup_sweep_parts + 1);
                         });

TEST_F(SaveFailures, ReadOnlyFilesAreLeftAlone) {
    for (const SaveKind& kind : save_kinds()) {
        for (size_t ro = 0; ro < kind.files.size(); ro++) {
            std::map<std::string, Bytes> before;
            for (const std::string& f : kind.files) before[f] = read_file(dir / f);
            chmod((dir / kind.files[ro]).string().c_str(), 0444);
            std::set<std::string> names = all_names(dir);
            kind.change();
            PairSave report{-1, -1, {-1, -1}, {"", ""}};
            int result = kind.save(&report);
            EXPECT_NE(result, SAVE_OK) << kind.name;
            for (const std::string& f : kind.files) EXPECT_EQ(read_file(dir / f), before[f]) << kind.name << " " << f;
            EXPECT_EQ(mode_of(dir / kind.files[ro]), 0444u) << kind.name;
            EXPECT_EQ(all_names(dir), names) << kind.name;
            chmod((dir / kind.files[ro]).string().c_str(), 0644);
        }
    }
}

}  // namespace

namespace {

// A restore of a backup writes all the game's files: failed at every step
// and every pair of steps, each file holds its old bytes or the backup's;
// a restore told done put them all back; one told not written, unreadable
// or without its backup changed nothing; and wherever files were changed,
// the backup made first (the one `where` names) holds the state before,
// whole.
// In parts by the number of the first step that fails, so that they can
// run side by side; each part runs every single step, to know where the
// steps end and how far each goes.
class RestoreSweep : public SaveFailures, public ::testing::WithParamInterface<int> {
protected:
    void sweep_restore(void);
};
const int restore_parts = 3;

void RestoreSweep::sweep_restore(void) {
    const char backup[] = "20200101-000000";
    const fs::path kept = dir / backup_root / "GAME_1" / backup;
    ASSERT_TRUE(make_game(dir / "other", 2001));
    std::map<std::string, Bytes> before, restored;
    for (const char* f : game_files) {
        before[f] = read_file(dir / "GAME_1" / f);
        restored[f] = read_file(dir / "other" / f);
        write_file(kept / f, restored[f]);
    }
    fs::remove_all(dir / "other");
    const std::set<std::string> names = all_names(dir);

    auto run = [&](const std::vector<int>& steps, int* passed) {
        for (const char* f : game_files) write_file(dir / "GAME_1" / f, before[f]);
        for (const auto& e : fs::directory_iterator(dir / backup_root / "GAME_1"))
            if (e.path() != kept) fs::remove_all(e.path());
        forget_backups();
        char where[BACKUP_PATH_SIZE];
        dos_inject_failure_steps(steps.data(), (int)steps.size());
        int result = restore_backup("GAME_1\\", backup, where);
        *passed = dos_failure_steps_passed();
        dos_clear_failures();
        std::string at = "restore, failing";
        for (int s : steps) at += " step " + std::to_string(s) + " (" + op_name(dos_failure_step_op(s)) + ")";
        at += ", result " + std::to_string(result);

        int old_files = 0, new_files = 0;
        for (const char* f : game_files) {
            Bytes now = read_file(dir / "GAME_1" / f);
            old_files += now == before[f];
            new_files += now == restored[f];
            EXPECT_TRUE(now == before[f] || now == restored[f]) << at << ": " << f << " is neither old nor restored";
        }
        if (result == RESTORE_DONE) {
            EXPECT_EQ(new_files, 5) << at << ": a restore told done";
        }
        if (result == RESTORE_NOT_WRITTEN || result == RESTORE_UNREADABLE || result == RESTORE_NO_BACKUP) {
            EXPECT_EQ(old_files, 5) << at << ": a restore that says nothing changed";
        }
        if (old_files != 5) {
            EXPECT_TRUE(result == RESTORE_DONE || result == RESTORE_HALF_DONE) << at << ": a change not told";
            char host[4096];
            dos_host_path(where, host, sizeof host);
            for (const char* f : game_files) {
                EXPECT_EQ(read_file(fs::path(host) / f), before[f]) << at << ": the state before, in " << where;
            }
        }
        // A journal left by a failure is done at the next start.
        EXPECT_NE(recover_game_dir("GAME_1\\"), RECOVERED_FAILED) << at;
        if (result == RESTORE_HALF_DONE) {
            int old_now = 0;
            for (const char* f : game_files) old_now += read_file(dir / "GAME_1" / f) == before[f];
            EXPECT_EQ(old_now, 5) << at << ": the next start puts a half-done restore back";
        }
        EXPECT_EQ(all_names(dir), names) << at << ": no temporary file stays";
        for (const char* f : game_files) EXPECT_EQ(read_file(kept / f), restored[f]) << at << ": the backup stays";
        // Besides the backup restored: whole backups of the state before,
        // and at most a folder cut short that the next backup takes away.
        bool any_cut_short = false;
        for (const auto& e : fs::directory_iterator(dir / backup_root / "GAME_1"))
            any_cut_short = any_cut_short || cut_short(e.path());
        if (any_cut_short) {
            EXPECT_EQ(back_up_game("GAME_1\\", nullptr), 0) << at;
        }
        for (const auto& e : fs::directory_iterator(dir / backup_root / "GAME_1")) {
            if (e.path() == kept) continue;
            EXPECT_TRUE(backup_name(e.path().filename().string())) << at << ": " << e.path().filename();
            for (const char* f : game_files) {
                Bytes b = read_file(e.path() / f);
                EXPECT_TRUE(b == before[f] || (any_cut_short && b == read_file(dir / "GAME_1" / f)))
                    << at << ": the backup " << e.path().filename() << " holds " << f << " as it was";
            }
        }
        bool reached = true;
        for (int s : steps) reached = reached && s <= *passed;
        return reached;
    };

    int passed = 0, points = 0;
    for (int first = 1;; first++) {
        if (!run({first}, &passed)) break;
        if (first % restore_parts != GetParam()) continue;
        points++;
        int after = passed;
        for (int second = first + 1; second <= after; second++) {
            int unused;
            if (!run({first, second}, &unused)) break;
            points++;
        }
        if (HasFailure()) return;
    }
    printf("restore%s, part %d: %d points\n", dos_renames_folders() ? "" : " (no folder renamed)", GetParam(),
           points);
    EXPECT_GT(points, 50);
}

TEST_P(RestoreSweep, EveryStepAndEveryPairOfStepsOfARestore) {
    sweep_restore();
}

#ifndef _WIN32
// As the backup sweep's: not under Wine.
TEST_P(RestoreSweep, EveryStepAndEveryPairOfStepsOfARestoreWithoutFolderRenames) {
    FolderRenames way(false);
    sweep_restore();
}
#endif

INSTANTIATE_TEST_SUITE_P(ByFirstStep, RestoreSweep, ::testing::Range(0, restore_parts));

}  // namespace
