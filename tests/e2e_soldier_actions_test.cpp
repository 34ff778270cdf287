// The soldier actions menu as a player uses it, with the limits of
// KORVADEN.CFG and a fixed clock: every action's values, byte for byte in
// the saved SOLDIER.DAT, the clipboard carried to another game, and the
// ways of closing the menu.
#include "e2e_soldier_util.h"

namespace {

using namespace e2e;

enum { BLACK = 0, HIGHLIGHT = 1, FACE = 7, WHITE = 15 };
enum Entry { RANDOMISE, MAXIMISE_SOLDIER, MAXIMISE_ALL, COPY_TO_ALL, REMEMBER, PASTE };

const std::string open_menu = click(at::MENU_X, at::BOTTOM_Y);
const std::string save = click(at::SAVE_X, at::BOTTOM_Y);
const std::string next_soldier = click(at::NEXT_X, at::NAME_Y);

std::string choose(Entry e) {
    return open_menu + click(300, at::menu_entry_y(e));
}

// The action set: the fields every action handles, in their order.
const int action_set[11] = {42, 44, 43, 52, 45, 47, 48, 46, 50, 51, 62};

bool changing(int field) {
    return field == 43 || field == 44 || field == 48;
}

// The generator as start-up seeds it with the clock's seconds.
struct Generator {
    uint32_t state;
    int next() {
        state = state * 1103515245u + 12345u;
        return (int)((state >> 16) & 0x7FFF);
    }
};

class SoldierActions : public SoldierGame {
protected:
    void limits(int value, int changing_value, int range) {
        write_text(dir / "KORVADEN.CFG", "FICHERO_MENSAJES = \"ENGLISH.MSG\"\r\nMAX_SOLDIER_VALUE = " +
                                             std::to_string(value) + "\r\nMAX_SOLDIER_CHANGING_VALUE = " +
                                             std::to_string(changing_value) + "\r\nRANDOM_RANGE = " +
                                             std::to_string(range) + "\r\n");
    }

    // A shown value stored the way the accessors store it.
    static void store(Bytes& b, int soldier, int field, int value) {
        uint8_t v = (uint8_t)value;
        if (field >= 42 && field <= 48) {
            b[byte_of(soldier, field)] = v;
            b[byte_of(soldier, field + 11)] = 0;
        } else if (field == 52) {
            b[byte_of(soldier, 52)] = (uint8_t)(11 - v / 10);
        } else {
            b[byte_of(soldier, field)] = v;
        }
    }

    static int shown(const Bytes& b, int soldier, int field) {
        if (field >= 42 && field <= 48) return (uint8_t)(b[byte_of(soldier, field)] + b[byte_of(soldier, field + 11)]);
        if (field == 52) return (uint8_t)((uint8_t)(11 - b[byte_of(soldier, 52)]) * 10);
        return b[byte_of(soldier, field)];
    }

    static void maximise(Bytes& b, int soldier, int value, int changing_value) {
        for (int f : action_set) {
            int v = changing(f) ? changing_value : value;
            if (f == 52) v = std::min(v, 110);
            if (f == 62) v = 3;
            store(b, soldier, f, v);
        }
    }
};

// Randomise draws ten numbers in the order of the action set: values from
// centre - range / 2 up, kept within 0 to 255; the stepped attribute 110 or
// 100 (90 only for a draw of 0). A range of 0 acts as 1. The clock's
// seconds seed the generator, so the run is the same every time.
TEST_F(SoldierActions, RandomiseFollowsTheSeededGenerator) {
    struct Case { int value, changing_value, range, seconds; };
    const Case cases[] = {
        {200, 170, 20, 0}, {200, 170, 20, 37}, {250, 170, 20, 5}, {5, 3, 20, 9},
        {200, 170, 0, 12}, {200, 170, 128, 1}, {200, 170, 255, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("limits " + std::to_string(c.value) + ", " + std::to_string(c.changing_value) + ", range " +
                     std::to_string(c.range) + ", seconds " + std::to_string(c.seconds));
        limits(c.value, c.changing_value, c.range);
        write_bytes(soldier_path(), file);
        char clock[32];
        snprintf(clock, sizeof clock, "1998-06-15 12:00:%02d", c.seconds);
        // Soldier 0, then soldier 1: the second takes the next ten draws.
        edit(choose(RANDOMISE) + next_soldier + choose(RANDOMISE) + save, clock);
        Generator g{(uint32_t)c.seconds};
        int range = c.range ? c.range : 1;
        int divisor = 32768 / range;
        Bytes want = file;
        for (int soldier : {0, 1}) {
            for (int i = 0; i < 10; i++) {
                int f = action_set[i], r = g.next();
                int v;
                if (f == 52) {
                    v = r > 16384 ? 110 : r > 0 ? 100 : 90;
                } else {
                    v = r / divisor + (changing(f) ? c.changing_value : c.value) - range / 2;
                    v = std::max(0, std::min(255, v));
                }
                store(want, soldier, f, v);
            }
        }
        expect_file(want);
        Bytes first = read_bytes(soldier_path());
        write_bytes(soldier_path(), file);
        edit(choose(RANDOMISE) + next_soldier + choose(RANDOMISE) + save, clock);
        EXPECT_EQ(read_bytes(soldier_path()), first) << "the same clock, the same values";
    }
}

// The maximise actions: the limits (the stepped attribute at most 110, so
// 75 is kept as step count 4) and the armour 3, for one soldier or all.
TEST_F(SoldierActions, MaximiseOneOrAll) {
    struct Case { int value, changing_value; Entry entry; };
    const Case cases[] = {{200, 170, MAXIMISE_SOLDIER}, {75, 250, MAXIMISE_SOLDIER}, {200, 170, MAXIMISE_ALL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + ", " + std::to_string(c.changing_value) + " entry " +
                     std::to_string(c.entry));
        limits(c.value, c.changing_value, 20);
        write_bytes(soldier_path(), file);
        edit(next_soldier + choose(c.entry) + save);
        Bytes want = file;
        if (c.entry == MAXIMISE_ALL) {
            for (int s = 0; s < 20; s++) maximise(want, s, c.value, c.changing_value);
        } else {
            maximise(want, 1, c.value, c.changing_value);
        }
        expect_file(want);
        if (c.value == 75) {
            EXPECT_EQ(read_bytes(soldier_path())[byte_of(1, 52)], 4);
        }
    }
}

// Copy to all gives every other soldier the current one's shown values with
// the improvements cleared; the current soldier keeps its bytes.
TEST_F(SoldierActions, CopyToAllFromTheFirstAndTheLast) {
    for (bool last : {false, true}) {
        SCOPED_TRACE(last ? "from soldier 19" : "from soldier 0");
        write_bytes(soldier_path(), file);
        edit((last ? click(at::PREVIOUS_X, at::NAME_Y) : "") + choose(COPY_TO_ALL) + save);
        int from = last ? 19 : 0;
        Bytes want = file;
        for (int t = 0; t < 20; t++) {
            if (t == from) continue;
            for (int f : action_set) store(want, t, f, shown(file, from, f));
        }
        expect_file(want);
        if (!last) {
            // Soldier 0's attribute 42 is 30 + 12: the others get 42 and 0.
            Bytes got = read_bytes(soldier_path());
            EXPECT_EQ(got[byte_of(0, 42)], 30);
            EXPECT_EQ(got[byte_of(0, 53)], 12);
            EXPECT_EQ(got[byte_of(1, 42)], 42);
            EXPECT_EQ(got[byte_of(1, 53)], 0);
        }
    }
}

// Remember, then paste into another soldier, and into a soldier of another
// saved game: the clipboard lives for the whole run.
TEST_F(SoldierActions, RememberAndPasteAcrossGames) {
    Bytes other = sample_file();
    for (size_t i = 0; i < other.size(); i++) other[i] = (uint8_t)(other[i] ^ (i % 68 >= 16 && i % 68 < 41 ? 0 : 0x5A));
    add_game(2, other, "Second game");
    // In game 1: soldier 0 remembered, pasted into soldier 3 and saved;
    // then game 2 chosen from the main menu, its soldier 1 pasted and saved.
    std::string steps = choose(REMEMBER) + next_soldier + next_soldier + next_soldier + choose(PASTE) + save +
                        click(174, 183) + "key 2\nwait 2\n" + click(174, 300) + next_soldier + choose(PASTE) + save;
    edit(steps);
    Bytes want = file;
    for (int f : action_set) store(want, 3, f, shown(file, 0, f));
    expect_file(want);
    Bytes want2 = other;
    for (int f : action_set) store(want2, 1, f, shown(file, 0, f));
    expect_file(want2, 2);
}

// Before any remember the paste entry is grey and changes nothing; the
// highlighted entry has a blue band with white text.
TEST_F(SoldierActions, PasteIsGreyUntilSomethingIsRemembered) {
    edit(open_menu + "move 300 " + std::to_string(at::menu_entry_y(MAXIMISE_ALL)) + "\nwait 2\nshot menu\n" +
         "move 300 " + std::to_string(at::menu_entry_y(PASTE)) + "\nwait 2\nshot paste\n" +
         click(300, at::menu_entry_y(PASTE)) + choose(REMEMBER) + open_menu + "move 5 440\nwait 2\nshot after\n" +
         click(600, 420) + save);
    expect_file(file);
    Shot menu = shot("menu"), paste = shot("paste"), after = shot("after");
    ASSERT_TRUE(menu.ok && paste.ok && after.ok);
    EXPECT_EQ(menu.at(220, 263), BLACK);
    EXPECT_EQ(menu.at(406, 355), BLACK);
    // Entry 2 highlighted: its band (221, 295)-(405, 309) blue with white text.
    EXPECT_EQ(menu.count(HIGHLIGHT, 221, 295, 229, 309), 9 * 15);
    EXPECT_GT(menu.count(WHITE, 230, 295, 400, 309), 0);
    EXPECT_EQ(menu.count(BLACK, 221, 295, 297, 309), 0);  // the pointer stands at x 300
    EXPECT_EQ(menu.count(HIGHLIGHT, 221, 264, 405, 294), 0);
    // The paste text is grey, also highlighted, until remember was used.
    int w = font_text_width(e2e::message("ENGLISH.MSG", 404));
    EXPECT_GT(menu.count(FACE, 230, 340, 230 + w, 354), 0);
    EXPECT_EQ(menu.count(BLACK, 221, 340, 405, 354), 0);
    EXPECT_EQ(paste.count(BLACK, 221, 340, 297, 354), 0);
    EXPECT_GT(paste.count(FACE, 230, 340, 230 + w, 354), 0);
    EXPECT_EQ(paste.count(HIGHLIGHT, 221, 340, 229, 354), 9 * 15);
    EXPECT_GT(after.count(BLACK, 230, 340, 230 + w, 354), 0);
    EXPECT_EQ(after.count(FACE, 221, 340, 405, 354), 0);
}

// Esc and a press outside close the menu without an action; Enter acts on
// the entry under the pointer or, off the entries, closes the menu. The menu
// repaints the editor under it.
TEST_F(SoldierActions, ClosingWithoutActionAndEnter) {
    limits(200, 170, 20);
    const std::string close_all = open_menu + "move 300 " + std::to_string(at::menu_entry_y(MAXIMISE_ALL)) +
                                  "\nwait 2\nkey Esc\nwait 2\n" + open_menu + click(600, 420) + open_menu +
                                  "move 500 200\nwait 2\nkey Enter\nwait 2\n";
    edit(close_all + "move 5 440\nwait 2\nshot closed\n" + save);
    expect_file(file);
    Shot closed = shot("closed");
    ASSERT_TRUE(closed.ok);
    edit("move 5 440\nwait 2\nshot fresh\n");
    EXPECT_EQ(closed.crop(100, 100, 539, 379), shot("fresh").crop(100, 100, 539, 379));

    write_bytes(soldier_path(), file);
    edit(open_menu + "move 300 " + std::to_string(at::menu_entry_y(MAXIMISE_SOLDIER)) + "\nwait 2\nkey Enter\nwait 2\n" +
         save);
    Bytes want = file;
    maximise(want, 0, 200, 170);
    expect_file(want);
}

// A press outside the entries closes the menu and goes on to the editor, a
// click held down as a tap: on + it steps, on Save it saves, on Exit it
// leaves the editor (the main menu is shown, and a click where Save was
// saves nothing).
TEST_F(SoldierActions, APressOutsideTheEntriesGoesOnToTheEditor) {
    limits(200, 170, 20);
    const std::string plus = click(at::LEFT_PLUS, at::row_y(1));
    RunResult menu_only = run({"/LOAD", "1"}, "wait 2\nmove 5 440\nwait 2\nshot main\nkey Esc\n");
    ASSERT_EQ(menu_only.code, 1);
    const Shot main = shot("main");
    Bytes stepped = file;
    store(stepped, 0, 42, 43);  // 30 + 12 shown, one step up, the improvement folded in
    for (const char* how : {"click", "tap"}) {
        SCOPED_TRACE(how);
        auto press = [how](int x, int y) {
            return std::string(how) + " " + std::to_string(x) + " " + std::to_string(y) + "\nwait 2\n";
        };
        write_bytes(soldier_path(), file);
        edit(open_menu + press(at::LEFT_PLUS, at::row_y(1)) + save);
        expect_file(stepped);

        write_bytes(soldier_path(), file);
        edit(plus + open_menu + press(at::SAVE_X, at::BOTTOM_Y));
        expect_file(stepped);

        write_bytes(soldier_path(), file);
        edit(plus + open_menu + press(at::EXIT_X, at::BOTTOM_Y) + "move 5 440\nwait 2\nshot left\n" + save);
        expect_file(file);
        EXPECT_EQ(shot("left").crop(100, 100, 539, 379), main.crop(100, 100, 539, 379));
    }
}

// A click on an entry that lies over a value box acts once and leaves the
// box alone: the press is let go before the editor looks at it again.
TEST_F(SoldierActions, AnEntryOverAValueBoxDoesNotOpenIt) {
    limits(200, 170, 20);
    // Maximise soldier at (240, 290), over the box of attribute 45; keys
    // that an opened box would take come next.
    edit(open_menu + click(240, 290) + "key Backspace\nkey Backspace\nkey Backspace\ntype 7\nkey Tab\nwait 2\n" + save);
    Bytes want = file;
    maximise(want, 0, 200, 170);
    expect_file(want);
}

}  // namespace
