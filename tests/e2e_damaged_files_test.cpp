// Damaged files of our own, at start-up and in every editor: the archive,
// a message file, KORVADEN.CFG, SAVEINFO.DAT and each game file, cut short,
// made too long or filled with other bytes. The program never crashes or
// hangs on them: it ends by its own ways with a line that says why, or it
// runs, and a walk through every editor then ends as the script does.
#include <functional>

#include "e2e_util.h"

using namespace e2e;

namespace {

Bytes noise(size_t length, unsigned seed) {
    return noise_bytes(length, seed * 2654435761u + 1);
}

// Some bytes of the file changed, its length kept.
Bytes flipped(Bytes b, unsigned seed, size_t from = 0) {
    Bytes n = noise(64, seed);
    for (size_t i = 0; i + 1 < n.size() && b.size() > from; i += 2)
        b[from + (n[i] * 257u + n[i + 1] * 65537u + i * 7919u) % (b.size() - from)] = n[i + 1];
    return b;
}

Bytes cut(Bytes b, size_t length) {
    b.resize(std::min(length, b.size()));
    return b;
}

// Into the game, through every editor and out again by its Exit button:
// the soldier editor (its list, a value, the actions menu), the base editor
// (a cell, the options panel), the stores (a quantity, the scroll), the
// funds.
const char walk[] =
    "wait 5\nkey 1\nwait 5\n"
    "click 170 300\nwait 5\nclick 377 143\nwait 5\nclick 200 200\nwait 5\nclick 340 365\nwait 5\n"
    "click 600 450\nwait 5\nclick 230 172\ntype 55\nkey Enter\nclick 500 365\nwait 5\n"
    "click 320 300\nwait 5\nclick 200 200\nclick 420 338\nwait 5\nclick 420 180\nclick 420 338\nwait 5\n"
    "click 500 365\nwait 5\n"
    "click 460 300\nwait 5\nclick 410 170\ntype 99\nkey Enter\nclick 520 330\nclick 500 365\nwait 5\n"
    "click 320 180\nwait 5\ntype 12\nkey Enter\nwait 5\nshot end\n";

class DamagedFiles : public GameDir {
protected:
    void check(const std::string& what, const fs::path& file, const Bytes& bytes, bool needs_config = true) {
        SCOPED_TRACE(what);
        fs::remove_all(dir / "GAME_1");
        std::string command = std::string(KOR_BUILD_DIR "/tools/mkgame '") + (dir / "GAME_1").string() + "' 7";
        ASSERT_EQ(system(command.c_str()), 0);
        if (needs_config) add_config("ENGLISH.MSG");
        Bytes before = fs::exists(dir / file) ? read_bytes(dir / file) : Bytes();
        write_bytes(dir / file, bytes);
        RunResult r = run({}, walk);
        EXPECT_TRUE(r.code == 0 || r.code == 1 || r.code == 2 || r.code == 99) << r.code << "\n" << r.err;
        if (r.code != 99) {
            EXPECT_FALSE(r.out.empty()) << "an end without a word";
        } else {
            EXPECT_NE(r.err.find("the script ended"), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
        // A game file keeps its length, whatever the editors did with it.
        if (file.parent_path() == "GAME_1") {
            EXPECT_EQ(read_bytes(dir / file).size(), bytes.size());
        }
        write_bytes(dir / file, before);
        fs::remove(dir / "KORVADEN.CFG");
    }
};

TEST_F(DamagedFiles, AtStartUp) {
    const Bytes pak = read_bytes(dir / "KORVADEN.PAK");
    const Bytes msg = read_bytes(dir / "ENGLISH.MSG");
    const size_t members_at = 2 + 21 * (size_t)(pak[0] | pak[1] << 8);
    for (size_t length : {(size_t)0, (size_t)1, (size_t)2, (size_t)30, members_at, pak.size() / 2, pak.size() - 1})
        check("archive cut to " + std::to_string(length), "KORVADEN.PAK", cut(pak, length));
    for (unsigned seed = 1; seed <= 6; seed++)
        check("archive's members damaged " + std::to_string(seed), "KORVADEN.PAK", flipped(pak, seed, members_at));
    check("archive's directory damaged", "KORVADEN.PAK", flipped(pak, 9, 0));
    check("message file empty", "ENGLISH.MSG", {});
    check("message file cut", "ENGLISH.MSG", cut(msg, msg.size() / 3));
    check("message file of noise", "ENGLISH.MSG", noise(5000, 3));
    check("message file damaged", "ENGLISH.MSG", flipped(msg, 4));
    Bytes no_ends = msg;
    for (uint8_t& c : no_ends) c = c ? c : '%';
    check("message file without one end of a text", "ENGLISH.MSG", no_ends);
    check("settings of noise", "KORVADEN.CFG", noise(300, 5), false);
    check("settings, one long line", "KORVADEN.CFG", Bytes(5000, 'A'), false);
    std::string open_quote = "FICHERO_MENSAJES = \"ENGLISH.MSG\r\nRANDOM_RANGE = 300000\r\n";
    check("settings, a quote never closed", "KORVADEN.CFG", Bytes(open_quote.begin(), open_quote.end()), false);
}

TEST_F(DamagedFiles, InEveryEditor) {
    // With the files whole, the walk goes through to its end.
    std::string command = std::string(KOR_BUILD_DIR "/tools/mkgame '") + (dir / "GAME_1").string() + "' 7";
    ASSERT_EQ(system(command.c_str()), 0);
    add_config("ENGLISH.MSG");
    RunResult whole = run({}, walk);
    EXPECT_EQ(whole.code, 99) << whole.err;
    EXPECT_TRUE(fs::exists(shot_path("end")));
    for (const char* name : {"SAVEINFO.DAT", "SOLDIER.DAT", "BASE.DAT", "CRAFT.DAT", "LIGLOB.DAT"}) {
        fs::path file = fs::path("GAME_1") / name;
        fs::remove_all(dir / "GAME_1");
        ASSERT_EQ(system(command.c_str()), 0);
        const Bytes good = read_bytes(dir / file);
        check(std::string(name) + " empty", file, {});
        check(std::string(name) + " of one byte", file, {0xFF});
        check(std::string(name) + " cut", file, cut(good, good.size() / 2 + 3));
        check(std::string(name) + " too long", file, noise(20000, 6));
        check(std::string(name) + " all 255", file, Bytes(good.size(), 0xFF));
        check(std::string(name) + " all 0", file, Bytes(good.size(), 0));
        for (unsigned seed = 1; seed <= 3; seed++)
            check(std::string(name) + " damaged " + std::to_string(seed), file, flipped(good, seed));
    }
}

}  // namespace
