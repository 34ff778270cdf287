// The stores editor as a player uses it: the list of quantities with its
// buttons and fields, scrolling with the arrows and the thumb, the base
// tabs, the name, copy and paste (also onto another saved game), confirm
// and cancel. BASE.DAT is checked byte for byte after each run, and every
// other game file must stay as it was.
#include "e2e_stores_game.h"

namespace {

using namespace e2e;

const std::string EN = "ENGLISH.MSG";
const char* const OPEN = "click 464 300\nwait 3";
const char* const CONFIRM = "click 440 365";
const char* const CANCEL = "click 500 365";

// Row k of the list has its top at 158 + 24 k.
int row_y(int k) { return 158 + 24 * k + 12; }

std::string click_plus(int k) { return "click 440 " + std::to_string(row_y(k)) + "\nwait 1"; }
std::string click_minus(int k) { return "click 460 " + std::to_string(row_y(k)) + "\nwait 1"; }
std::string click_zero(int k) { return "click 480 " + std::to_string(row_y(k)) + "\nwait 1"; }

const char* const COPY = "click 140 365\nwait 1";
const char* const PASTE = "click 200 365\nwait 1";
const char* const HOLD_DOWN_ARROW = "move 520 338\npress\nwait 300\nrelease\nwait 2";
const char* const HOLD_UP_ARROW = "move 520 170\npress\nwait 300\nrelease\nwait 2";

std::string click_tab(int k) { return "click " + std::to_string(380 + 20 * k) + " 143\nwait 1"; }

// Presses the thumb (at list position 0) and lets it go dy pixels lower.
std::string drag_thumb(int dy) {
    return "move 520 200\npress\nwait 2\nmove 520 " + std::to_string(200 + dy) + "\nwait 3\nrelease\nwait 2";
}

std::string plus_on_every_row() {
    std::string out;
    for (int k = 0; k < 8; k++) out += click_plus(k) + "\n";
    return out;
}

// The list: the 83 listed items in order.
std::vector<int> listed_items() {
    std::vector<int> out;
    for (int i = 0; i < 96; i++) {
        if (item_is_listed(i)) out.push_back(i);
    }
    return out;
}

// The pixels of tab k's face with an odd x + y that are not colour 7: none
// on a greyed tab (x from 372 + 20 k, the part greyed on every tab).
int ungreyed_pixels(const Shot& s, int k) {
    int n = 0;
    for (int y = 135; y <= 151; y++)
        for (int x = 372 + 20 * k; x <= 388 + 20 * k; x++) n += (x + y) % 2 == 1 && s.at(x, y) != 7;
    return n;
}

class Stores : public HandMadeGame {
protected:
    void expect_bases(const Bytes& expected) { expect_files({{"GAME_1/BASE.DAT", expected}}); }

    // The base file after "+" on these items of base 0, as the step gives it.
    Bytes plus_on(const std::vector<int>& items, int base = 0) const {
        Bytes b = bases;
        for (int i : items) {
            int q = word_at(b, quantity_at(base, i)) + 1;
            put_word(b, quantity_at(base, i), q > 9999 ? 0 : q);
        }
        return b;
    }

    // How many steps "+" on row 0 makes while held for `frames` frames,
    // with Ctrl taking over from the mouse button after `mouse` of them.
    int steps_held(int frames, int mouse = -1) {
        std::string hold = mouse < 0 ? "press\nwait " + std::to_string(frames) + "\nrelease"
                                     : "press\nwait " + std::to_string(mouse) + "\nctrl down\nrelease\nwait " +
                                           std::to_string(frames - mouse - 2) + "\nctrl up";
        play(std::string(OPEN) + "\nmove 440 170\n" + hold + "\nwait 2\n" + CONFIRM);
        int steps = word_at(read_bytes(game_file(1, "BASE.DAT")), quantity_at(0, 0)) - 5;
        write_bytes(game_file(1, "BASE.DAT"), bases);
        return steps;
    }
};

TEST_F(Stores, CancelWritesNothingAndConfirmWritesTheSameBytes) {
    RunResult r = play(std::string(OPEN) + "\n" + click_plus(0) + "\n" + CANCEL);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, closing(EN));
    expect_files();
    r = play(std::string(OPEN) + "\n" + CONFIRM);
    EXPECT_EQ(r.code, 1);
    expect_bases(bases);
}

TEST_F(Stores, TheWindowIsLaidOutAtItsPlaces) {
    RunResult r = play(std::string(OPEN) + "\nmove 5 440\nwait 60\nshot window\n" + CANCEL);
    EXPECT_EQ(r.code, 1);
    Shot s = shot("window");
    ASSERT_TRUE(s.ok);
    struct Pixel {
        int x, y, colour;
    } pixels[] = {
        {100, 100, 0}, {539, 379, 0}, {300, 110, 1}, {300, 121, 15}, {300, 200, 7},  // titled panel
        {103, 103, 0}, {119, 119, 0},                                                // close box
        {122, 133, 0}, {314, 153, 0}, {300, 150, 15},                                // base-name box
        {370, 133, 0}, {390, 153, 0}, {530, 153, 0},                                 // tabs
        {371, 134, 8}, {391, 134, 15},  // the current tab pressed, the next raised
        {510, 160, 0}, {530, 180, 0}, {510, 328, 0}, {530, 348, 0},                  // arrows
        {515, 185, 15}, {525, 248, 8}, {520, 249, 7},                                // thumb at 0
        {110, 355, 0}, {170, 375, 0}, {230, 355, 0}, {410, 355, 0}, {470, 375, 0}, {530, 355, 0},
    };
    for (const Pixel& p : pixels) EXPECT_EQ(s.at(p.x, p.y), p.colour) << p.x << ", " << p.y;
    for (int k = 0; k < 8; k++) {
        SCOPED_TRACE(k);
        int e = 158 + 24 * k;
        // Quantity box and the three buttons.
        for (int x : {390, 430, 450, 470, 490}) EXPECT_EQ(s.at(x, e + 12), 0) << x;
        EXPECT_EQ(s.at(390, e + 2), 0);
        EXPECT_EQ(s.at(430, e + 22), 0);
        EXPECT_EQ(s.at(392, e + 4), 15);
        // The name's ink starts at x 161, below y e + 6; the picture fills
        // x 128 to 159 from y e + 2.
        int left = -1;
        for (int x = 160; x <= 389 && left < 0; x++) {
            if (s.count(0, x, e + 6, x, e + 21) > 0) left = x;
        }
        EXPECT_GE(left, 161);
        EXPECT_LE(left, 163);
        EXPECT_EQ(s.count(0, 161, e + 2, 389, e + 5), 0) << "nothing of the name above e + 6";
        EXPECT_GT(s.count(7, 128, e + 2, 159, e + 25), 0);
        EXPECT_LT(s.count(7, 128, e + 2, 159, e + 25), 32 * 24) << "a picture in the row";
    }
    EXPECT_EQ(s.count(0, 2, 459, 637, 477), 0) << "an empty status line";
}

TEST_F(Stores, PlusMinusZeroAndTypingChangeOneQuantity) {
    // Row k shows item k at first: 5, 9999, 0, 12000 (read above the
    // limit), -5 (read negative), then quantities of the hand-made base.
    struct Case {
        std::string actions;
        int item, stored;
    } cases[] = {
        {click_plus(0), 0, 6},
        {click_minus(0), 0, 4},
        {click_zero(0), 0, 0},
        {click_plus(1), 1, 0},       // 9999 + 1 wraps to 0
        {click_minus(2), 2, 9999},   // 0 - 1 wraps to 9999
        {click_plus(3), 3, 0},       // above 9999: 0 at the first +
        {click_minus(4), 4, 9999},   // negative: 9999 at the first -
        {click_plus(4) + "\n" + click_plus(4), 4, -3},  // and counts up from there
        {"click 410 " + std::to_string(row_y(6)) + "\nwait 2\nkey Backspace\nkey Backspace\nkey Backspace\n"
         "type 1234\nkey Enter\nwait 2", 6, 1234},
        // A digit that would go past 9999 is refused.
        {"click 410 " + std::to_string(row_y(6)) + "\nwait 2\nkey Backspace\nkey Backspace\nkey Backspace\n"
         "type 99999\nkey Enter\nwait 2", 6, 9999},
        // Esc in the field keeps the quantity.
        {"click 410 " + std::to_string(row_y(6)) + "\nwait 2\ntype 7\nkey Esc\nwait 2", 6, -1},
        // A press on 0 let go outside it changes nothing.
        {"move 480 " + std::to_string(row_y(5)) + "\npress\nmove 300 250\nwait 2\nrelease\nwait 2", 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actions);
        RunResult r = play(std::string(OPEN) + "\n" + c.actions + "\n" + CONFIRM);
        EXPECT_EQ(r.code, 1);
        Bytes expected = bases;
        if (c.stored != -1) put_word(expected, quantity_at(0, c.item), c.stored);
        expect_bases(expected);
        write_bytes(game_file(1, "BASE.DAT"), bases);
    }
}

TEST_F(Stores, AHeldButtonStepsAtOnceThenAfter23FramesThenEvery3) {
    // Frame by frame: the quantity in row 0's box changes on the press;
    // then one retrace and 23 passes of the repeat loop later, at frame 24;
    // then every 3 frames.
    std::string steps = std::string(OPEN) + "\nmove 440 170\nwait 1\nshot before\npress\n";
    for (int f = 0; f < 34; f++) steps += "shot f" + std::to_string(f) + "\nwait 1\n";
    play(steps + "release\nwait 2\n" + CANCEL);
    std::vector<int> changes;
    std::vector<int> last = shot("before").crop(391, 159, 429, 179);
    for (int f = 0; f < 34; f++) {
        std::vector<int> box = shot("f" + std::to_string(f)).crop(391, 159, 429, 179);
        if (box != last) changes.push_back(f);
        last = box;
    }
    EXPECT_EQ(changes, (std::vector<int>{0, 24, 27, 30, 33}));
    // The shortest hold (press, wait n, release) that gives the second step.
    int second = -1;
    for (int frames = 15; frames <= 30 && second < 0; frames++) {
        if (steps_held(frames) == 2) second = frames;
    }
    ASSERT_EQ(second, 22);
    EXPECT_EQ(steps_held(0), 1);
    EXPECT_EQ(steps_held(second - 1), 1);
    EXPECT_EQ(steps_held(second + 2), 2);
    EXPECT_EQ(steps_held(second + 3), 3);
    EXPECT_EQ(steps_held(second + 6), 4);
    EXPECT_EQ(steps_held(second + 30), 12);
    // Ctrl held after the mouse button is let go keeps the count going. (A
    // pass reads the mouse before its retrace and Ctrl after it, so letting
    // go of Ctrl ends the loop one pass sooner.)
    EXPECT_EQ(steps_held(second + 31, 5), 12);
}

TEST_F(Stores, ScrollingToTheEndAndBackWithTheArrows) {
    // Down to the end (the rows show items 88 to 95, and the down arrow does
    // nothing more), "+" on the last row, back up to the top, "+" on the
    // first row.
    RunResult r = play(std::string(OPEN) + "\n" + HOLD_DOWN_ARROW + "\n" + click_plus(7) + "\n" + click_plus(0) +
                       "\n" + HOLD_UP_ARROW + "\n" + click_plus(0) + "\n" + CONFIRM);
    EXPECT_EQ(r.code, 1);
    Bytes expected = plus_on({95, 88, 0});
    expect_bases(expected);
}

TEST_F(Stores, EachArrowClickSlidesTheListOneRowInThreeSteps) {
    // One click: the list moves 8 pixels in each of three frames, then
    // stands; the thumb moves by one pixel. Up is tried one row down the
    // list (after a click on the down arrow).
    struct Case {
        const char* name;
        const char* before;  // from the opening
        int arrow_y, direction;  // direction +1: the rows move up
        int thumb_before, thumb_after;
    } cases[] = {{"down", "", 338, 1, 185, 186}, {"up", "click 520 338\nwait 10\n", 170, -1, 186, 185}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shots;
        for (int f = 1; f < 6; f++) shots += "shot slide" + std::to_string(f) + "\nwait 1\n";
        RunResult r = play(std::string(OPEN) + "\n" + c.before + "move 520 " + std::to_string(c.arrow_y) +
                           "\nwait 40\nshot before\npress\nshot slide0\nrelease\n" + shots + "wait 2\n" + CANCEL);
        EXPECT_EQ(r.code, 1);
        expect_files();
        Shot before = shot("before");
        ASSERT_TRUE(before.ok);
        std::vector<int> moved;  // by how many steps each frame's list has moved
        for (int f = 0; f < 6; f++) {
            Shot s = shot("slide" + std::to_string(f));
            ASSERT_TRUE(s.ok);
            int found = -1;
            for (int n = 0; n <= 3 && found < 0; n++) {
                bool same = c.direction > 0
                                ? s.crop(161, 158, 490, 319 - 8 * n) == before.crop(161, 158 + 8 * n, 490, 319)
                                : s.crop(161, 166 + 8 * n, 490, 351) == before.crop(161, 166, 490, 351 - 8 * n);
                if (same) found = n;
            }
            moved.push_back(found);
        }
        // The shots come at frame boundaries: the press is read, then one
        // step per retrace.
        std::vector<int> steps(moved.begin(), moved.end());
        steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
        EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3})) << "a slide of 8 pixels a frame, three times";
        EXPECT_EQ(moved.back(), 3);
        EXPECT_EQ(std::count(moved.begin(), moved.end(), 1), 1);
        EXPECT_EQ(std::count(moved.begin(), moved.end(), 2), 1);
        Shot after = shot("slide5");
        EXPECT_EQ(before.at(520, c.thumb_before), 15) << "the thumb's top edge";
        EXPECT_EQ(after.at(520, c.thumb_before), 7) << "the thumb moves by one";
        EXPECT_EQ(after.at(520, c.thumb_after), 15);
    }
}

TEST_F(Stores, TheThumbDraggedShowsOnlyListedItems) {
    std::vector<int> list = listed_items();
    ASSERT_EQ(list.size(), 83u);
    // Dragged d pixels, the thumb makes the item at list position d the
    // first; the pointer is held within the track, so a drag past the end
    // stops at position 75 (item 88).
    struct Case {
        int dy, first_position;
    } cases[] = {{40, 40}, {52, 52}, {65, 65}, {75, 75}, {200, 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        RunResult r = play(std::string(OPEN) + "\n" + drag_thumb(c.dy) + "\n" + plus_on_every_row() + CONFIRM);
        EXPECT_EQ(r.code, 1);
        std::vector<int> rows(list.begin() + c.first_position, list.begin() + c.first_position + 8);
        expect_bases(plus_on(rows));
        write_bytes(game_file(1, "BASE.DAT"), bases);
    }
    // Dragged to the end and back to the top.
    RunResult r = play(std::string(OPEN) + "\nmove 520 200\npress\nwait 2\nmove 520 300\nwait 3\nmove 520 100\n"
                       "wait 3\nrelease\nwait 2\n" + click_plus(0) + "\n" + CONFIRM);
    EXPECT_EQ(r.code, 1);
    expect_bases(plus_on({0}));
}

TEST_F(Stores, TabsSwitchBetweenTheBasesThatExist) {
    // Tab 2 shows the second base; tab 3 (record 2 is no base, nor is the
    // named record 3 behind it) does nothing.
    // A click on the tab already shown first: it keeps its pressed look.
    RunResult r = play(std::string(OPEN) + "\n" + click_tab(0) + "\nmove 5 440\nwait 2\nshot same\n" + click_tab(1) +
                       "\n" + click_plus(0) + "\nmove 420 143\nwait 2\n"
                       "shot missing\n" + click_tab(2) + "\n" + click_plus(1) + "\n" + click_tab(0) + "\n" +
                       click_plus(2) + "\nmove 400 143\nwait 2\nshot existing\n" + CONFIRM);
    EXPECT_EQ(r.code, 1);
    Bytes expected = plus_on({0, 1}, 1);
    put_word(expected, quantity_at(0, 2), 1);
    expect_bases(expected);
    EXPECT_EQ(shot("same").at(371, 134), 8) << "the tab shown keeps its pressed look";
    EXPECT_EQ(shot("same").at(391, 134), 15);
    EXPECT_EQ(shot("existing").at(371, 134), 8) << "tab 1 pressed again";
    EXPECT_EQ(shot("existing").at(391, 134), 15) << "tab 2 raised again";
    expect_status_hint(shot("missing"), message(EN, 207));
    expect_status_hint(shot("existing"), message(EN, 206));
    // The missing tabs are greyed: colour 7 on every pixel of their faces
    // whose x + y is odd; the digits of the others have ink there.
    Shot s = shot("existing");
    for (int k = 0; k < 8; k++) {
        int ink_on_odd = ungreyed_pixels(s, k);
        if (k < 2) {
            EXPECT_GT(ink_on_odd, 5) << k;
        } else {
            EXPECT_EQ(ink_on_odd, 0) << k;
        }
    }
}

TEST_F(Stores, WithoutAnyBaseTheFirstTabStillWorks) {
    // Record 0 without a name: every tab is greyed, tab 1 still shows hint
    // 206 and the quantities of record 0 can be changed.
    bases[0] = 0;
    write_bytes(game_file(1, "BASE.DAT"), bases);
    snapshot();
    RunResult r = play(std::string(OPEN) + "\nmove 380 143\nwait 2\nshot tabs\n" + click_tab(0) + "\n" +
                       click_plus(0) + "\n" + CONFIRM);
    EXPECT_EQ(r.code, 1);
    expect_bases(plus_on({0}));
    Shot s = shot("tabs");
    expect_status_hint(s, message(EN, 206));
    for (int k = 1; k < 8; k++) {
        int ink_on_odd = ungreyed_pixels(s, k);
        EXPECT_EQ(ink_on_odd, 0) << k;
    }
}

TEST_F(Stores, CopyAndPasteCarryTheListedQuantities) {
    // Paste does nothing before a copy.
    RunResult r = play(std::string(OPEN) + "\n" + click_tab(1) + "\n" + PASTE + "\nmove 5 440\nwait 1\nshot greyed\n" + COPY +
                       "\nmove 5 440\nwait 1\nshot filled\n" + click_tab(0) + "\n" + PASTE + "\n" + CONFIRM);
    EXPECT_EQ(r.code, 1);
    Bytes expected = bases;
    for (int i : listed_items()) put_word(expected, quantity_at(0, i), word_at(bases, quantity_at(1, i)));
    expect_bases(expected);
    // Greyed, the paste button's face is colour 7 on every pixel whose
    // x + y is even.
    Shot greyed = shot("greyed"), filled = shot("filled");
    int ink_on_even = 0;
    for (int y = 357; y <= 373; y++)
        for (int x = 172; x <= 227; x++) ink_on_even += (x + y) % 2 == 0 && greyed.at(x, y) != 7;
    EXPECT_EQ(ink_on_even, 0);
    EXPECT_GT(filled.count(0, 172, 357, 227, 373), 20) << "the paste button's text shows after a copy";
}

TEST_F(Stores, TheClipboardOutlivesTheEditorAndTheSavedGame) {
    add_game(2, "Other game", 0x9876);
    snapshot();
    Bytes other = read_bytes(game_file(2, "BASE.DAT"));
    RunResult r = play(std::string(OPEN) + "\n" + COPY + "\n" + CANCEL + "\nwait 2\nclick 150 13\nwait 3\nkey 2\n"
                       "wait 3\n" + OPEN + "\n" + PASTE + "\n" + CONFIRM);
    EXPECT_EQ(r.code, 1);
    Bytes expected = other;
    for (int i : listed_items()) put_word(expected, quantity_at(0, i), word_at(bases, quantity_at(0, i)));
    expect_files({{"GAME_2/BASE.DAT", expected}});
}

TEST_F(Stores, TheBaseNameIsTypedIntoItsBox) {
    const std::string clear = "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
                              "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
                              "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n";
    Bytes renamed = bases;
    memset(&renamed[0], 0, 15);
    memcpy(&renamed[0], "Zeta", 4);
    Bytes longest = bases;
    memset(&longest[0], 0, 15);
    memcpy(&longest[0], "Fourteen chars", 14);
    struct Case {
        std::string ending;
        Bytes stored;
    } cases[] = {
        {"type Zeta\nkey Enter", renamed},
        {"type Zeta\nclick 300 365", renamed},        // a click elsewhere stores it too
        {"type Fourteen charsX\nkey Enter", longest},  // the 15th character is refused
        {"type Zeta\nkey Esc", bases},
        {"type Zeta\nkey Tab", bases},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        RunResult r = play(std::string(OPEN) + "\nclick 200 143\nwait 2\n" + clear + c.ending + "\nwait 2\n" + CONFIRM);
        EXPECT_EQ(r.code, 1);
        expect_bases(c.stored);
        write_bytes(game_file(1, "BASE.DAT"), bases);
    }
}

TEST_F(Stores, ANameTooLongToStoreIsRefusedWithAMessage) {
    // A name of 15 characters read from the file enters the field whole;
    // it cannot be stored back.
    memcpy(&bases[0], "ABCDEFGHIJKLMNO", 16);
    write_bytes(game_file(1, "BASE.DAT"), bases);
    snapshot();
    RunResult r = play(std::string(OPEN) + "\nclick 200 143\nwait 2\nkey Enter\nwait 2\nshot refused\n"
                       "click 320 270\nwait 3\n" + click_plus(0) + "\n" + CONFIRM);
    EXPECT_EQ(r.code, 1);
    expect_message_box(shot("refused"), formatted(EN, 83, "ABCDEFGHIJKLMNO"));
    expect_bases(plus_on({0}));
}

TEST_F(Stores, AFailedSaveIsShownAndTheEditsStay) {
    fs::permissions(game_file(1, "BASE.DAT"), fs::perms::owner_read | fs::perms::group_read);
    snapshot();
    RunResult r = play(std::string(OPEN) + "\n" + click_plus(0) + "\nmove 5 440\nwait 30\nshot edited\n" + CONFIRM +
                       "\nwait 2\nshot refused\nclick 320 270\nwait 3\nmove 5 440\nwait 30\nshot again\n" + CANCEL);
    EXPECT_EQ(r.code, 1);
    // A file nobody may write is told as read-only.
    expect_message_box(shot("refused"), formatted(EN, 441, "GAME_1\\BASE.DAT"));
    // The window is drawn again, with the edited quantity.
    EXPECT_EQ(shot("again").crop(100, 100, 539, 379), shot("edited").crop(100, 100, 539, 379));
    expect_files();
    fs::permissions(game_file(1, "BASE.DAT"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(Stores, ABaseFileThatCannotBeLoadedOpensNoWindow) {
    add_game(2, "No bases", 0x42);
    fs::remove(game_file(2, "BASE.DAT"));
    add_game(3, "Too long", 0x43);
    write_bytes(game_file(3, "BASE.DAT"), noise_bytes(4097, 9));
    snapshot();
    RunResult r = run({"/LOAD", "2"}, std::string("wait 2\n") + OPEN + "\nshot missing\nclick 320 270\nwait 3\nkey Esc\n");
    EXPECT_EQ(r.code, 1);
    expect_message_box(shot("missing"), formatted(EN, 80, "GAME_2\\BASE.DAT"));
    r = run({"/LOAD", "3"}, std::string("wait 2\n") + OPEN + "\nshot long\nclick 320 270\nwait 3\nshot then\n"
            "click 320 270\nwait 3\nkey Esc\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(shot("long").at(300, 200), 1);
    expect_message_box(shot("then"), formatted(EN, 80, "GAME_3\\BASE.DAT"));
    expect_files();
}

TEST_F(Stores, TheItemUnderThePointerPlaysWhileTheUserTypesOrHolds) {
    // Row 0 (a picture pair, 10 frames each) at rest; then the pointer on
    // its row while a quantity is typed and while "+" is held; then away.
    std::string typing_shots, holding_shots;
    for (int i = 0; i < 8; i++) typing_shots += "wait 5\nshot typing" + std::to_string(i) + "\n" + (i == 3 ? "type 12\n" : "");
    for (int i = 0; i < 8; i++) holding_shots += "wait 5\nshot holding" + std::to_string(i) + "\n";
    RunResult r = play(std::string(OPEN) + "\nshot rest\nclick 410 170\n" + typing_shots + "key Enter\nwait 2\n"
                       "move 440 170\npress\n" + holding_shots + "release\nmove 5 440\nwait 40\nshot settled\n" +
                       CANCEL);
    EXPECT_EQ(r.code, 1);
    auto picture = [this](const std::string& name) { return shot(name).crop(128, 160, 159, 183); };
    for (const char* phase : {"typing", "holding"}) {
        SCOPED_TRACE(phase);
        std::vector<std::vector<int>> seen;
        int changes = 0;
        for (int i = 0; i < 8; i++) {
            std::vector<int> p = picture(phase + std::to_string(i));
            if (i > 0 && p != picture(phase + std::to_string(i - 1))) changes++;
            if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
        }
        EXPECT_EQ(seen.size(), 2u) << "two pictures in turn";
        EXPECT_GE(changes, 3);
    }
    EXPECT_EQ(picture("settled"), picture("rest")) << "left alone, the item goes back to its first picture";
}

// Random clicks, drags and keys in the window never crash or hang the
// editor, and the confirm that ends them writes nothing but names and
// listed quantities. The pointer is kept off the confirm and cancel buttons
// and the close box (and the arrow keys, which move it, are left out), so
// that the editor stays open until the end.
TEST_F(Stores, RandomClicksDragsAndKeysWriteNothingStray) {
    const char* const keys[] = {"1", "7", "0", "a", "Z", "Backspace", "Enter", "Tab", "Space", "Insert",
                                "Home", "F1"};
    int edited = 0;  // runs that changed something
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        write_bytes(game_file(1, "BASE.DAT"), bases);
        Noise n{seed};
        auto between = [&n](int low, int high) { return low + (n.next() | n.next() << 8) % (high - low + 1); };
        auto place = [&]() {
            for (;;) {
                int x = between(100, 539), y = between(100, 379);
                bool leaves = (x <= 122 && y <= 122) || (x >= 405 && y >= 350);
                if (!leaves) return std::to_string(x) + " " + std::to_string(y);
            }
        };
        std::string script = OPEN;
        for (int i = 0; i < 250; i++) {
            switch (between(0, 9)) {
                case 0: case 1: case 2: case 3:
                    script += "\nclick " + place();
                    break;
                case 4:
                    script += "\nmove " + place() + "\npress\nwait " + std::to_string(between(0, 40)) + "\nmove " +
                              place() + "\nwait 2\nrelease";
                    break;
                case 5:
                    script += "\nctrl down\nwait " + std::to_string(between(0, 10)) + "\nctrl up";
                    break;
                default:
                    script += std::string("\nkey ") + keys[between(0, 11)];
                    break;
            }
            script += "\nwait " + std::to_string(between(0, 3));
        }
        // Out of any field (a click on the window's body), then confirm.
        RunResult r = play(script + "\nwait 5\nclick 300 365\nwait 5\nclick 300 365\nwait 5\nshot fuzzed\n" + CONFIRM);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(shot("fuzzed").at(300, 110), 1) << "the editor should still be open";
        // Only the first two records' names and listed quantities may differ.
        Bytes now = read_bytes(game_file(1, "BASE.DAT"));
        ASSERT_EQ(now.size(), bases.size());
        for (size_t i = 0; i < now.size(); i++) {
            size_t record = i / RECORD, at = i % RECORD;
            bool editable = record < 2 && (at < 15 || (at >= STORES_AT && at < STORES_AT + 192 &&
                                                       item_is_listed((int)(at - STORES_AT) / 2)));
            if (!editable) {
                EXPECT_EQ(now[i], bases[i]) << "BASE.DAT byte " << i;
            }
        }
        expect_files({{"GAME_1/BASE.DAT", now}});
        edited += now != bases;
    }
    EXPECT_GE(edited, 3) << "the random input should edit quantities and names";
}

}  // namespace
