// /MIRTALON and /UNINSTALL through the real program, in game directories of
// our own: what they print, what they leave on the disk (byte for byte), and
// what they refuse to do.
#include "e2e_util.h"

#include <chrono>
#include <thread>

namespace {

using namespace e2e;

const std::string EN = "ENGLISH.MSG";
const std::string DE = "DEUTSCHE.MSG";
const std::string ES = spanish_file;

// Every file under the game's two program directories: relative path (with
// its real case) and contents.
using Tree = std::map<std::string, Bytes>;

// A tree as text, one line per file with its size and a checksum, so that a
// difference shows where it is.
std::string listing(const Tree& t) {
    std::string out;
    for (const auto& [path, bytes] : t) {
        uint32_t sum = 0;
        for (uint8_t b : bytes) sum = sum * 31 + b;
        out += path + " " + std::to_string(bytes.size()) + " " + std::to_string(sum) + "\n";
    }
    return out;
}

std::string install_text(const std::string& file) {
    std::string t = "\n" + message(file, 343) + "\n" + message(file, 344) + "\n\n";
    for (int k = 345; k <= 348; k++) t += message(file, k) + "\n";
    return t + "\n" + message(file, 297) + "\n";
}

std::string installed_text(const std::string& file) {
    return "\n\n" + message(file, 396) + "\n" + message(file, 397) + "\n" + message(file, 398) + "\n";
}

std::string remove_text(const std::string& file) {
    return "\n" + message(file, 298) + "\n";
}

std::string removed_text(const std::string& file) {
    return "\n" + message(file, 399) + "\n" + message(file, 400) + "\n";
}

// One of our own lines: "\n<message>\n".
template <typename... Args>
std::string line(const std::string& file, int k, Args... args) {
    return "\n" + formatted(file, k, args...) + "\n";
}

class Mirtalon : public GameDir {
protected:
    Bytes geoscape = noise_bytes(40000, 1);
    Bytes tactical = noise_bytes(35000, 2);
    Bytes geoscape_launcher = read_bytes(data_dir / "GEOSCAPE.EXE");
    Bytes tactical_launcher = read_bytes(data_dir / "TACTICAL.EXE");
    std::string ufoexe = "UFOEXE", ufo2exe = "UFO2EXE";

    void SetUp() override {
        GameDir::SetUp();
        ASSERT_FALSE(geoscape_launcher.empty());
        ASSERT_FALSE(tactical_launcher.empty());
        add_config(EN);
    }

    // The game's two directories with their executables and a data file in
    // each; names in upper case, or as the game was installed in lower case.
    void add_game(bool lower_case = false) {
        auto name = [lower_case](std::string n) {
            if (lower_case)
                for (char& c : n) c = (char)tolower((unsigned char)c);
            return n;
        };
        ufoexe = name("UFOEXE");
        ufo2exe = name("UFO2EXE");
        fs::create_directories(dir / ufoexe);
        fs::create_directories(dir / ufo2exe);
        write_bytes(dir / ufoexe / name("GEOSCAPE.EXE"), geoscape);
        write_bytes(dir / ufoexe / name("GEODATA.DAT"), noise_bytes(300, 3));
        write_bytes(dir / ufo2exe / name("TACTICAL.EXE"), tactical);
        write_bytes(dir / ufo2exe / name("MAPS.DAT"), noise_bytes(200, 4));
    }

    // The files as Mirtalon leaves them when it is installed.
    Tree installed_tree() {
        Tree t = tree();
        t[ufoexe + "/GEOSCAPE.EXE"] = geoscape_launcher;
        t[ufoexe + "/GEOSCAP.EXE"] = geoscape;
        t[ufo2exe + "/TACTICAL.EXE"] = tactical_launcher;
        t[ufo2exe + "/TACTIC.EXE"] = tactical;
        return t;
    }

    void lay_out(const Tree& t) {
        for (const char* d : {"UFOEXE", "UFO2EXE"}) fs::remove_all(dir / d);
        for (const auto& [path, bytes] : t) {
            fs::create_directories((dir / path).parent_path());
            write_bytes(dir / path, bytes);
        }
    }

    // A copy of ENGLISH.MSG under `name` with some texts replaced.
    void write_messages(const std::string& name, const std::map<int, std::string>& changed) {
        std::vector<std::string> texts;
        std::string current;
        for (uint8_t c : read_bytes(data_dir / EN)) {
            if (c == 0) {
                texts.push_back(current);
                current.clear();
            } else {
                current.push_back((char)c);
            }
        }
        for (const auto& [k, text] : changed) texts.at((size_t)k) = text;
        std::string file;
        for (const std::string& t : texts) file += t + std::string(1, '\0');
        write_text(dir / name, file);
    }

    Tree tree() const {
        Tree t;
        for (const std::string& d : {ufoexe, ufo2exe}) {
            if (!fs::exists(dir / d)) continue;
            for (const auto& e : fs::directory_iterator(dir / d))
                t[d + "/" + e.path().filename().string()] = read_bytes(e.path());
        }
        return t;
    }

    // The archive of the built members, leaving out `without` and putting
    // `replaced` in place of a member of that name.
    void set_archive(const std::string& without, const std::pair<std::string, Bytes>& replaced = {}) {
        std::vector<std::pair<std::string, Bytes>> members;
        for (const char* name : {"TRAZO.FNT", "I-BEAM.CUR", "KORVADEN.PCX", "STORES.DAT", "BASE.DAT",
                                 "GEOSCAPE.EXE", "TACTICAL.EXE"}) {
            if (name == without) continue;
            if (name == replaced.first) members.push_back(replaced);
            else members.push_back({name, read_bytes(data_dir / name)});
        }
        write_bytes(dir / "KORVADEN.PAK", pack_archive(members));
    }
};

TEST_F(Mirtalon, InstallThenRemoveGivesTheGameBackByteForByte) {
    add_game();
    const Tree game = tree();
    const Tree installed = installed_tree();
    struct Case {
        std::string language;
        std::string install_keys, remove_keys;  // keys other than the two letters are ignored
    };
    const Case cases[] = {
        {EN, "xq\x1by", "Y"},
        {ES, "yqs", "aS"},
        {DE, "sJ", "yj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        add_config(c.language == ES ? "ESPA\xA5OL.MSG" : c.language);
        RunResult r = run({"/MIRTALON"}, "", c.install_keys);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, install_text(c.language) + installed_text(c.language));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(listing(tree()), listing(installed));

        r = run({"/mirtalon"}, "", c.remove_keys);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, remove_text(c.language) + removed_text(c.language));
        EXPECT_EQ(listing(tree()), listing(game));
    }
}

TEST_F(Mirtalon, DecliningOrNoAnswerChangesNothing) {
    add_game();
    const Tree game = tree();
    const Tree installed = installed_tree();
    struct Case {
        const char* what;
        const Tree* start;
        std::string keys;
        std::string out;
    };
    const Case cases[] = {
        {"install declined", &game, "n", install_text(EN)},
        {"install without an answer", &game, "", install_text(EN)},
        {"remove declined", &installed, "xN", remove_text(EN)},
        {"remove without an answer", &installed, "q", remove_text(EN)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay_out(*c.start);
        RunResult r = run({"/MIRTALON"}, "", c.keys);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(listing(tree()), listing(*c.start));
    }
}

TEST_F(Mirtalon, UpTo32767BytesTheGeoscapeIsTheLauncher) {
    add_game();
    Tree t = installed_tree();
    for (size_t size : {32767u, 32768u}) {
        SCOPED_TRACE(size);
        t[ufoexe + "/GEOSCAPE.EXE"] = noise_bytes(size, 5);
        lay_out(t);
        RunResult r = run({"/MIRTALON"}, "", "n");
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, size == 32767 ? remove_text(EN) : install_text(EN));
        EXPECT_EQ(listing(tree()), listing(t));
    }
}

TEST_F(Mirtalon, ALauncherMissingFromTheArchivePutsEverythingBack) {
    add_game();
    const Tree game = tree();
    struct Case {
        const char* what;
        std::string without;
        std::pair<std::string, Bytes> replaced;
        const char* member;
    };
    const Case cases[] = {
        {"no TACTICAL.EXE", "TACTICAL.EXE", {}, "TACTICAL.EXE"},
        {"no GEOSCAPE.EXE", "GEOSCAPE.EXE", {}, "GEOSCAPE.EXE"},
        // It would not be told from the game's own program afterwards.
        {"a GEOSCAPE.EXE too long for a launcher", "", {"GEOSCAPE.EXE", noise_bytes(32768, 6)}, "GEOSCAPE.EXE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_archive(c.without, c.replaced);
        RunResult r = run({"/MIRTALON"}, "", "y");
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, install_text(EN) + "\n" + formatted(EN, 143, c.member, "KORVADEN.PAK"));
        EXPECT_EQ(listing(tree()), listing(game));
    }
}

TEST_F(Mirtalon, RefusesWhatWouldLoseAGameExecutable) {
    add_game();
    const Tree game = tree();
    const Tree installed = installed_tree();
    struct Case {
        const char* what;
        Tree start;
        std::string out;
    };
    Tree stale_geoscap = game, stale_tactic = game, no_tactical = game, no_geoscap = installed,
         no_tactic = installed;
    stale_geoscap["UFOEXE/GEOSCAP.EXE"] = noise_bytes(100, 7);
    stale_tactic["UFO2EXE/TACTIC.EXE"] = noise_bytes(100, 8);
    no_tactical.erase("UFO2EXE/TACTICAL.EXE");
    no_geoscap.erase("UFOEXE/GEOSCAP.EXE");
    no_tactic.erase("UFO2EXE/TACTIC.EXE");
    const Case cases[] = {
        {"a GEOSCAP.EXE before the install", stale_geoscap,
         install_text(EN) + line(EN, 445, "UFOEXE\\GEOSCAP.EXE")},
        {"a TACTIC.EXE before the install", stale_tactic, install_text(EN) + line(EN, 445, "UFO2EXE\\TACTIC.EXE")},
        {"removal without GEOSCAP.EXE", no_geoscap, remove_text(EN) + line(EN, 446, "UFOEXE\\GEOSCAP.EXE")},
        {"removal without TACTIC.EXE", no_tactic, remove_text(EN) + line(EN, 446, "UFO2EXE\\TACTIC.EXE")},
        // The first half is done, and undone when the second cannot start.
        {"no TACTICAL.EXE to keep", no_tactical,
         install_text(EN) + line(EN, 447, "UFO2EXE\\TACTICAL.EXE", "UFO2EXE\\TACTIC.EXE") + message(EN, 449) +
             "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay_out(c.start);
        RunResult r = run({"/MIRTALON"}, "", "y");
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(listing(tree()), listing(c.start));
    }
}

// The game's TACTICAL.EXE put back by a reinstall or a patch while Mirtalon
// was installed: that half is larger than a launcher can be, so it is the
// game's own and counts as removed, with its kept copy there or moved away.
// The removal takes the other half away, touches nothing of this one, and
// the next runs install and remove Mirtalon as usual.
TEST_F(Mirtalon, AHalfThatIsTheGamesOwnAlreadyCountsAsRemoved) {
    add_game();
    const Bytes new_tactical = noise_bytes(50000, 9);
    for (bool kept_moved_away : {false, true}) {
        SCOPED_TRACE(kept_moved_away ? "TACTIC.EXE moved away" : "TACTIC.EXE still there");
        Tree start = installed_tree();
        start["UFO2EXE/TACTICAL.EXE"] = new_tactical;
        if (kept_moved_away) start.erase("UFO2EXE/TACTIC.EXE");
        lay_out(start);
        RunResult r = run({"/MIRTALON"}, "", "y");
        EXPECT_EQ(r.code, 0);
        std::string found = line(EN, 470, "UFO2EXE\\TACTICAL.EXE");
        if (!kept_moved_away) found += formatted(EN, 471, "UFO2EXE\\TACTIC.EXE") + "\n";
        EXPECT_EQ(r.out, remove_text(EN) + found + removed_text(EN));
        Tree removed = start;
        removed.erase("UFOEXE/GEOSCAP.EXE");
        removed["UFOEXE/GEOSCAPE.EXE"] = geoscape;
        EXPECT_EQ(listing(tree()), listing(removed));

        // Out of that state as out of any other: the kept copy left there
        // is in the way of an install until it is moved, as always.
        if (!kept_moved_away) {
            r = run({"/MIRTALON"}, "", "y");
            EXPECT_EQ(r.out, install_text(EN) + line(EN, 445, "UFO2EXE\\TACTIC.EXE"));
            EXPECT_EQ(listing(tree()), listing(removed));
            fs::remove(dir / "UFO2EXE" / "TACTIC.EXE");
            removed.erase("UFO2EXE/TACTIC.EXE");
        }
        r = run({"/MIRTALON"}, "", "y");
        EXPECT_EQ(r.out, install_text(EN) + installed_text(EN));
        r = run({"/MIRTALON"}, "", "y");
        EXPECT_EQ(r.out, remove_text(EN) + removed_text(EN));
        EXPECT_EQ(listing(tree()), listing(removed));
    }
}

// The mirror case: the game's GEOSCAPE.EXE put back while Mirtalon was
// installed, so the install is asked for, with TACTICAL.EXE still the
// launcher beside the game's TACTIC.EXE. The old GEOSCAP.EXE is in the way
// until it is moved; then the install puts the GEOSCAPE half in place and
// leaves the TACTICAL half, a launcher already, as it is. A launcher
// without its kept copy is refused: its name would take the game's place.
TEST_F(Mirtalon, AHalfThatIsALauncherAlreadyCountsAsInstalled) {
    add_game();
    const Bytes new_geoscape = noise_bytes(45000, 10);
    Tree start = installed_tree();
    start["UFOEXE/GEOSCAPE.EXE"] = new_geoscape;
    lay_out(start);
    RunResult r = run({"/MIRTALON"}, "", "y");
    EXPECT_EQ(r.out, install_text(EN) + line(EN, 445, "UFOEXE\\GEOSCAP.EXE"));
    EXPECT_EQ(listing(tree()), listing(start));

    Tree no_tactic = start;
    no_tactic.erase("UFOEXE/GEOSCAP.EXE");
    no_tactic.erase("UFO2EXE/TACTIC.EXE");
    lay_out(no_tactic);
    r = run({"/MIRTALON"}, "", "y");
    EXPECT_EQ(r.out, install_text(EN) + line(EN, 446, "UFO2EXE\\TACTIC.EXE"));
    EXPECT_EQ(listing(tree()), listing(no_tactic));

    start.erase("UFOEXE/GEOSCAP.EXE");  // moved away as asked
    lay_out(start);
    r = run({"/MIRTALON"}, "", "y");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, install_text(EN) + line(EN, 472, "UFO2EXE\\TACTICAL.EXE") + installed_text(EN));
    Tree installed = installed_tree();
    installed["UFOEXE/GEOSCAP.EXE"] = new_geoscape;
    EXPECT_EQ(listing(tree()), listing(installed));
    r = run({"/MIRTALON"}, "", "y");
    EXPECT_EQ(r.out, remove_text(EN) + removed_text(EN));
    Tree game = tree();
    EXPECT_EQ(game["UFOEXE/GEOSCAPE.EXE"], new_geoscape);
    EXPECT_EQ(game["UFO2EXE/TACTICAL.EXE"], tactical);
    EXPECT_EQ(game.count("UFOEXE/GEOSCAP.EXE") + game.count("UFO2EXE/TACTIC.EXE"), 0u);
}

// A message file of one's own may write the yes and no buttons in lower
// case: the keys are their first letters in upper case all the same, and a
// key typed in either case answers.
TEST_F(Mirtalon, YesAndNoLettersAreUpperCaseWhateverTheMessageFileSays) {
    write_messages("EDITED.MSG", {{33, "yes"}, {34, "nope"}});
    add_config("EDITED.MSG");
    add_game();
    const Tree game = tree();
    RunResult r = run({"/MIRTALON"}, "", "xq");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, install_text(EN));
    EXPECT_EQ(listing(tree()), listing(game));
    for (const char* keys : {"y", "Y"}) {
        SCOPED_TRACE(keys);
        lay_out(game);
        r = run({"/MIRTALON"}, "", keys);
        EXPECT_EQ(r.out, install_text(EN) + installed_text(EN));
        EXPECT_EQ(listing(tree()), listing(installed_tree()));
    }
    for (const char* keys : {"n", "aN"}) {
        SCOPED_TRACE(keys);
        r = run({"/MIRTALON"}, "", keys);
        EXPECT_EQ(r.out, remove_text(EN));
        EXPECT_EQ(listing(tree()), listing(installed_tree()));
    }
}

TEST_F(Mirtalon, AGameInLowerCaseKeepsItsNames) {
    add_game(true);
    const Tree game = tree();
    RunResult r = run({"/MIRTALON"}, "", "y");
    EXPECT_EQ(r.out, install_text(EN) + installed_text(EN));
    Tree installed = game;
    installed["ufoexe/geoscape.exe"] = geoscape_launcher;
    installed["ufoexe/geoscap.exe"] = geoscape;
    installed["ufo2exe/tactical.exe"] = tactical_launcher;
    installed["ufo2exe/tactic.exe"] = tactical;
    EXPECT_EQ(listing(tree()), listing(installed));

    r = run({"/MIRTALON"}, "", "y");
    EXPECT_EQ(r.out, remove_text(EN) + removed_text(EN));
    EXPECT_EQ(listing(tree()), listing(game));
}

// ---------------------------------------------------------------------------
// /UNINSTALL
// ---------------------------------------------------------------------------

// What the Windows program says when it is to delete itself at its end.
const std::string deleted_at_end_text =
    "(KORVADEN se borrar\u00e1 al terminar. / KORVADEN is deleted when it ends. / KORVADEN wird am Ende "
    "gel\u00f6scht.)";

class Uninstall : public Mirtalon {
protected:
    // Everything in the directory, recursively, by relative path.
    std::vector<std::string> all_files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(Uninstall, DeletesTheProgramsFilesAndKeepsTheGames) {
    add_game();
    add_slot(1, "First", 1, 2, 1999, 10, 0);
    fs::create_directories(dir / "KORBAK");
    write_text(dir / "KORBAK" / "SOLDIER.001", "backup");
    write_text(dir / "README.TXT", "read me");
    write_text(dir / "leeme.txt", "l\xC3\xA9" "ame");  // any case is the program's file
    // Windows keeps a running program from being deleted: it goes aside
    // and is deleted once the program has ended, as the console says.
    const bool windows = testing_windows_program();
    const std::string own = windows ? "korvaden.exe" : "korvaden";
    fs::copy_file(tested_program(), dir / own);
    // The DOS program's name, in any case (the Windows program's own there).
    if (!windows) write_text(dir / "korvaden.exe", "MZ");
    // The licences folder of the release archives, with every file either
    // of them brings (in any case).
    fs::create_directories(dir / "LICENCES");
    for (const char* name : {"Terminus-font.txt", "SDL2.txt", "LIBPNG.TXT", "zlib.txt", "gcc-runtime.txt",
                             "mingw-w64.txt"}) {
        write_text(dir / "LICENCES" / name, "licence");
    }
    const std::vector<std::string> kept = {
        "GAME_1/SAVEINFO.DAT", "KORBAK/SOLDIER.001", "KORVADEN.CFG", "UFO2EXE/MAPS.DAT",
        "UFO2EXE/TACTICAL.EXE", "UFOEXE/GEODATA.DAT", "UFOEXE/GEOSCAPE.EXE"};
    const std::vector<std::string> everything = all_files();

    program = (dir / own).string();
    RunResult r = run({"/UNINSTALL"}, "", "yxn");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, message(EN, 284) + closing(EN));
    EXPECT_EQ(all_files(), everything);

    r = run({"/UNINSTALL"}, "", "yxS");
    EXPECT_EQ(r.code, 0);
    const std::string at_end = windows ? "\n" + deleted_at_end_text : "";
    EXPECT_EQ(r.out, message(EN, 284) + "\n" + message(EN, 285) + at_end + "\n\n" + message(EN, 286) + "\n" +
                         message(EN, 287) + "\n" + message(EN, 288) + "\n" + closing(EN));
    EXPECT_EQ(r.err, "");
    // The deletion after the end takes a moment.
    for (int i = 0; i < 100 && all_files() != kept; i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(all_files(), kept);
    EXPECT_FALSE(fs::exists(dir / "LICENCES"));
    EXPECT_EQ(read_text(dir / "KORVADEN.CFG"), config_text(EN));
}

// Only the licence files of ours go: a file of the player's own keeps the
// folder, and nothing is removed through a link, be it the folder or a
// file in it.
TEST_F(Uninstall, TakesOnlyItsOwnLicencesAndNothingThroughALink) {
    fs::create_directories(dir / "LICENCES");
    write_text(dir / "LICENCES" / "SDL2.txt", "licence");
    write_text(dir / "LICENCES" / "notes.txt", "the player's");
    const std::string not_all = message(EN, 284) + "\n" + message(EN, 285) + "\n" + formatted(EN, 448, "LICENCES") +
                                "\n" + message(EN, 452) + "\n\n" + message(EN, 454) + "\n" + message(EN, 287) +
                                "\n" + message(EN, 288) + "\n" + closing(EN);
    RunResult r = run({"/UNINSTALL"}, "", "s");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, not_all);
    EXPECT_EQ(all_files(), (std::vector<std::string>{"KORVADEN.CFG", "LICENCES/notes.txt"}));

    SKIP_FOR_WINDOWS("symbolic links need rights a Windows user seldom has");
    fs::remove_all(dir / "LICENCES");
    const fs::path elsewhere = dir.string() + "-elsewhere";
    fs::create_directories(elsewhere);
    write_text(elsewhere / "SDL2.txt", "someone else's");
    write_text(elsewhere / "zlib.txt", "someone else's");
    for (const bool folder_is_link : {true, false}) {
        SCOPED_TRACE(folder_is_link ? "the folder is a link" : "a file is a link");
        if (folder_is_link) {
            fs::create_directory_symlink(elsewhere, dir / "LICENCES");
        } else {
            fs::create_directories(dir / "LICENCES");
            fs::create_symlink(elsewhere / "zlib.txt", dir / "LICENCES" / "zlib.txt");
        }
        for (const char* name : {spanish_file, "ENGLISH.MSG", "KORVADEN.PAK"}) {
            fs::copy_file(data_dir / name, dir / name, fs::copy_options::overwrite_existing);
        }
        r = run({"/UNINSTALL"}, "", "s");
        EXPECT_EQ(r.out, not_all);
        EXPECT_TRUE(fs::is_symlink(folder_is_link ? dir / "LICENCES" : dir / "LICENCES" / "zlib.txt"));
        EXPECT_EQ(read_text(elsewhere / "SDL2.txt"), "someone else's");
        EXPECT_EQ(read_text(elsewhere / "zlib.txt"), "someone else's");
        fs::remove_all(dir / "LICENCES");
    }
    fs::remove_all(elsewhere);
}

TEST_F(Uninstall, LeavesAProgramThatLiesElsewhere) {
    write_text(dir / "KORVADEN.EXE", "MZ");  // the program's file of that name goes all the same
    RunResult r = run({"/uninstall"}, "", "s");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, message(EN, 284) + "\n" + message(EN, 285) + "\n" + message(EN, 452) + "\n\n" +
                         message(EN, 286) + "\n" + message(EN, 287) + "\n" + message(EN, 288) + "\n" + closing(EN));
    EXPECT_EQ(all_files(), std::vector<std::string>{"KORVADEN.CFG"});
    EXPECT_TRUE(fs::exists(tested_program()));
}

// The question is printed as a format without arguments: a doubled percent
// sign shows as one, a placeholder as nothing.
TEST_F(Uninstall, TheQuestionIsPrintedAsAFormat) {
    write_messages("EDITED.MSG", {{284, "\nDelete 100%% of KORVADEN?%s (S/N) "}});
    add_config("EDITED.MSG");
    RunResult r = run({"/UNINSTALL"}, "", "n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "\nDelete 100% of KORVADEN? (S/N) " + closing(EN));
}

}  // namespace
