// What the end-to-end tests of the soldier editor, its list and its actions
// menu share: a SOLDIER.DAT made by hand (every byte the editor must not
// touch holds non-zero data of its own), the places a player clicks, and a
// run that opens the editor from the main menu of slot 1.
#pragma once

#include <algorithm>

#include "e2e_util.h"

namespace e2e {

// One soldier record of 68 bytes as the game keeps it.
struct SoldierRecord {
    uint8_t b[68];

    explicit SoldierRecord(int seed) {
        for (int k = 0; k < 68; k++) b[k] = (uint8_t)((seed * 37 + k * 11) % 249 + 5);
    }
    // A name: the bytes after its NUL keep what they held.
    SoldierRecord& name(const std::string& n) {
        memcpy(b + 16, n.data(), std::min<size_t>(n.size(), 25));
        if (n.size() < 25) b[16 + n.size()] = 0;
        return *this;
    }
    SoldierRecord& status(uint8_t code, uint8_t days) {
        b[0] = code;
        b[12] = days;
        return *this;
    }
    // Attribute 42 to 48: base value and improvement.
    SoldierRecord& attr(int offset, uint8_t base, uint8_t improvement = 0) {
        b[offset] = base;
        if (offset >= 42 && offset <= 48) b[offset + 11] = improvement;
        return *this;
    }
    SoldierRecord& tally(int value) {
        b[10] = (uint8_t)(value & 0xFF);
        b[11] = (uint8_t)((value >> 8) & 0xFF);
        return *this;
    }
    SoldierRecord& steps(uint8_t s) {
        b[52] = s;
        return *this;
    }
    SoldierRecord& choice(uint8_t c) {
        b[62] = c;
        return *this;
    }
};

// The places of the editor's elements (a point well inside each).
namespace at {
constexpr int NAME_X = 250, NAME_Y = 143, PREVIOUS_X = 140, NEXT_X = 357, LIST_X = 377, STATE_X = 447;
constexpr int MENU_X = 340, SAVE_X = 440, EXIT_X = 500, BOTTOM_Y = 365;
// Rows 1 to 6 of the grid.
inline int row_y(int row) { return 172 + 31 * (row - 1); }
constexpr int LEFT_BOX = 231, LEFT_PLUS = 261, LEFT_MINUS = 281;
constexpr int RIGHT_BOX = 427, RIGHT_PLUS = 457, RIGHT_MINUS = 477;
inline int choice_x(int k) { return 417 + 20 * k; }
// The soldier list's rows and the actions menu's entries.
inline int list_row_y(int j) { return 161 + 15 * j; }
inline int menu_entry_y(int k) { return 271 + 15 * k; }
}  // namespace at

inline std::string click(int x, int y) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\nwait 2\n";
}

// The attribute of a grid row and column: its box, plus and minus.
struct GridPlace {
    int box_x, plus_x, minus_x, y;
};
inline GridPlace left_row(int row) {
    return {at::LEFT_BOX, at::LEFT_PLUS, at::LEFT_MINUS, at::row_y(row)};
}
inline GridPlace right_row(int row) {
    return {at::RIGHT_BOX, at::RIGHT_PLUS, at::RIGHT_MINUS, at::row_y(row)};
}

class SoldierGame : public GameDir {
protected:
    Bytes file;  // SOLDIER.DAT as written into slot 1

    // Twenty soldiers with every kind of status and name, then an empty
    // record, a named record after it (no soldier: counting stopped) and ten
    // bytes of a record cut short.
    static Bytes sample_file() {
        std::vector<SoldierRecord> r;
        r.push_back(SoldierRecord(0).name("Anna Berg").status(2, 0).attr(42, 30, 12).attr(43, 250, 10)
                        .attr(44, 255, 0).attr(45, 0, 0).attr(46, 100, 1).attr(47, 60, 0).attr(48, 70, 5)
                        .attr(50, 255).attr(51, 0).steps(0).tally(9999).choice(1));
        r.push_back(SoldierRecord(1).name("Bruno Costa").status(0xFF, 4).tally(0).steps(11).choice(0).attr(45, 5, 2).attr(51, 9));
        r.push_back(SoldierRecord(2).name("Carla Diaz").status(1, 1).choice(2));
        r.push_back(SoldierRecord(3).name("Dmitri Egorov").status(4, 4).choice(3));
        r.push_back(SoldierRecord(4).name("Evangelina Fitzgeraldsen").status(0, 0).choice(7));  // 25, no NUL
        r.push_back(SoldierRecord(5).name("Felipe Garcia Hernandez").status(3, 0).choice(0));  // 23
        for (int i = 6; i < 20; i++) {
            char n[16];
            snprintf(n, sizeof n, "Soldier %02d", i);
            r.push_back(SoldierRecord(i).name(n).status((uint8_t)(i % 6), (uint8_t)(i % 5 == 0 ? 9 : 0)).choice((uint8_t)(i % 4)));
        }
        r.push_back(SoldierRecord(20).name(""));
        r.push_back(SoldierRecord(21).name("Ghost"));
        Bytes out;
        for (const SoldierRecord& s : r) out.insert(out.end(), s.b, s.b + 68);
        for (int k = 0; k < 10; k++) out.push_back((uint8_t)(200 + k));
        return out;
    }

    void add_game(int slot, const Bytes& soldiers, const std::string& name = "Hand made") {
        add_slot(slot, name, 3, 4, 1999, 9, 5);
        write_bytes(dir / ("GAME_" + std::to_string(slot)) / "SOLDIER.DAT", soldiers);
    }

    void SetUp() override {
        GameDir::SetUp();
        file = sample_file();
        add_game(1, file);
        add_config("ENGLISH.MSG");
    }

    fs::path soldier_path(int slot = 1) const {
        return dir / ("GAME_" + std::to_string(slot)) / "SOLDIER.DAT";
    }

    // Starts with slot 1, opens the soldier editor from the main menu, runs
    // the steps, and ends the program with Esc (exit code 1).
    RunResult edit(const std::string& steps, const std::string& clock = "1998-06-15 12:00:00") {
        RunResult r = run({"/LOAD", "1"}, "wait 2\n" + click(174, 300) + steps + "wait 2\nkey Esc\n", "", {}, clock);
        EXPECT_EQ(r.code, 1) << r.err;
        return r;
    }

    // The files of a save directory, sorted: no temporary file is left.
    std::vector<std::string> game_files(int slot = 1) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir / ("GAME_" + std::to_string(slot)))) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The offset of a record's byte in SOLDIER.DAT.
    static size_t byte_of(int soldier, int offset) {
        return (size_t)soldier * 68 + (size_t)offset;
    }

    // The saved file against the expected one, naming each differing byte.
    void expect_file(const Bytes& expected, int slot = 1) {
        Bytes got = read_bytes(soldier_path(slot));
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ((int)got[i], (int)expected[i]) << "soldier " << i / 68 << " offset " << i % 68;
        }
    }
};

}  // namespace e2e
