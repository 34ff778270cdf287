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

class Stores : public HandMadeGame {
protected:
    void expect_bases(const Bytes& expected) { expect_files({{"GAME_1/BASE.DAT", expected}}); }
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

}  // namespace
