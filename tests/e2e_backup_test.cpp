// Backups as a player meets them: edits through every editor make one
// backup a run, /RESTORE puts the game back byte for byte, and a save whose
// backup cannot be made is refused with a message box and writes nothing.
#include "e2e_stores_game.h"

namespace {

using namespace e2e;

const std::string EN = "ENGLISH.MSG";
const char* const game_files[] = {"SAVEINFO.DAT", "SOLDIER.DAT", "BASE.DAT", "CRAFT.DAT", "LIGLOB.DAT"};

using Files = std::map<std::string, Bytes>;

// The main menu's buttons, and in each editor the steps of one edit and its
// confirm.
const std::string SOLDIERS = "click 174 300\nwait 3\nclick 440 365\nwait 3\n";
const std::string STORES = "click 464 300\nwait 3\nclick 440 170\nwait 2\nclick 440 365\nwait 3\n";
const std::string BASES = "click 319 300\nwait 3\nclick 365 365\nwait 2\nclick 440 365\nwait 3\n";
std::string funds(const std::string& amount) {
    std::string keys = "click 319 180\nwait 3\n";
    for (int i = 0; i < 11; i++) keys += "key Backspace\n";
    return keys + "type " + amount + "\nkey Enter\nwait 3\n";
}

class GameBackups : public HandMadeGame {
protected:
    void SetUp() override {
        HandMadeGame::SetUp();
        name_soldiers();
        snapshot();
    }

    fs::path backups() const { return dir / "KORBAK" / "GAME_1"; }

    Files game_now() const {
        Files files;
        for (const char* name : game_files)
            if (fs::exists(game_file(1, name))) files[name] = read_bytes(game_file(1, name));
        return files;
    }

    static Files files_in(const fs::path& folder) {
        Files files;
        // BACKUP.SEQ, the order a backup was made in, is no file of the game.
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename() != "BACKUP.SEQ") files[e.path().filename().string()] = read_bytes(e.path());
        return files;
    }

    std::vector<std::string> backup_names() const {
        std::vector<std::string> names;
        if (!fs::exists(backups())) return names;
        for (const auto& e : fs::directory_iterator(backups())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(GameBackups, EditsThroughEveryEditorComeBackByteForByte) {
    const Files original = game_now();
    ASSERT_EQ(original.size(), 5u);

    // One run through all four editors: one backup, of the game as it was.
    RunResult r = play(SOLDIERS + funds("77") + STORES + BASES);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, closing(EN));
    std::vector<std::string> names = backup_names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(files_in(backups() / names[0]) == original);
    const Files first_run = game_now();
    EXPECT_EQ(funds_in(first_run.at("LIGLOB.DAT")), 77);
    EXPECT_FALSE(first_run.at("BASE.DAT") == original.at("BASE.DAT"));

    // A second run at the same time of day: a second backup, of what the
    // first run left.
    r = play(funds("-5") + BASES);
    EXPECT_EQ(r.code, 1);
    names = backup_names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], names[0] + "-2");
    EXPECT_TRUE(files_in(backups() / names[1]) == first_run);
    const Files second_run = game_now();

    // The older one, number 2 of the list, brings back the game as it was.
    r = run({"/RESTORE", "1"}, "", "2\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("    1   "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Hand made\n"), std::string::npos) << r.out;
    EXPECT_TRUE(game_now() == original);
    names = backup_names();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(files_in(backups() / names[2]) == second_run) << names[2];
    expect_files();
}

TEST_F(GameBackups, AnOddGameComesBackUnderItsOwnNames) {
    // Names in lower case, no LIGLOB.DAT.
    const fs::path game = dir / "GAME_1";
    fs::remove(game / "LIGLOB.DAT");
    for (const char* name : {"SAVEINFO.DAT", "BASE.DAT", "CRAFT.DAT"}) {
        std::string lower = name;
        for (char& c : lower) c = (char)tolower((unsigned char)c);
        fs::rename(game / name, game / lower);
    }
    fs::rename(game / "SOLDIER.DAT", game / "soldier.dat");
    auto state = [&] {
        Files files;
        for (const auto& e : fs::directory_iterator(game)) files[e.path().filename().string()] = read_bytes(e.path());
        return files;
    };
    const std::string SOLDIER_EDIT = "click 174 300\nwait 3\nclick 259 172\nwait 2\nclick 440 365\nwait 3\n";
    const Files original = state();

    // Two runs of edits through the soldier, stores and base editors.
    EXPECT_EQ(play(SOLDIER_EDIT + STORES + BASES).code, 1);
    const Files first_run = state();
    EXPECT_FALSE(first_run.at("soldier.dat") == original.at("soldier.dat"));
    EXPECT_FALSE(first_run.at("base.dat") == original.at("base.dat"));
    EXPECT_EQ(play(SOLDIER_EDIT + BASES).code, 1);
    ASSERT_EQ(backup_names().size(), 2u);
    EXPECT_EQ(files_in(backups() / backup_names()[0]).size(), 4u);

    // The older backup, then the newer one: each time the game as it was,
    // under its own names.
    for (const auto& [number, expected] : {std::pair{"2", &original}, std::pair{"2", &first_run}}) {
        RunResult r = run({"--restore", "1"}, "", std::string(number) + "\n");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(state() == *expected);
        EXPECT_FALSE(fs::exists(game / "LIGLOB.DAT"));
    }
}

// A save refused before anything is written says why in every editor's
// box, and nothing changes: no backup can be made, or an earlier save cut
// short stands that cannot be put right.
TEST_F(GameBackups, ARefusedSaveSaysWhyInEveryEditorsBox) {
    struct Case {
        const char* what;
        bool on_windows;  // Wine sets LOCALAPPDATA itself: the own place cannot be taken away there
        std::function<void()> lay_out;
        int message;
    };
    const Case cases[] = {
        {"no backup", false,
         [&] {
             write_bytes(dir / "KORBAK", Bytes(4, 1));  // a file where the folder would go
             write_bytes(state, Bytes(4, 1));           // and where the player's own place would be
         },
         455},
        {"a pending record", true, [&] { fs::create_directory(dir / "GAME_1" / "KORVADEN.JNL"); }, 501},
    };
    const std::string away = "move 5 440\nwait 2\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.on_windows && ::e2e::testing_windows_program()) continue;
        c.lay_out();
        RunResult r = play("click 319 180\nwait 3\ntype 1\nkey Enter\nwait 3\n" + away + "shot funds\nclick 320 270\nwait 3\n" +
                           "click 464 300\nwait 3\nclick 440 170\nwait 2\nclick 440 365\nwait 3\n" + away +
                           "shot stores\nclick 320 270\nwait 3\nclick 500 365\nwait 3\n" +
                           "click 319 300\nwait 3\nclick 365 365\nwait 2\nclick 440 365\nwait 3\n" + away +
                           "shot bases\nclick 320 270\nwait 3\nclick 500 365\nwait 3\n" +
                           "click 174 300\nwait 3\nclick 440 365\nwait 3\n" + away +
                           "shot soldiers\nclick 320 270\nwait 3\nclick 500 365\nwait 3");
        EXPECT_EQ(r.code, 1);
        const std::string text = formatted(EN, c.message, "GAME_1");
        for (const char* editor : {"funds", "stores", "bases", "soldiers"}) {
            SCOPED_TRACE(editor);
            expect_message_box(shot(editor), text);
        }
        expect_files();
        fs::remove_all(dir / "KORBAK");
        fs::remove_all(state);
        fs::remove_all(dir / "GAME_1" / "KORVADEN.JNL");
    }
}

// The player's own place that is a link is not used: the box says no backup
// can be made, its title says why, and nothing goes through the link.
TEST_F(GameBackups, AnOwnPlaceThatIsALinkIsNotUsedAndTheBoxSaysWhy) {
    SKIP_FOR_WINDOWS("Wine sets LOCALAPPDATA itself: the player's own place cannot be laid out there");
    write_bytes(dir / "KORBAK", Bytes(4, 1));  // a file where the folder would go
    // The own place: the state place, then the game directory's path, its
    // separators made dashes.
    std::string id;
    for (char c : dir.string().substr(1)) {
        if (c == '/') id += '-';
        else if (c == '-') id += "%2D";
        else if (c == '%') id += "%25";
        else id += c;
    }
    fs::create_directories(state / "korvaden");
    fs::create_directories(dir.string() + "-elsewhere");
    fs::create_directory_symlink(dir.string() + "-elsewhere", state / "korvaden" / id);
    RunResult r = play(SOLDIERS + "move 5 440\nwait 2\nshot soldiers\nclick 320 270\nwait 3\nclick 500 365\nwait 3");
    EXPECT_EQ(r.code, 1);
    Shot s = shot("soldiers");
    expect_message_box(s, formatted(EN, 455, "GAME_1"));
    // The title bar carries why: "Own place: a link, not used".
    int left = -1, right = -1;
    for (int x = 205; x <= 434; x++) {
        if (s.count(15, x, 194, x, 202) > 0) {
            if (left < 0) left = x;
            right = x;
        }
    }
    const int wanted = font_text_width(message(EN, 503));
    EXPECT_NEAR(right - left + 1, wanted, 4) << "the title is the own place's problem";
    EXPECT_TRUE(fs::is_empty(dir.string() + "-elsewhere")) << "nothing went through the link";
    fs::remove_all(dir.string() + "-elsewhere");
    expect_files();
}

}  // namespace

namespace {

// A shared install, run as nobody: the game directory and GAME_1 belong to
// root and nobody may make no file in them, but may write the game's files.
// The save goes through, its backup in the player's own place; /RESTORE
// lists it there and brings the old file back.
TEST_F(GameBackups, ASharedInstallRunAsNobodySavesAndRestores) {
    SKIP_FOR_WINDOWS("no owners, and no setpriv to run it as another user");
    if (geteuid() != 0) GTEST_SKIP() << "not root: no shared install can be laid out here";
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to run the program as nobody";
    for (fs::path p = dir.parent_path(); p != p.root_path(); p = p.parent_path())
        if ((fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none)
            GTEST_SKIP() << p << " is closed to other users";
    const Bytes original = read_bytes(game_file(1, "SOLDIER.DAT"));
    for (const auto& e : fs::directory_iterator(dir / "GAME_1")) fs::permissions(e.path(), fs::perms(0666));
    fs::permissions(dir / "GAME_1", fs::perms(0755));
    fs::permissions(dir, fs::perms(0755));
    fs::create_directories(state);
    ASSERT_EQ(chown(state.c_str(), 65534, 65534), 0);
    const std::string real = program;
    program = "/usr/bin/setpriv";
    const std::vector<std::string> as_nobody = {"--reuid=65534", "--regid=65534", "--clear-groups", real};

    std::vector<std::string> args = as_nobody;
    args.insert(args.end(), {"/LOAD", "1"});
    RunResult r = run(args, "wait 2\nclick 174 300\nwait 3\nclick 257 172\nwait 2\nclick 440 365\nwait 3\nkey Esc\n");
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(read_bytes(game_file(1, "SOLDIER.DAT")), original) << "the save went through";
    EXPECT_FALSE(fs::exists(dir / "KORBAK"));
    EXPECT_EQ(fs::status(dir / "GAME_1" / "SOLDIER.DAT").permissions(), fs::perms(0666));

    args = as_nobody;
    args.insert(args.end(), {"/RESTORE", "1"});
    r = run(args, "", "1\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(state.string()), std::string::npos) << "the backup of what it replaced, told: " << r.out;
    EXPECT_EQ(read_bytes(game_file(1, "SOLDIER.DAT")), original);

    // A file the player may not write cannot be put back, and the console
    // says why.
    fs::permissions(dir / "GAME_1" / "SOLDIER.DAT", fs::perms(0644));
    r = run(args, "", "1\n");
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(formatted(EN, 467, "GAME_1\\SOLDIER.DAT") + "\n" + message(EN, 485) + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(read_bytes(game_file(1, "SOLDIER.DAT")), original);
    program = real;
    fs::permissions(dir, fs::perms(0777));
}

}  // namespace
