// The base editor as a player uses it: Bases in the main menu, facilities
// placed and removed on the grid, the counters stepped and typed, the name
// typed, the tabs, confirm and cancel. The saved games are laid out by hand
// here (not by mkgame), with every byte the editor leaves alone set to a
// value of its own, so that BASE.DAT and CRAFT.DAT can be compared byte for
// byte with what the flow should have written.
#include <algorithm>
#include <set>

#include "e2e_util.h"

namespace {

using namespace e2e;

const std::string EN = "ENGLISH.MSG";

enum { BLACK = 0, FACE = 7, WHITE = 15, EMPTY = 255, HANGAR = 16 };
enum { RECORD = 292, GRID = 22, DAYS = 58, RIGHT = 94, LEFT = 95, BASES = 8 };
enum { CRAFT_RECORD = 104, CRAFTS = 50 };

struct Base {
    std::string name;
    std::vector<std::pair<int, int>> cells;  // (cell, kind)
    std::vector<std::pair<int, int>> days;   // (cell, days)
    int right, left;
};

void put_base(Bytes& file, int index, const Base& base) {
    uint8_t* r = file.data() + (size_t)index * RECORD;
    for (int i = 0; i < 16; i++) r[i] = 0;
    memcpy(r, base.name.c_str(), base.name.size());
    r[15] = 0x5A;  // the byte behind the name's room
    for (int c = 0; c < 36; c++) {
        r[GRID + c] = EMPTY;
        r[DAYS + c] = (uint8_t)(c % 3 == 0 ? 0 : 200 + c);  // empty cells keep odd days
    }
    for (auto [cell, kind] : base.cells) {
        r[GRID + cell] = (uint8_t)kind;
        r[DAYS + cell] = 0;
    }
    for (auto [cell, d] : base.days) r[DAYS + cell] = (uint8_t)d;
    r[RIGHT] = (uint8_t)base.right;
    r[LEFT] = (uint8_t)base.left;
}

// The first game: three bases; record 3 is unused, record 5 has a name that
// never counts.
Bytes first_bases() {
    Bytes b = noise_bytes(BASES * RECORD + 6, 7);  // 6 bytes past the records go back as well
    put_base(b, 0,
             {"Nordhaven",
              {{0, 0}, {1, 1}, {2, 3}, {7, 2}, {14, 16}, {15, 17}, {20, 18}, {21, 19}, {9, 4}, {10, 5}, {25, 8}},
              {{7, 12}, {2, 5}, {14, 9}, {15, 9}, {20, 9}, {21, 9}},
              10,
              255});
    put_base(b, 1, {"Southpoint", {{0, 0}, {6, 7}, {12, 9}}, {{12, 3}}, 0, 4});
    put_base(b, 2, {"Eastwatch", {{0, 0}}, {}, 77, 88});
    b[3 * RECORD] = 0;
    put_base(b, 5, {"Ghost", {{0, 0}}, {}, 1, 1});
    for (int i : {4, 6, 7}) b[(size_t)i * RECORD] = (uint8_t)(i == 4 ? 0xA5 : 0);
    return b;
}

Bytes first_crafts() {
    Bytes b = noise_bytes(CRAFTS * CRAFT_RECORD, 11);
    const int kinds[][2] = {{0, 7}, {3, 0}, {4, 200}, {5, 7}, {255, 9}, {2, 1}};
    for (int k = 0; k < CRAFTS; k++) {
        b[(size_t)k * CRAFT_RECORD] = (uint8_t)(k < 6 ? kinds[k][0] : 255);
        b[(size_t)k * CRAFT_RECORD + 10] = (uint8_t)(k < 6 ? kinds[k][1] : k);
    }
    return b;
}

uint8_t& cell_byte(Bytes& b, int base, int offset) {
    return b[(size_t)base * RECORD + offset];
}

// Screen places.
std::string at(int x, int y) {
    return std::to_string(x) + " " + std::to_string(y);
}
std::string cell_point(int cell) {
    return at(120 + 32 * (cell % 6) + 16, 159 + 32 * (cell / 6) + 16);
}
std::string palette_point(int p) {
    return at(p % 2 == 0 ? 370 : 476, 167 + 19 * (p / 2));
}
std::string tab_point(int k) {
    return at(380 + 20 * k, 143);
}
std::string option_point(int k) {
    return at(424, 180 + 25 * k);
}
const std::string TOGGLE = at(424, 338), CONFIRM = at(440, 365), CANCEL = at(500, 365), NAME = at(200, 143),
                  RIGHT_BOX = at(335, 365), RIGHT_PLUS = at(365, 365), RIGHT_MINUS = at(385, 365),
                  LEFT_BOX = at(195, 365), LEFT_PLUS = at(225, 365), LEFT_MINUS = at(245, 365),
                  AWAY = at(600, 420);

// The pictures of the base table as the program ships it: picture of kind
// k at frame f, 32 x 32 palette indices.
struct BaseTable {
    Bytes member = read_bytes(data_dir / "BASE.DAT");
    std::vector<std::vector<int>> frames;  // picture numbers per kind
    size_t pictures_at = 0;
    BaseTable() {
        size_t at = 1;
        for (int k = 0; k < 21; k++) {
            int n = member.at(at + 1);
            std::vector<int> list;
            for (int f = 0; f < n; f++) list.push_back(member.at(at + 3 + f));
            frames.push_back(list);
            at += 3 + n;
        }
        pictures_at = at;
    }
    std::vector<int> picture(int kind, int frame) const {
        const uint8_t* p = member.data() + pictures_at + 512 * (size_t)frames[kind][frame];
        std::vector<int> out;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                int c = 0;
                for (int plane = 0; plane < 4; plane++) c |= (p[16 * y + 4 * plane + x / 8] >> (7 - x % 8) & 1) << plane;
                out.push_back(c);
            }
        return out;
    }
    // The frame of kind k whose picture the cell shows, or -1.
    int frame_shown(const Shot& s, int cell, int kind) const {
        int x = 120 + 32 * (cell % 6), y = 159 + 32 * (cell / 6);
        std::vector<int> shown = s.crop(x, y, x + 31, y + 31);
        for (size_t f = 0; f < frames[kind].size(); f++)
            if (picture(kind, (int)f) == shown) return (int)f;
        return -1;
    }
};

// The bytes of a file against what they should be, naming where they differ.
void expect_bytes(const fs::path& path, const Bytes& expected) {
    Bytes got = read_bytes(path);
    EXPECT_EQ(got.size(), expected.size()) << path;
    int shown = 0;
    for (size_t i = 0; i < std::min(got.size(), expected.size()) && shown < 8; i++) {
        if (got[i] == expected[i]) continue;
        ADD_FAILURE() << path.filename() << " byte " << i << " (record " << i / RECORD << ", offset " << i % RECORD
                      << "): " << (int)got[i] << ", should be " << (int)expected[i];
        shown++;
    }
}

class BaseEditor : public GameDir {
protected:
    Bytes bases = first_bases(), crafts = first_crafts();
    Bytes soldiers = noise_bytes(130 * 10, 3), liglob = noise_bytes(40, 5);

    void SetUp() override {
        GameDir::SetUp();
        add_config(EN);
        add_game(1, "First game", bases, crafts);
    }

    fs::path game(int n) const { return dir / ("GAME_" + std::to_string(n)); }

    void add_game(int n, const std::string& name, const Bytes& b, const Bytes& c) {
        add_slot(n, name, 1, 2, 1999, 10, 30);
        write_bytes(game(n) / "BASE.DAT", b);
        write_bytes(game(n) / "CRAFT.DAT", c);
        write_bytes(game(n) / "SOLDIER.DAT", soldiers);
        write_bytes(game(n) / "LIGLOB.DAT", liglob);
    }

    // Opens the editor from the main menu of game 1, runs the steps, and
    // ends the program with Esc in the main menu.
    RunResult edit(const std::string& steps) {
        return run({"/LOAD", "1"}, "wait 2\nclick 319 300\nwait 2\n" + steps + "\nwait 2\nkey Esc\n");
    }

    // The files of game n are what they should be, and nothing else is
    // there: no temporary file left, the other game files untouched.
    void expect_game(int n, const Bytes& b, const Bytes& c) {
        expect_bytes(game(n) / "BASE.DAT", b);
        expect_bytes(game(n) / "CRAFT.DAT", c);
        expect_bytes(game(n) / "SOLDIER.DAT", soldiers);
        expect_bytes(game(n) / "LIGLOB.DAT", liglob);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(game(n))) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"BASE.DAT", "CRAFT.DAT", "LIGLOB.DAT", "SAVEINFO.DAT", "SOLDIER.DAT"}));
    }

    void expect_edited(const RunResult& r, const Bytes& b, const Bytes& c) {
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.out, closing(EN));
        expect_game(1, b, c);
    }
};

TEST_F(BaseEditor, CancelAndEscWriteNothingAndConfirmWithoutChangeKeepsEveryByte) {
    // Placing something and cancelling.
    RunResult r = edit("click " + palette_point(2) + "\nclick " + cell_point(3) + "\nwait 2\nclick " + CANCEL);
    expect_edited(r, bases, crafts);
    // Esc inside the editor ends the program without saving.
    r = run({"/LOAD", "1"}, "wait 2\nclick 319 300\nwait 2\nclick " + palette_point(2) + "\nclick " + cell_point(3) +
                                "\nwait 2\nkey Esc\n");
    expect_edited(r, bases, crafts);
    r = edit("click " + CONFIRM);
    expect_edited(r, bases, crafts);
}

TEST_F(BaseEditor, SingleFacilitiesGoOnEmptyCellsAndOverAQuarterOfTheLargeOne) {
    // The laboratory (button 2) on the empty cell 3 and on cell 20, a
    // quarter of the large facility: its whole block goes.
    RunResult r = edit("click " + palette_point(2) + "\nclick " + cell_point(3) + "\nclick " + cell_point(20) +
                       "\nwait 2\nclick " + CONFIRM);
    Bytes b = bases;
    cell_byte(b, 0, GRID + 3) = 2;
    cell_byte(b, 0, DAYS + 3) = 0;
    for (int c : {14, 15, 21}) {
        cell_byte(b, 0, GRID + c) = EMPTY;
        cell_byte(b, 0, DAYS + c) = EMPTY;
    }
    cell_byte(b, 0, GRID + 20) = 2;
    cell_byte(b, 0, DAYS + 20) = 0;
    expect_edited(r, b, crafts);
}

TEST_F(BaseEditor, LargeFacilityFitsOnlyWhereItsBlockDoes) {
    // Cell 28 (row 4, column 4) takes it; cell 5 (column 5) and cell 32
    // (row 5) do not; on cell 0 it covers the lift, the quarters and the
    // laboratory with its 12 days.
    RunResult r = edit("click " + palette_point(16) + "\nclick " + cell_point(28) + "\nclick " + cell_point(5) +
                       "\nclick " + cell_point(32) + "\nclick " + cell_point(35) + "\nclick " + cell_point(0) +
                       "\nwait 2\nclick " + CONFIRM);
    Bytes b = bases;
    const int block[4] = {0, 1, 6, 7};
    for (int q = 0; q < 4; q++) {
        int c28 = 28 + block[q], c0 = block[q];
        cell_byte(b, 0, GRID + c28) = (uint8_t)(HANGAR + q);
        cell_byte(b, 0, DAYS + c28) = 0;
        cell_byte(b, 0, GRID + c0) = (uint8_t)(HANGAR + q);
        cell_byte(b, 0, DAYS + c0) = 0;
    }
    expect_edited(r, b, crafts);
}

TEST_F(BaseEditor, RemovalEmptiesACellAndTheWholeBlockOfTheLargeFacility) {
    RunResult r = edit("click " + palette_point(17) + "\nclick " + cell_point(7) + "\nclick " + cell_point(15) +
                       "\nclick " + cell_point(33) + "\nmove " + AWAY + "\nwait 2\nshot removed\nclick " + CONFIRM);
    Bytes b = bases;
    for (int c : {7, 14, 15, 20, 21, 33}) {
        cell_byte(b, 0, GRID + c) = EMPTY;
        cell_byte(b, 0, DAYS + c) = EMPTY;
    }
    expect_edited(r, b, crafts);
    // The laboratory's label 12 has gone with it: the cell shows bare ground.
    BaseTable table;
    Shot s = shot("removed");
    ASSERT_TRUE(s.ok);
    for (int c : {7, 14, 15, 20, 21}) EXPECT_EQ(table.frame_shown(s, c, 20), 0) << "cell " << c;
}

// Plus and minus wrap around. A held button steps at once, again when it
// has been held 18 passes, then every 3 passes; a press of n + 1 frames (press, wait n, release) gives
// 1 step below n = 16 and 2 + (n - 16) / 3 from there.
TEST_F(BaseEditor, CountersSteppedHeldAndTyped) {
    auto held = [&](const std::string& button, int n) {
        return "move " + button + "\nwait 1\npress\nwait " + std::to_string(n) + "\nrelease\nwait 2\n";
    };
    const std::string bs = "key Backspace\nkey Backspace\nkey Backspace\n";
    struct Case {
        std::string steps;
        int right, left;
    };
    const Case cases[] = {
        {"click " + RIGHT_PLUS + "\nwait 2\nclick " + RIGHT_PLUS + "\nwait 2\nclick " + RIGHT_MINUS, 11, 255},
        {"click " + LEFT_PLUS, 10, 0},  // 255 + 1
        {"click " + LEFT_PLUS + "\nwait 2\nclick " + LEFT_MINUS + "\nwait 2\nclick " + LEFT_MINUS, 10, 254},
        {held(RIGHT_PLUS, 15), 11, 255},
        {held(RIGHT_PLUS, 16), 12, 255},
        {held(RIGHT_PLUS, 18), 12, 255},
        {held(RIGHT_PLUS, 19), 13, 255},
        {held(RIGHT_PLUS, 31), 17, 255},
        {held(RIGHT_MINUS, 61), 10 - 17, 255},  // through 0 to 249
        {held(LEFT_MINUS, 22), 10, 251},
        // Ctrl held after the mouse button is let go keeps it going: 33
        // frames from the press to Ctrl's release, as a press of 33.
        {"move " + RIGHT_PLUS + "\nwait 1\npress\nctrl down\nrelease\nwait 30\nctrl up\nwait 2\n", 17, 255},
        // Typed into the boxes: digits appended, one that would pass 255
        // refused.
        {"click " + RIGHT_BOX + "\nwait 3\ntype 42\nkey Enter", 104, 255},  // 1042 is refused
        {"click " + RIGHT_BOX + "\nwait 3\n" + bs + "type 42\nkey Enter", 42, 255},
        {"click " + LEFT_BOX + "\nwait 3\n" + bs + "type 300\nkey Tab", 10, 30},    // the last 0 is refused
        {"click " + LEFT_BOX + "\nwait 3\n" + bs + "type 7\nclick " + AWAY, 10, 7},  // a click outside keeps it
        {"click " + RIGHT_BOX + "\nwait 3\n" + bs + "type 5\nkey Esc", 10, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        write_bytes(game(1) / "BASE.DAT", bases);
        RunResult r = edit(c.steps + "\nwait 2\nclick " + CONFIRM);
        Bytes b = bases;
        cell_byte(b, 0, RIGHT) = (uint8_t)c.right;
        cell_byte(b, 0, LEFT) = (uint8_t)c.left;
        expect_edited(r, b, crafts);
    }
}

// Frame by frame: the value in the box changes on the press, 18 frames
// later, then every 3 frames.
TEST_F(BaseEditor, HeldPlusStepsAtOnceThenAfter18ThenEvery3Frames) {
    std::string steps = "move " + RIGHT_PLUS + "\nwait 1\nshot before\npress\n";
    for (int f = 0; f < 40; f++) steps += "shot f" + std::to_string(f) + "\nwait 1\n";
    RunResult r = edit(steps + "release\nwait 2\nclick " + CONFIRM);
    Bytes b = bases;
    cell_byte(b, 0, RIGHT) = 10 + 10;  // frames 0, 18, 21, ..., 39 and 42, as the release comes
    expect_edited(r, b, crafts);
    std::vector<int> changes;
    std::vector<int> last = shot("before").crop(316, 356, 354, 374);
    for (int f = 0; f < 40; f++) {
        std::vector<int> box = shot("f" + std::to_string(f)).crop(316, 356, 354, 374);
        if (box != last) changes.push_back(f);
        last = box;
    }
    EXPECT_EQ(changes, (std::vector<int>{0, 18, 21, 24, 27, 30, 33, 36, 39}));
}

TEST_F(BaseEditor, NameTypedKeptToFourteenCharactersAndEscBringsItBack) {
    auto named = [&](int base, const std::string& name) {
        Bytes b = bases;
        for (int i = 0; i < 15; i++) cell_byte(b, base, i) = 0;
        memcpy(b.data() + (size_t)base * RECORD, name.c_str(), name.size());
        return b;
    };
    RunResult r = edit("click " + NAME + "\nwait 3\nkey Space\ntype IIabcdef\nkey Enter\nwait 2\nclick " + CONFIRM);
    expect_edited(r, named(0, "Nordhaven IIab"), crafts);
    write_bytes(game(1) / "BASE.DAT", bases);
    r = edit("click " + NAME + "\nwait 3\ntype xyz\nkey Esc\nwait 2\nmove " + AWAY + "\nwait 2\nshot esc\nclick " + CONFIRM);
    expect_edited(r, bases, crafts);
    // The box shows the stored name again: ink only as wide as "Nordhaven".
    Shot s = shot("esc");
    int right = 0;
    for (int x = 124; x <= 312; x++)
        if (s.count(BLACK, x, 135, x, 151) > 0) right = x;
    EXPECT_LE(right, 122 + 7 + font_text_width("Nordhaven"));
    EXPECT_GE(right, 122 + 7 + font_text_width("Nordhave"));
    // Typed on another base, and Backspace down to an empty name.
    write_bytes(game(1) / "BASE.DAT", bases);
    std::string erase;
    for (int i = 0; i < 12; i++) erase += "key Backspace\n";
    r = edit("click " + tab_point(2) + "\nwait 2\nclick " + NAME + "\nwait 3\n" + erase + "type Oslo\nclick " + AWAY +
             "\nwait 2\nclick " + CONFIRM);
    expect_edited(r, named(2, "Oslo"), crafts);
}

// The status line over the grid: a facility's palette hint, the hangar's
// for each of its quarters, nothing over an empty cell; a value that is no
// facility (20, the empty picture's kind, is never stored; 200) keeps the
// hint shown before.
TEST_F(BaseEditor, CellHintsFollowTheFacilityUnderThePointer) {
    Bytes b = bases;
    cell_byte(b, 0, GRID + 3) = 20;
    cell_byte(b, 0, GRID + 4) = 200;
    cell_byte(b, 0, GRID + 11) = 6;
    add_game(1, "First game", b, crafts);
    const std::pair<int, int> path[] = {{0, 208}, {3, 208}, {25, 215}, {4, 215}, {14, 224}, {21, 224},
                                        {5, -1},  {3, -1},  {11, 216}, {10, 213}, {2, 211}};
    std::string steps;
    for (size_t i = 0; i < std::size(path); i++)
        steps += "move " + cell_point(path[i].first) + "\nwait 2\nshot h" + std::to_string(i) + "\n";
    RunResult r = edit(steps + "click " + CANCEL);
    expect_edited(r, b, crafts);
    for (size_t i = 0; i < std::size(path); i++) {
        SCOPED_TRACE("cell " + std::to_string(path[i].first));
        expect_hint(shot("h" + std::to_string(i)), EN, path[i].second);
    }
}

TEST_F(BaseEditor, TabsSwitchBasesAndMissingBasesDoNothing) {
    // Tab 2 (base 1): a workshop on its cell 1 and a step of its left
    // counter. Tab 5 (record 4 unused) and tab 6 (record 5 named after the
    // first unused one) do nothing: the workshop on cell 2 lands on base 1.
    RunResult r = edit("click " + tab_point(1) + "\nwait 2\nmove " + AWAY + "\nwait 2\nshot switched\nclick " +
                       palette_point(3) + "\nclick " + cell_point(1) + "\nclick " + LEFT_PLUS + "\nmove " +
                       tab_point(4) + "\nwait 2\nshot missing\nclick " + tab_point(4) + "\nclick " + tab_point(5) +
                       "\nwait 2\nclick " + cell_point(2) + "\nwait 2\nclick " + CONFIRM);
    Bytes b = bases;
    for (int c : {1, 2}) {
        cell_byte(b, 1, GRID + c) = 3;
        cell_byte(b, 1, DAYS + c) = 0;
    }
    cell_byte(b, 1, LEFT) = 5;
    expect_edited(r, b, crafts);

    Shot s = shot("switched");
    ASSERT_TRUE(s.ok);
    // The pressed look moved to tab 2; tabs 4 to 8 are greyed, 1 to 3 not.
    EXPECT_EQ(s.at(391, 134), 8);   // dark edge of the pressed face of tab 2
    EXPECT_EQ(s.at(371, 134), 15);  // tab 1 raised again
    for (int k = 0; k < 8; k++) {
        int grey = 0;
        for (int y = 135; y <= 151; y++)
            for (int x = 372 + 20 * k; x <= 388 + 20 * k; x++) grey += (x + y) % 2 == 1 && s.at(x, y) == FACE;
        if (k >= 3) {
            EXPECT_EQ(grey, (17 * 17 + 1) / 2) << "tab " << k + 1;
        } else {
            EXPECT_LT(grey, 17 * 17 / 2) << "tab " << k + 1;
        }
    }
    // The counters after a switch: "%3d" texts from the left of their boxes.
    int left_ink = 999;
    for (int x = 316; x <= 354; x++)
        if (s.count(BLACK, x, 356, x, 374) > 0) left_ink = std::min(left_ink, x);
    EXPECT_GE(left_ink, 315 + 7 + 2 * font_text_width(" ") - 1);  // "  0" begins with two spaces
    expect_hint(shot("missing"), EN, 207);
}

TEST_F(BaseEditor, FinishingAndOneDayLeftAndTheirMarks) {
    const std::string open = "click " + TOGGLE + "\nwait 2\n";
    const std::string reveal = "\nwait 100\n";
    auto finished = [&]() {
        Bytes b = bases;
        for (int c = 0; c < 36; c++)
            if (cell_byte(b, 0, GRID + c) != EMPTY) cell_byte(b, 0, DAYS + c) = 0;
        return b;
    };
    auto one_day = [&](Bytes b) {
        for (int c = 0; c < 36; c++)
            if (cell_byte(b, 0, GRID + c) != EMPTY && cell_byte(b, 0, DAYS + c) != 0) cell_byte(b, 0, DAYS + c) = 1;
        return b;
    };
    struct Case {
        std::string name;
        std::vector<int> entries;
        Bytes expected;
        bool mark0, mark1;
    };
    const Case cases[] = {
        {"finish", {0}, finished(), true, false},
        {"one-day", {1}, one_day(bases), false, true},
        {"one-day-then-finish", {1, 0}, finished(), true, false},
        {"finish-then-one-day", {0, 1}, finished(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(game(1) / "BASE.DAT", bases);
        std::string steps = open;
        for (int e : c.entries) steps += "click " + option_point(e) + reveal;
        // Out of the panel and back: the marks are drawn from their flags.
        steps += "move " + AWAY + "\nwait 2\nshot " + c.name + "\nclick " + TOGGLE + "\nwait 2\nclick " + TOGGLE +
                 "\nmove " + AWAY + "\nwait 2\nshot " + c.name + "-again\nclick " + CONFIRM;
        RunResult r = edit(steps);
        expect_edited(r, c.expected, crafts);
        for (const std::string& name : {c.name, c.name + "-again"}) {
            Shot s = shot(name);
            ASSERT_TRUE(s.ok);
            EXPECT_EQ(s.count(BLACK, 515, 173, 529, 189) > 0, c.mark0) << name;
            EXPECT_EQ(s.count(BLACK, 515, 198, 529, 213) > 0, c.mark1) << name;
        }
    }
}

TEST_F(BaseEditor, MarkIsRevealedOneColumnEverySixFrames) {
    std::string steps = "click " + TOGGLE + "\nwait 3\nclick " + option_point(2) + "\nmove " + AWAY + "\n";
    for (int f = 0; f < 100; f++) steps += "shot f" + std::to_string(f) + "\nwait 1\n";
    RunResult r = edit(steps + "click " + CONFIRM);
    Bytes c = crafts;
    for (int k = 0; k < CRAFTS; k++)
        if (c[(size_t)k * CRAFT_RECORD] <= 4 && c[(size_t)k * CRAFT_RECORD + 10] != 0) c[(size_t)k * CRAFT_RECORD + 10] = 1;
    expect_edited(r, bases, c);
    EXPECT_EQ(c[10], 1);                      // kind 0, 7 points of damage
    EXPECT_EQ(c[CRAFT_RECORD + 10], 0);       // kind 3 undamaged
    EXPECT_EQ(c[3 * CRAFT_RECORD + 10], 7);   // kind 5: not the player's
    // The first column of the mark area not covered by the face colour.
    std::vector<int> edge;
    for (int f = 0; f < 100; f++) {
        Shot s = shot("f" + std::to_string(f));
        int e = 530;
        while (e > 515 && s.count(FACE, e - 1, 223, 529, 239) == (530 - e + 1) * 17) e--;
        edge.push_back(e);
    }
    int first = (int)(std::find(edge.begin(), edge.end(), 516) - edge.begin());
    ASSERT_LT(first, 20);
    EXPECT_EQ(edge[first - 1], 515);
    for (int j = 1; j < 11; j++) {
        EXPECT_EQ(edge[first + 6 * j - 1], 515 + j) << j;
        EXPECT_EQ(edge[first + 6 * j], 516 + j) << j;
    }
}

TEST_F(BaseEditor, LayoutCopiedOnOneGamePastedOntoBaseTwoOfAnother) {
    Bytes other = noise_bytes(BASES * RECORD, 99);
    put_base(other, 0, {"Kiruna", {{0, 0}}, {}, 3, 4});
    put_base(other, 1, {"Tromso", {{0, 0}}, {}, 5, 6});
    put_base(other, 2, {"Bodo", {{0, 0}, {1, 1}}, {{1, 9}}, 7, 8});
    other[3 * RECORD] = 0;
    Bytes other_crafts = noise_bytes(CRAFTS * CRAFT_RECORD + 20, 98);
    add_game(2, "Second game", other, other_crafts);
    // Copy on game 1 and confirm on base 0 (its mark stays), open again
    // (the mark is there), choose game 2 (the marks go), paste on base 3.
    RunResult r = edit("click " + TOGGLE + "\nwait 2\nclick " + option_point(3) + "\nwait 100\nclick " + CONFIRM +
                       "\nwait 2\nclick 319 300\nwait 2\nclick " + TOGGLE + "\nmove " + AWAY +
                       "\nwait 2\nshot kept\nclick " + CANCEL + "\nwait 2\nclick 150 13\nwait 2\nkey 2\nwait 2\n"
                       "click 319 300\nwait 2\nclick " + TOGGLE + "\nmove " + AWAY + "\nwait 2\nshot other\n"
                       "move " + option_point(4) + "\nwait 2\nshot hover\nclick " + tab_point(2) + "\nwait 2\nclick " +
                       option_point(4) + "\nwait 2\nclick " + CONFIRM);
    EXPECT_EQ(r.code, 1);
    expect_game(1, bases, crafts);
    Bytes expected = other;
    std::copy(bases.begin() + 22, bases.begin() + 96, expected.begin() + 2 * RECORD + 22);
    expect_game(2, expected, other_crafts);
    EXPECT_GT(shot("kept").count(BLACK, 515, 248, 529, 263), 0);
    EXPECT_EQ(shot("other").count(BLACK, 515, 248, 529, 263), 0);
    Shot hover = shot("hover");
    expect_hint(hover, EN, 436);
    EXPECT_EQ(hover.at(318, 270), 15);  // the paste entry raised
}

TEST_F(BaseEditor, PasteWithAnEmptyClipboardDoesNothing) {
    RunResult r = edit("click " + TOGGLE + "\nwait 2\nmove " + option_point(3) + "\nwait 2\nmove " + option_point(4) +
                       "\nwait 2\nshot hover\nclick " + option_point(4) + "\nwait 2\nclick " + CONFIRM);
    expect_edited(r, bases, crafts);
    Shot s = shot("hover");
    expect_hint(s, EN, 438);
    EXPECT_EQ(s.at(318, 245), 15);  // the copy entry keeps its raised frame
    EXPECT_EQ(s.at(318, 270), FACE);
}

TEST_F(BaseEditor, SettingsFromThePanelRedrawTheEditorInTheNewLanguage) {
    // The laboratory chosen on the palette before; after the settings the
    // options panel is still shown, so a click where the access lift's
    // button was selects nothing, and the grid still takes the laboratory.
    RunResult r = edit("click " + palette_point(2) + "\nclick " + TOGGLE + "\nwait 2\nclick " + option_point(5) +
                       "\nwait 2\nshot settings\nclick 300 295\nwait 2\nmove " + AWAY + "\nwait 2\nshot back\nclick " +
                       palette_point(0) + "\nclick " + cell_point(3) + "\nwait 2\nclick " + CONFIRM);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, closing("DEUTSCHE.MSG"));
    EXPECT_EQ(read_text(dir / "KORVADEN.CFG"), config_text("DEUTSCHE.MSG"));
    Bytes b = bases;
    cell_byte(b, 0, GRID + 3) = 2;
    cell_byte(b, 0, DAYS + 3) = 0;
    expect_game(1, b, crafts);
    EXPECT_EQ(shot("settings").at(150, 170), BLACK);  // the Spanish button
    Shot back = shot("back");
    EXPECT_EQ(back.at(318, 160), FACE);               // no palette button there
    EXPECT_EQ(back.at(318, 329), BLACK);              // the toggle
    EXPECT_EQ(back.at(119, 158), BLACK);              // the grid frame
}

// The toggle redraws the right-hand panel only: outside it, the grid (which
// animates) and the status line (the toggle's hint changes with the panel)
// every pixel stays as it was, both ways; so the counters keep the "%3d"
// look a switch of tabs gave them.
TEST_F(BaseEditor, ToggleRedrawsOnlyThePanel) {
    RunResult r = edit("click " + tab_point(1) + "\nwait 2\nmove " + TOGGLE + "\nwait 2\nshot palette\nclick " + TOGGLE + "\nwait 2\nshot options\nclick " +
                       TOGGLE + "\nwait 2\nshot back\nclick " + CANCEL);
    expect_edited(r, bases, crafts);
    Shot palette = shot("palette"), options = shot("options"), back = shot("back");
    ASSERT_TRUE(palette.ok && options.ok && back.ok);
    int differ[2] = {0, 0}, panel = 0;
    for (int y = 0; y < 456; y++)
        for (int x = 0; x < 640; x++) {
            bool in_panel = x >= 318 && x <= 530 && y >= 158 && y <= 348;
            if (in_panel) {
                panel += palette.at(x, y) != options.at(x, y);
                continue;
            }
            if (x >= 120 && x <= 311 && y >= 159 && y <= 350) continue;
            differ[0] += palette.at(x, y) != options.at(x, y);
            differ[1] += options.at(x, y) != back.at(x, y);
        }
    EXPECT_EQ(differ[0], 0);
    EXPECT_EQ(differ[1], 0);
    EXPECT_GT(panel, 1000);
    EXPECT_EQ(palette.crop(318, 158, 530, 348), back.crop(318, 158, 530, 348));
    expect_hint(options, EN, 429);
    expect_hint(back, EN, 428);
}

// While a counter's field is open (it centres its text) the frame hook
// redraws the animated cells with their days labels, and the clock ticks:
// both are drawn as they are laid out, the labels as before the field, the
// time centred in its box. The field gives its alignment back: the typed
// value is still centred.
TEST_F(BaseEditor, LabelsAndClockDrawnAsLaidOutWhileAFieldIsOpen) {
    RunResult r = edit("move " + AWAY + "\nwait 2\nshot before\nclick " + RIGHT_BOX + "\nmove " + AWAY +
                       "\nwait 90\nshot field\ntype 7\nwait 2\nshot typed\nkey Esc\nwait 2\nclick " + CANCEL);
    expect_edited(r, bases, crafts);
    Shot before = shot("before"), field = shot("field");
    ASSERT_TRUE(before.ok && field.ok);
    expect_golden(field, "base-field");
    expect_golden(field, "clock-field", 529, 0, 639, 27);
    // The labels of cells 7 and 2 and of the large facility's block.
    struct Label {
        int days, cx, top;
    };
    for (const Label& l : {Label{12, 120 + 32 + 16, 159 + 32 + 11}, Label{5, 120 + 64 + 16, 159 + 11},
                           Label{9, 120 + 96, 159 + 96 - 5}}) {
        int half = font_text_width(std::to_string(l.days)) / 2;
        EXPECT_EQ(field.crop(l.cx - half, l.top, l.cx + 1 + half, l.top + 10),
                  before.crop(l.cx - half, l.top, l.cx + 1 + half, l.top + 10))
            << l.days;
    }
    // The time's ink is centred on the box's middle, x 584.
    int left = -1, right = -1;
    for (int x = 531; x <= 637; x++)
        if (field.count(BLACK, x, 3, x, 24) > 0) {
            if (left < 0) left = x;
            right = x;
        }
    EXPECT_NEAR((left + right) / 2.0, 584, 2) << left << " to " << right;
    // The typed 7 is centred in the counter's box (315, 355)-(355, 375).
    Shot typed = shot("typed");
    int ink_left = -1, ink_right = -1;
    for (int x = 317; x <= 353; x++)
        if (typed.count(BLACK, x, 357, x, 373) > 0) {
            if (ink_left < 0) ink_left = x;
            ink_right = x;
        }
    EXPECT_NEAR((ink_left + ink_right) / 2.0, 335, 4) << ink_left << " to " << ink_right;
}

TEST_F(BaseEditor, GridWithDaysAndOptionsPanelWithMarks) {
    RunResult r = edit("move " + AWAY + "\nwait 2\nshot grid\nclick " + TOGGLE + "\nwait 2\nclick " + option_point(1) +
                       "\nwait 100\nclick " + option_point(2) + "\nwait 100\nclick " + option_point(3) +
                       "\nwait 100\nmove " + AWAY + "\nwait 2\nshot options\nclick " + CANCEL);
    expect_edited(r, bases, crafts);
    Shot grid = shot("grid");
    expect_golden(grid, "base-grid");
    expect_golden(shot("options"), "base-options");
    // Days labels: 12 on the laboratory (cell 7), 5 on the workshop (cell
    // 2), 9 on the centre of the large facility's block (cells 14 to 21).
    struct Label {
        int days, cx, top;
    };
    for (const Label& l : {Label{12, 120 + 32 + 16, 159 + 32 + 11}, Label{5, 120 + 64 + 16, 159 + 11},
                           Label{9, 120 + 96, 159 + 96 - 5}}) {
        int half = font_text_width(std::to_string(l.days)) / 2;
        EXPECT_EQ(grid.count(WHITE, l.cx - half, l.top, l.cx + 1 + half, l.top + 10) +
                      grid.count(BLACK, l.cx - half, l.top, l.cx + 1 + half, l.top + 10),
                  (2 * half + 2) * 11)
            << l.days;
        EXPECT_GT(grid.count(BLACK, l.cx - half, l.top, l.cx + 1 + half, l.top + 10), 0) << l.days;
    }
    // Every cell without a label shows a picture of its kind at its place.
    BaseTable table;
    for (int c = 0; c < 36; c++) {
        int kind = bases[GRID + c] == EMPTY ? 20 : bases[GRID + c];
        bool labelled = c == 2 || c == 7 || c == 14 || c == 15 || c == 20 || c == 21;
        if (!labelled) {
            EXPECT_GE(table.frame_shown(grid, c, kind), 0) << "cell " << c;
        }
    }
}

// The marks of finishing and of one day left belong to base 0: another
// tab wipes them at once, and a confirm on another base forgets them; the
// other marks stay.
TEST_F(BaseEditor, DayMarksGoWithAnotherBase) {
    RunResult r = edit("click " + TOGGLE + "\nwait 2\nclick " + option_point(0) + "\nwait 100\nclick " +
                       option_point(3) + "\nwait 100\nclick " + tab_point(2) + "\nmove " + AWAY +
                       "\nwait 2\nshot switched\nclick " + CONFIRM + "\nwait 2\nclick 319 300\nwait 2\nclick " +
                       TOGGLE + "\nmove " + AWAY + "\nwait 2\nshot reopened\nclick " + CANCEL);
    Bytes b = bases;
    for (int c = 0; c < 36; c++)
        if (b[GRID + c] != EMPTY) b[DAYS + c] = 0;
    expect_edited(r, b, crafts);
    for (const char* name : {"switched", "reopened"}) {
        Shot s = shot(name);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.count(FACE, 515, 173, 529, 189), 15 * 17) << name;
        EXPECT_GT(s.count(BLACK, 515, 248, 529, 263), 0) << name;  // the copy's mark stays
    }
}

// With no base at all (record 0 unnamed) every tab is greyed; tab 1 still
// shows its hint and its grid can be edited.
TEST_F(BaseEditor, NoBaseAtAllLeavesTabOneUsable) {
    Bytes b = bases;
    b[0] = 0;
    add_game(1, "First game", b, crafts);
    RunResult r = edit("move " + AWAY + "\nwait 2\nshot grey\nmove " + tab_point(0) + "\nwait 2\nshot tab\nclick " +
                       tab_point(0) + "\nwait 2\nshot again\nclick " +
                       palette_point(4) + "\nclick " + cell_point(3) + "\nwait 2\nclick " + CONFIRM);
    Bytes expected = b;
    expected[GRID + 3] = 4;
    expected[DAYS + 3] = 0;
    expect_edited(r, expected, crafts);
    expect_hint(shot("tab"), EN, 206);
    EXPECT_EQ(shot("again").at(371, 134), 8);  // the tab clicked again stays pressed
    Shot s = shot("grey");
    int grey = 0;
    for (int y = 135; y <= 151; y++)
        for (int x = 371; x <= 388; x++) grey += (x + y) % 2 == 1 && s.at(x, y) == FACE;
    EXPECT_EQ(grey, 18 * 17 / 2);
}

TEST_F(BaseEditor, GridAnimatesWhileTheNameIsTyped) {
    // The small radar (cell 9) turns while the name field or a counter's
    // field is open, and while a counter's button is held.
    BaseTable table;
    struct Case {
        std::string open, each, close;
    };
    const Case cases[] = {
        {"click " + NAME + "\nwait 3\n", "type x\n", "key Esc\n"},
        {"click " + LEFT_BOX + "\nwait 3\n", "type 1\n", "key Esc\n"},
        {"move " + RIGHT_PLUS + "\nwait 1\nctrl down\n", "", "ctrl up\nwait 2\nclick " + RIGHT_MINUS + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        std::string steps = c.open;
        for (int i = 0; i < 8; i++) steps += "shot t" + std::to_string(i) + "\n" + c.each + "wait 10\n";
        RunResult r = edit(steps + c.close + "wait 2\nclick " + CANCEL);
        expect_edited(r, bases, crafts);
        std::set<int> frames;
        for (int i = 0; i < 8; i++) {
            int f = table.frame_shown(shot("t" + std::to_string(i)), 9, 4);
            EXPECT_GE(f, 0) << i;
            frames.insert(f);
        }
        EXPECT_EQ(frames.size(), table.frames[4].size());
    }
}

TEST_F(BaseEditor, FilesThatCannotBeReadKeepTheWindowClosed) {
    struct Case {
        std::string name;
        std::string missing;  // removed
        size_t long_bases;    // BASE.DAT grown to this length, 0 not
        int message_number;
        std::string path;
    };
    const Case cases[] = {
        {"no-craft", "CRAFT.DAT", 0, 80, "GAME_1\\CRAFT.DAT"},
        {"no-bases", "BASE.DAT", 0, 80, "GAME_1\\BASE.DAT"},
        {"too-long", "", 4097, 80, "GAME_1\\BASE.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        add_game(1, "First game", bases, crafts);
        Bytes b = bases;
        if (!c.missing.empty()) fs::remove(game(1) / c.missing);
        if (c.long_bases) {
            b.resize(c.long_bases, 1);
            write_bytes(game(1) / "BASE.DAT", b);
        }
        std::string ok = "click 320 270\nwait 2\n";
        RunResult r = run({"/LOAD", "1"}, "wait 2\nmove " + AWAY + "\nwait 2\nshot menu\nclick 319 300\nwait 2\nmove " +
                                              AWAY + "\nwait 2\nshot box\n" + (c.long_bases ? ok + "shot box2\n" : "") +
                                              ok + "move " + AWAY + "\nwait 2\nshot after\nkey Esc\n");
        EXPECT_EQ(r.code, 1);
        Shot box = shot(c.long_bases ? "box2" : "box");
        ASSERT_TRUE(box.ok);
        EXPECT_EQ(box.at(200, 190), BLACK);
        std::string text = formatted(EN, c.message_number, c.path.c_str());
        int w = font_text_width(text);
        int left = -1;
        for (int x = 202; x <= 437 && left < 0; x++)
            if (box.count(BLACK, x, 225, x, 240) > 0) left = x;
        EXPECT_GE(left, 320 - w / 2);
        EXPECT_LE(left, 320 - w / 2 + 2);
        EXPECT_EQ(shot("after").crop(100, 100, 539, 379), shot("menu").crop(100, 100, 539, 379));
        if (c.missing != "BASE.DAT") {
            EXPECT_EQ(read_bytes(game(1) / "BASE.DAT"), b);
        }
        if (c.missing != "CRAFT.DAT") {
            EXPECT_EQ(read_bytes(game(1) / "CRAFT.DAT"), crafts);
        }
    }
}

// Confirm writes the two files as a pair: with either one read-only,
// neither changes; the failure is shown and the window stays open with the
// edit, so cancel still leaves.
TEST_F(BaseEditor, FailedSaveIsShownAndLeavesBothFilesAsTheyWere) {
    for (const std::string locked : {"CRAFT.DAT", "BASE.DAT"}) {
        SCOPED_TRACE(locked);
        add_game(1, "First game", bases, crafts);
        fs::permissions(game(1) / locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        RunResult r = edit("click " + palette_point(2) + "\nclick " + cell_point(3) + "\nclick " + TOGGLE +
                           "\nwait 2\nclick " + option_point(2) + "\nwait 100\nclick " + CONFIRM +
                           "\nwait 2\nmove " + AWAY + "\nwait 2\nshot box\nclick 320 270\nwait 2\nmove " + AWAY +
                           "\nwait 2\nshot open\nclick " + CANCEL);
        fs::permissions(game(1) / locked, fs::perms::owner_all);
        expect_edited(r, bases, crafts);
        // Read-only, as the other editors say it.
        expect_message_box(shot("box"), formatted(EN, 441, ("GAME_1\\" + locked).c_str()));
        // Still open, with the laboratory on cell 3 and the craft mark.
        Shot open = shot("open");
        BaseTable table;
        EXPECT_GE(table.frame_shown(open, 3, 2), 0);
        EXPECT_GT(open.count(BLACK, 515, 223, 529, 239), 0);
    }
}

// Random clicks, drags and keys over the window: the program neither
// crashes nor hangs, and whatever it writes is a whole pair of files that
// differs from the old ones only in the fields the editor changes.
TEST_F(BaseEditor, RandomInputWritesNothingStray) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        add_game(1, "First game", bases, crafts);
        uint32_t state = seed;
        auto next = [&](uint32_t n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        const char* keys[] = {"Enter", "Tab", "Backspace", "Space", "Left", "Up", "a", "7", "0", "Insert"};
        std::string script = "wait 2\nclick 319 300\nwait 2\n";
        for (int i = 0; i < 300; i++) {
            int x = 120 + (int)next(420), y = 122 + (int)next(256);
            switch (next(6)) {
                case 0: case 1: script += "click " + at(x, y) + "\n"; break;
                case 2: script += "move " + at(x, y) + "\npress\nmove " + at(120 + (int)next(420), 122 + (int)next(256)) +
                                  "\nwait " + std::to_string(next(30)) + "\nrelease\n"; break;
                case 3: script += std::string("key ") + keys[next(10)] + "\n"; break;
                case 4: script += "wait " + std::to_string(next(40)) + "\n"; break;
                default: script += "move " + at(x, y) + "\n"; break;
            }
        }
        RunResult r = run({"/LOAD", "1"}, script + "wait 100\nkey Esc\nwait 2\nkey Esc\nwait 2\nkey Esc\n");
        EXPECT_TRUE(r.code == 0 || r.code == 1) << r.code << r.err;
        Bytes b = read_bytes(game(1) / "BASE.DAT"), c = read_bytes(game(1) / "CRAFT.DAT");
        ASSERT_EQ(b.size(), bases.size());
        ASSERT_EQ(c.size(), crafts.size());
        for (size_t i = 0; i < b.size(); i++) {
            size_t o = i % RECORD;
            bool editable = i < BASES * RECORD && (o < 15 || (o >= 22 && o < 96));
            if (!editable) {
                EXPECT_EQ(b[i], bases[i]) << "BASE.DAT byte " << i;
            } else if (b[i] != bases[i] && o >= GRID && o < DAYS) {
                EXPECT_TRUE(b[i] < 20 || b[i] == EMPTY) << "grid value " << (int)b[i] << " at byte " << i;
            }
        }
        // The craft option only ever sets the state byte of the player's
        // own craft to 1.
        for (size_t i = 0; i < c.size(); i++) {
            if (c[i] == crafts[i]) continue;
            EXPECT_TRUE(i % CRAFT_RECORD == 10 && c[i] == 1 && crafts[i - 10] <= 4) << "CRAFT.DAT byte " << i;
        }
        EXPECT_EQ(read_bytes(game(1) / "SOLDIER.DAT"), soldiers);
        EXPECT_EQ(read_bytes(game(1) / "LIGLOB.DAT"), liglob);
        for (const auto& e : fs::directory_iterator(game(1)))
            EXPECT_EQ(e.path().extension().string().find('$'), std::string::npos) << e.path();
    }
}

}  // namespace
