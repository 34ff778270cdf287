// /RESTORE n on the console: the list of a slot's backups, the choice read
// from standard input, and what the game directory holds afterwards.
#include "e2e_util.h"

#include <sys/wait.h>
#include <unistd.h>

#include "platform/testing.h"
#include "savegame/bases.h"
#include "savegame/crafts.h"
#include "savegame/gamefile.h"
#include "savegame/backups.h"
#include "savegame/restore.h"
#include "savegame/transaction.h"

namespace {

using namespace e2e;

const std::string EN = "ENGLISH.MSG";

using Files = std::map<std::string, Bytes>;

Bytes varied(size_t n, unsigned seed) {
    return noise_bytes(n, seed * 2654435761u + 1);
}

// A set of game files: SAVEINFO.DAT with the name at offset 2, the others
// varied bytes.
Files game_of(const std::string& name, unsigned seed) {
    Files files;
    Bytes info = varied(40, seed);
    memset(info.data() + 2, 0, 26);
    memcpy(info.data() + 2, name.c_str(), name.size());
    files["SAVEINFO.DAT"] = info;
    files["SOLDIER.DAT"] = varied(68 * 5, seed + 1);
    files["BASE.DAT"] = varied(292 * 8, seed + 2);
    files["CRAFT.DAT"] = varied(104 * 50, seed + 3);
    files["LIGLOB.DAT"] = varied(141, seed + 4);
    return files;
}

void write_files(const fs::path& folder, const Files& files) {
    fs::create_directories(folder);
    for (const auto& [name, bytes] : files) write_bytes(folder / name, bytes);
}

Files read_files(const fs::path& folder) {
    Files files;
    // BACKUP.SEQ, the order a backup was made in, is no file of the game.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != "BACKUP.SEQ") files[e.path().filename().string()] = read_bytes(e.path());
    return files;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Restore : public GameDir {
protected:
    Files present, older, newest;
    fs::path backups;

    void SetUp() override {
        GameDir::SetUp();
        add_config(EN);
        backups = dir / "KORBAK" / "GAME_3";
        present = game_of("Now", 1);
        older = game_of("Before the raid", 2);
        newest = game_of("After the raid", 3);
        write_files(dir / "GAME_3", present);
        write_files(backups / "19980101-100000", older);
        write_files(backups / "19980101-100000-2", newest);
        // A folder left by a backup cut short is no backup.
        write_files(backups / "19980102-100000.NEW", game_of("Cut short", 4));
    }

    std::string listing() const {
        return "\n" + formatted(EN, 456, 3) + "\n\n" +
               "    1   1998-01-01 10:00:00 (2)  After the raid\n"
               "    2   1998-01-01 10:00:00      Before the raid\n"
               "\n" + message(EN, 457);
    }
};

TEST_F(Restore, PutsBackTheChosenBackupAndKeepsWhatItReplaces) {
    RunResult r = run({"/RESTORE", "3"}, "", "2\n", {}, "2024-05-06 07:08:09");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, listing() + "2\n" + "\n" + formatted(EN, 461, 3, "1998-01-01 10:00:00") + "\n" + "\n" +
                         formatted(EN, 462, "KORBAK\\GAME_3\\20240506-070809") + "\n");
    EXPECT_EQ(read_files(dir / "GAME_3"), older);
    EXPECT_EQ(read_files(backups / "20240506-070809"), present);
    // A new backup clears away what one cut short left.
    EXPECT_EQ(names_in(backups),
              (std::vector<std::string>{"19980101-100000", "19980101-100000-2", "20240506-070809"}));

    // The other spelling, in the same second: the backup just made is now
    // the newest, number 1.
    r = run({"--restore", "3"}, "", " 2 \n", {}, "2024-05-06 07:08:09");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(read_files(dir / "GAME_3"), newest);
    EXPECT_EQ(read_files(backups / "20240506-070809-2"), older);
}

TEST_F(Restore, NoChoiceChangesNothing) {
    for (const char* input : {"0\n", "\n", "", "\x1b"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(input)));
        RunResult r = run({"/RESTORE", "3"}, "", input);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out.substr(0, listing().size()), listing());
        EXPECT_NE(r.out.find(message(EN, 459)), std::string::npos) << r.out;
        EXPECT_EQ(read_files(dir / "GAME_3"), present);
        // What a backup cut short left goes at the start; the backups stay.
        EXPECT_EQ(names_in(backups), (std::vector<std::string>{"19980101-100000", "19980101-100000-2"}));
    }
}

TEST_F(Restore, WrongNumbersAreToldAndChangeNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string said;
    };
    const Case cases[] = {
        {{"/RESTORE"}, "", message(EN, 463)},
        {{"/RESTORE", "11"}, "", message(EN, 464)},
        {{"/RESTORE", "0"}, "", message(EN, 464)},
        {{"/RESTORE", "3x"}, "", message(EN, 464)},
        {{"/RESTORE", "5"}, "", formatted(EN, 458, 5)},
        {{"/RESTORE", "3"}, "3\n", formatted(EN, 460, "3")},
        {{"/RESTORE", "3"}, "two\n", formatted(EN, 460, "two")},
        // A line longer than the answer takes is no number, whatever its start.
        {{"/RESTORE", "3"}, "2" + std::string(70, ' ') + "5\n", formatted(EN, 460, "2...")},
        {{"/RESTORE", "3"}, std::string(80, '0') + "1\n", formatted(EN, 460, (std::string(63, '0') + "...").c_str())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] + " " + c.input : "none");
        RunResult r = run(c.args, "", c.input);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find("\n" + c.said + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(read_files(dir / "GAME_3"), present);
        // What a backup cut short left goes at the start; the backups stay.
        EXPECT_EQ(names_in(backups), (std::vector<std::string>{"19980101-100000", "19980101-100000-2"}));
    }
}

TEST_F(Restore, SpeaksTheChosenLanguage) {
    RunResult r = run({"/LANGUAGE", "deutsche", "/RESTORE", "4"}, "", "");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "\n" + formatted("DEUTSCHE.MSG", 458, 4) + "\n");
}

}  // namespace

namespace {

// A deleted GAME_n comes back; the backups of the player's own place are
// listed with those of KORBAK.
TEST_F(Restore, BringsBackADeletedSaveDirectoryFromEitherPlace) {
    SKIP_FOR_WINDOWS("Wine sets LOCALAPPDATA itself: a test cannot lay out the player's own place there");
    fs::remove_all(dir / "GAME_3");
    std::string id;
    for (char c : fs::canonical(dir).string().substr(1)) id += c == '/' ? "-" : c == '-' ? "%2D" : std::string(1, c);
    Files own = game_of("In my own place", 5);
    write_files(state / "korvaden" / id / "GAME_3" / "19980103-100000", own);
    RunResult r = run({"/RESTORE", "3"}, "", "1\n", {}, "2024-05-06 07:08:09");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("    1   1998-01-03 10:00:00      In my own place\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    3   1998-01-01 10:00:00      Before the raid\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(formatted(EN, 494, "GAME_3\\")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(formatted(EN, 461, 3, "1998-01-03 10:00:00")), std::string::npos) << r.out;
    EXPECT_EQ(read_files(dir / "GAME_3"), own);
}

// A pair cut short between its two renames is completed by the next start,
// in every slot up to GAME_10, and not by a run that only prints the usage
// or the version: those change nothing on disk.
TEST_F(Restore, TheNextStartCompletesAPairCutShort) {
    for (int slot : {3, 10}) {
        SCOPED_TRACE(slot);
        const std::string game = "GAME_" + std::to_string(slot);
        const std::string dir_name = game + "\\";
        bool cut = false;
        for (int n = 1; n < 200 && !cut; n++) {
            // Afresh: what a kill before left (its journal too) is no part of this run.
            fs::remove_all(dir / game);
            write_files(dir / game, present);
            fflush(nullptr);
            pid_t child = fork();
            if (child == 0) {
                if (chdir(dir.c_str()) != 0 || alloc_game_buffers() != 0) _exit(3);
                set_backups_made(1);
                if (load_crafts(dir_name.c_str()) != 0 || load_bases(dir_name.c_str()) != 0) _exit(4);
                base_buffer[95] ^= 1;
                craft_buffer[10] ^= 1;
                dos_kill_before_change(n);
                save_bases_and_crafts(dir_name.c_str());
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            cut = fs::exists(dir / game / "KORVADEN.JNL") && fs::exists(dir / game / "CRAFT.$$$") &&
                  read_bytes(dir / game / "BASE.DAT") != present["BASE.DAT"];
        }
        ASSERT_TRUE(cut) << "no kill point between the two renames";
        const Files cut_short = read_files(dir / game);
        for (const char* word : {"/HELP", "/h", "/?", "--help", "-h", "--version"}) {
            RunResult r = run({word}, "");
            EXPECT_EQ(read_files(dir / game), cut_short) << word << " changed nothing";
            EXPECT_EQ(r.out.find(formatted(EN, 488, slot)), std::string::npos) << word << ": " << r.out;
        }
        RunResult r = run({"/LOAD", std::to_string(slot)}, "wait 5\nkey Esc\n");
        EXPECT_EQ(r.code, 1) << r.out << r.err;
        EXPECT_EQ(r.out.rfind("\n" + formatted(EN, 488, slot) + "\n", 0), 0u) << r.out;
        Files now = read_files(dir / game);
        EXPECT_NE(now["BASE.DAT"], present["BASE.DAT"]);
        EXPECT_NE(now["CRAFT.DAT"], present["CRAFT.DAT"]);
        EXPECT_EQ(now.size(), present.size()) << "no journal nor temporary file stays";
    }
}

}  // namespace
