// The soldier editor as a player uses it, on a SOLDIER.DAT made by hand:
// every flow ends with the file compared byte for byte with what the edits
// must have made of it.
#include "e2e_soldier_util.h"

namespace {

using namespace e2e;

const std::string EN = "ENGLISH.MSG";
enum { BLACK = 0, TITLE_BAR = 1, DARK_EDGE = 8, FACE = 7, WHITE = 15, RED = 12 };

class SoldierEditor : public SoldierGame {};

TEST_F(SoldierEditor, LeavingWritesNothingAndSavingUnchangedKeepsTheBytes) {
    // Exit, Esc and the close box leave the file alone, even after edits.
    const std::string edits = click(at::LEFT_PLUS, at::row_y(1)) + click(at::choice_x(3), 327);
    for (const std::string& leave : {click(at::EXIT_X, at::BOTTOM_Y), std::string("key Esc\nwait 2\n"),
                                     click(111, 111)}) {
        SCOPED_TRACE(leave);
        auto before = fs::last_write_time(soldier_path());
        run({"/LOAD", "1"}, "wait 2\n" + click(174, 300) + edits + leave + "wait 2\nkey Esc\n");
        expect_file(file);
        EXPECT_EQ(fs::last_write_time(soldier_path()), before);
    }
    edit(click(at::SAVE_X, at::BOTTOM_Y));
    expect_file(file);
    EXPECT_EQ(game_files(), (std::vector<std::string>{"SAVEINFO.DAT", "SOLDIER.DAT"}));
}

// Plus and minus wrap around freely, by the rules of each field; the values
// of KORVADEN.CFG do not limit them.
TEST_F(SoldierEditor, PlusAndMinusWrapAround) {
    write_text(dir / "KORVADEN.CFG", "FICHERO_MENSAJES = \"ENGLISH.MSG\"\r\nMAX_SOLDIER_VALUE = 50\r\n"
                                     "MAX_SOLDIER_CHANGING_VALUE = 40\r\nRANDOM_RANGE = 20\r\n");
    std::string steps;
    steps += click(at::LEFT_PLUS, at::row_y(1));    // 42: 30 + 12 -> 43, improvement folded
    steps += click(at::LEFT_PLUS, at::row_y(2));    // 44: 255 -> 0
    steps += click(at::LEFT_MINUS, at::row_y(5));   // 45: 0 -> 255
    steps += click(at::LEFT_MINUS, at::row_y(3));   // 43: 250 + 10 = 4 -> 3
    steps += click(at::RIGHT_PLUS, at::row_y(4));   // 50: 255 -> 0
    steps += click(at::RIGHT_MINUS, at::row_y(5));  // 51: 0 -> 255
    steps += click(at::RIGHT_PLUS, at::row_y(3));   // 46: 100 + 1 -> 102
    steps += click(at::LEFT_PLUS, at::row_y(4));    // stepped 110 -> 0 (step count 11)
    steps += click(at::LEFT_PLUS, at::row_y(6));    // tally 9999 -> 0
    steps += click(at::LEFT_MINUS, at::row_y(6));   // 0 -> 9999
    steps += click(at::LEFT_MINUS, at::row_y(6));   // 9999 -> 9998
    steps += "move 5 440\nwait 2\nshot values\n";
    // Soldier 1: stepped 0 (step count 11) minus gives 110; tally 0 minus gives 9999.
    steps += click(at::NEXT_X, at::NAME_Y) + click(at::LEFT_MINUS, at::row_y(4)) +
             click(at::LEFT_MINUS, at::row_y(6)) + click(at::LEFT_MINUS, at::row_y(4));
    edit(steps + click(at::SAVE_X, at::BOTTOM_Y));

    Bytes want = file;
    want[byte_of(0, 42)] = 43, want[byte_of(0, 53)] = 0;
    want[byte_of(0, 44)] = 0;
    want[byte_of(0, 45)] = 255;
    want[byte_of(0, 43)] = 3, want[byte_of(0, 54)] = 0;
    want[byte_of(0, 50)] = 0;
    want[byte_of(0, 51)] = 255;
    want[byte_of(0, 46)] = 102, want[byte_of(0, 57)] = 0;
    want[byte_of(0, 52)] = 11;
    want[byte_of(0, 10)] = 9998 & 0xFF, want[byte_of(0, 11)] = 9998 >> 8;
    want[byte_of(1, 52)] = 1;  // 110, then 100
    want[byte_of(1, 10)] = 9999 & 0xFF, want[byte_of(1, 11)] = 9999 >> 8;
    expect_file(want);

    // The boxes show the new values centred: the ink of "0" in the box of
    // attribute 44 lies around the box's middle (231).
    Shot s = shot("values");
    ASSERT_TRUE(s.ok);
    int w0 = font_text_width("0");
    EXPECT_GT(s.count(BLACK, 231, 196, 231 + w0, 210), 0);
    EXPECT_EQ(s.count(BLACK, 213, 196, 226, 210), 0);
}

// The stepped attribute's box shows, after + or -, the value the record now
// holds, read back: for a step count above 11 (a damaged file) that is not
// the step's own result. A count of 241 shows 4; + makes 14, stored as the
// count 10, shown as 10. A count of 12 shows 246; - makes 236, stored as
// the count 244, shown as 230. Each box looks as when the editor opens on a
// soldier with that count.
TEST_F(SoldierEditor, SteppedAttributeShowsTheValueReadBack) {
    Bytes start = file;
    const int counts[4] = {241, 12, 10, 244};
    for (int i = 0; i < 4; i++) start[byte_of(i, 52)] = (uint8_t)counts[i];
    write_bytes(soldier_path(), start);
    const std::string away = "move 5 440\nwait 2\n", next = click(at::NEXT_X, at::NAME_Y);
    edit(click(at::LEFT_PLUS, at::row_y(4)) + away + "shot plus\n" + next + click(at::LEFT_MINUS, at::row_y(4)) +
         away + "shot minus\n" + next + away + "shot ten\n" + next + away + "shot two_thirty\n" +
         click(at::SAVE_X, at::BOTTOM_Y));
    Bytes want = start;
    want[byte_of(0, 52)] = 10;
    want[byte_of(1, 52)] = 244;
    expect_file(want);
    auto box = [this](const std::string& name) { return shot(name).crop(211, 255, 251, 275); };
    EXPECT_EQ(box("plus"), box("ten"));
    EXPECT_EQ(box("minus"), box("two_thirty"));
}

// The tally's steps from values a game may hold that the editor would not
// type: minus counts down from anything but 0 (a negative tally too), plus
// turns anything above 9999 into 0.
TEST_F(SoldierEditor, TallyStepsFromAnyStoredValue) {
    struct Case { int tally; bool plus; int after; };
    const Case cases[] = {
        {-5, false, -6}, {-5, true, -4}, {-32768, false, 32767}, {12000, true, 0}, {12000, false, 11999},
        {1, false, 0}, {32767, true, 0},
    };
    Bytes start = file;
    std::string steps;
    for (int i = 0; i < (int)(sizeof cases / sizeof cases[0]); i++) {
        start[byte_of(i, 10)] = (uint8_t)(cases[i].tally & 0xFF);
        start[byte_of(i, 11)] = (uint8_t)((cases[i].tally >> 8) & 0xFF);
        steps += click(cases[i].plus ? at::LEFT_PLUS : at::LEFT_MINUS, at::row_y(6)) + click(at::NEXT_X, at::NAME_Y);
    }
    write_bytes(soldier_path(), start);
    edit(steps + click(at::SAVE_X, at::BOTTOM_Y));
    Bytes want = start;
    for (int i = 0; i < (int)(sizeof cases / sizeof cases[0]); i++) {
        SCOPED_TRACE(std::to_string(cases[i].tally) + (cases[i].plus ? " plus" : " minus"));
        want[byte_of(i, 10)] = (uint8_t)(cases[i].after & 0xFF);
        want[byte_of(i, 11)] = (uint8_t)((cases[i].after >> 8) & 0xFF);
    }
    expect_file(want);
}

// A held plus button: one step at once, the next 18 frames later, then one
// every 3 frames; Ctrl held keeps the repeat going like the mouse button.
// The repeat looks at the button as it was read before each frame's wait,
// so a hold let go on the frame of a step still gets that step: a hold of
// 17 frames gives the second step, one of 16 does not. Ctrl is looked at
// after the wait.
TEST_F(SoldierEditor, HeldPlusRepeatsAfter18FramesThenEvery3) {
    struct Hold { const char* how; int frames; int steps; };
    const Hold holds[] = {
        {"mouse", 1, 1}, {"mouse", 16, 1}, {"mouse", 17, 2}, {"mouse", 19, 2}, {"mouse", 20, 3},
        {"mouse", 23, 4}, {"mouse", 47, 12}, {"ctrl", 17, 1}, {"ctrl", 18, 2}, {"ctrl", 30, 6},
    };
    for (const Hold& h : holds) {
        SCOPED_TRACE(std::string(h.how) + " held " + std::to_string(h.frames) + " frames");
        std::string down = std::string(h.how) == "mouse" ? "press\n" : "ctrl down\n";
        std::string up = std::string(h.how) == "mouse" ? "release\n" : "ctrl up\n";
        // The first frame of the hold is the press itself.
        std::string hold = "move " + std::to_string(at::RIGHT_PLUS) + " " + std::to_string(at::row_y(2)) +
                           "\nwait 2\n" + down + (h.frames > 1 ? "wait " + std::to_string(h.frames - 1) + "\n" : "") +
                           up + "wait 2\n";
        write_bytes(soldier_path(), file);
        edit(hold + click(at::SAVE_X, at::BOTTOM_Y));
        Bytes want = file;
        // Attribute 48 of soldier 0: 70 + 5 shown.
        want[byte_of(0, 48)] = (uint8_t)(75 + h.steps), want[byte_of(0, 59)] = 0;
        expect_file(want);
    }
}

// A press on a value box held and carried onto the close box: the field's
// first poll tracks the close box, which looks pressed as it does from the
// editor's own loop (its glyph centred, not moved by the field's centred
// text), and ends the program when let go there.
TEST_F(SoldierEditor, CloseBoxPressedFromAFieldLooksAsEverywhere) {
    const std::string box = std::to_string(at::LEFT_BOX) + " " + std::to_string(at::row_y(1));
    Shot pressed[2];
    for (int from_field = 0; from_field < 2; from_field++) {
        std::string steps = from_field ? "move " + box + "\nwait 2\npress\nwait 3\nmove 118 118\n"
                                       : std::string("move 118 118\nwait 2\npress\n");
        RunResult r = run({"/LOAD", "1"}, "wait 2\n" + click(174, 300) + steps + "wait 3\nshot pressed\nrelease\nwait 3\n");
        EXPECT_EQ(r.code, 1);
        expect_file(file);
        pressed[from_field] = shot("pressed");
        ASSERT_TRUE(pressed[from_field].ok);
    }
    EXPECT_EQ(pressed[1].crop(104, 104, 114, 114), pressed[0].crop(104, 104, 114, 114));
    EXPECT_GT(pressed[1].count(BLACK, 104, 104, 114, 114), 0);
}

// Typing into the value boxes: Enter, Tab and a click outside store the
// typed value; Esc stores the shown value back, which folds an improvement
// into the base value. The tally takes at most 9999.
TEST_F(SoldierEditor, TypingIntoValueBoxes) {
    std::string steps;
    steps += click(at::LEFT_BOX, at::row_y(1)) + "key Backspace\nkey Backspace\ntype 199\nkey Enter\nwait 2\n";
    steps += click(at::LEFT_BOX, at::row_y(3)) + "type 7\nkey Esc\nwait 2\n";   // 250 + 10 shows 4; kept as 4
    steps += click(at::RIGHT_BOX, at::row_y(1)) + "key Backspace\nkey Backspace\ntype 256\nkey Tab\nwait 2\n";
    steps += click(at::RIGHT_BOX, at::row_y(4)) + "key Backspace\nkey Backspace\nkey Backspace\ntype 9\n" +
             click(300, 240);  // attribute 50: 9, left by a click on the face
    steps += click(at::LEFT_BOX, at::row_y(6)) + "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
             "type 12345\nkey Enter\nwait 2\n";
    steps += click(at::LEFT_BOX, at::row_y(4));  // the stepped attribute's box is for display only
    edit(steps + click(at::SAVE_X, at::BOTTOM_Y));
    Bytes want = file;
    want[byte_of(0, 42)] = 199, want[byte_of(0, 53)] = 0;
    want[byte_of(0, 43)] = 4, want[byte_of(0, 54)] = 0;
    want[byte_of(0, 47)] = 25;  // 256 refused: 25
    want[byte_of(0, 50)] = 9;
    want[byte_of(0, 10)] = 1234 & 0xFF, want[byte_of(0, 11)] = 1234 >> 8;
    expect_file(want);
}

TEST_F(SoldierEditor, NamesTakeTwentyTwoCharactersAndLongerOnesStayWhole) {
    std::string steps;
    // Soldier 0: emptied and typed anew, 23 characters typed, 22 kept.
    steps += click(at::NAME_X, at::NAME_Y);
    for (int i = 0; i < 9; i++) steps += "key Backspace\n";
    steps += "type ABCDEFGHIJKLMNOPQRSTUVW\nkey Enter\nwait 2\n";
    // Soldier 1: typed, then Tab: nothing stored.
    steps += click(at::NEXT_X, at::NAME_Y) + click(at::NAME_X, at::NAME_Y) + "type xyz\nkey Tab\nwait 2\n";
    // Soldier 2: typed, then Esc: nothing stored, the stored name shown again.
    steps += click(at::NEXT_X, at::NAME_Y) + click(at::NAME_X, at::NAME_Y) + "type xyz\nkey Esc\nwait 2\n";
    // Soldier 4 (25 characters): typing is refused, Enter stores it whole.
    steps += click(at::NEXT_X, at::NAME_Y) + click(at::NEXT_X, at::NAME_Y) + click(at::NAME_X, at::NAME_Y) +
             "type xyz\nkey Enter\nwait 2\n";
    // Soldier 5 (23 characters): one Backspace, then a click outside stores 22.
    steps += click(at::NEXT_X, at::NAME_Y) + click(at::NAME_X, at::NAME_Y) + "key Backspace\ntype q\n" +
             click(300, 240);
    edit(steps + click(at::SAVE_X, at::BOTTOM_Y));
    Bytes want = file;
    auto set_name = [&want](int soldier, const std::string& n) {
        for (int k = 0; k < 25; k++) want[byte_of(soldier, 16 + k)] = k < (int)n.size() ? (uint8_t)n[k] : 0;
    };
    set_name(0, "ABCDEFGHIJKLMNOPQRSTUV");
    set_name(4, "Evangelina Fitzgeraldsen");
    set_name(5, "Felipe Garcia Hernande");
    expect_file(want);
}

TEST_F(SoldierEditor, StatusButtonsClearWoundsAndRevive) {
    std::string steps = click(at::NEXT_X, at::NAME_Y) + "move 5 440\nwait 2\nshot flagged\n" +
                        click(at::STATE_X, at::NAME_Y) + "move 5 440\nwait 2\nshot revived\n" +
                        click(at::NEXT_X, at::NAME_Y) + "move 5 440\nwait 2\nshot one_day\n" +
                        click(at::NEXT_X, at::NAME_Y) + "move 5 440\nwait 2\nshot four_days\n" +
                        click(at::STATE_X, at::NAME_Y) + "move 5 440\nwait 2\nshot healed\n" +
                        click(at::STATE_X, at::NAME_Y);  // no button any more: nothing happens
    edit(steps + click(at::SAVE_X, at::BOTTOM_Y));
    Bytes want = file;
    want[byte_of(1, 0)] = 0, want[byte_of(1, 1)] = 0, want[byte_of(1, 12)] = 0;
    want[byte_of(3, 12)] = 0;
    expect_file(want);

    // The red status text ends at x 340 in the name field; the state area
    // shows a button, or the rank on the face.
    auto red_right = [](const Shot& s) {
        int right = -1;
        for (int x = 151; x <= 346; x++) {
            if (s.count(RED, x, 136, x, 150)) right = x;
        }
        return right;
    };
    auto red_width = [](const Shot& s) {
        int left = -1, right = -1;
        for (int x = 151; x <= 346; x++) {
            if (s.count(RED, x, 136, x, 150)) {
                if (left < 0) left = x;
                right = x;
            }
        }
        return left < 0 ? 0 : right - left + 1;
    };
    struct Status { const char* shot; std::string text; bool button; std::string state; };
    const Status cases[] = {
        {"flagged", message(EN, 85), true, message(EN, 89)},
        {"revived", "", false, message(EN, 91)},
        {"one_day", message(EN, 87), true, message(EN, 88)},
        {"four_days", "4 " + message(EN, 86), true, message(EN, 88)},
        {"healed", "", false, message(EN, 91 + 4)},
    };
    for (const Status& c : cases) {
        SCOPED_TRACE(c.shot);
        Shot s = shot(c.shot);
        ASSERT_TRUE(s.ok);
        if (c.text.empty()) {
            EXPECT_EQ(red_width(s), 0);
        } else {
            EXPECT_LE(red_right(s), 340);
            EXPECT_GE(red_right(s), 336);
            EXPECT_NEAR(red_width(s), font_text_width(c.text), 3);
        }
        EXPECT_EQ(s.at(407, 133), c.button ? BLACK : FACE);
        EXPECT_EQ(s.at(408, 134), c.button ? WHITE : FACE);
        if (!c.button) {
            int w = font_text_width(c.state);
            EXPECT_GT(s.count(BLACK, 407, 136, 407 + w, 151), 0);
            EXPECT_EQ(s.count(BLACK, 407 + w + 1, 133, 487, 153), 0);
        }
    }
}

// The armour boxes: exactly the box of the stored choice looks pressed,
// also after a click on the box already chosen; a value outside 0 to 3
// presses none.
TEST_F(SoldierEditor, ChoiceBoxesShowTheStoredChoice) {
    std::string steps = "move 5 440\nwait 2\nshot start\n" + click(at::choice_x(3), 327) +
                        "move 5 440\nwait 2\nshot three\n" + click(at::choice_x(3), 327) +
                        "move 5 440\nwait 2\nshot again\n";
    // Soldier 4 holds 7: no box pressed; a click on box 0 presses it.
    steps += click(at::NEXT_X, at::NAME_Y) + click(at::NEXT_X, at::NAME_Y) + click(at::NEXT_X, at::NAME_Y) +
             click(at::NEXT_X, at::NAME_Y) + "move 5 440\nwait 2\nshot seven\n" + click(at::choice_x(0), 327) +
             "move 5 440\nwait 2\nshot zero\n";
    edit(steps + click(at::SAVE_X, at::BOTTOM_Y));
    Bytes want = file;
    want[byte_of(0, 62)] = 3;
    want[byte_of(4, 62)] = 0;
    expect_file(want);

    // A pressed box has dark edges at its inner top left; a raised one light.
    auto pressed = [](const Shot& s, int k) {
        return s.at(408 + 20 * k, 318 + 5) == DARK_EDGE && s.at(408 + 20 * k + 5, 318) == DARK_EDGE;
    };
    auto raised = [](const Shot& s, int k) {
        return s.at(408 + 20 * k, 318 + 5) == WHITE && s.at(408 + 20 * k + 5, 318) == WHITE;
    };
    struct Look { const char* shot; int pressed; };
    const Look looks[] = {{"start", 1}, {"three", 3}, {"again", 3}, {"seven", -1}, {"zero", 0}};
    for (const Look& l : looks) {
        SCOPED_TRACE(l.shot);
        Shot s = shot(l.shot);
        ASSERT_TRUE(s.ok);
        for (int k = 0; k < 4; k++) {
            if (k == l.pressed) EXPECT_TRUE(pressed(s, k)) << "box " << k;
            else EXPECT_TRUE(raised(s, k)) << "box " << k;
        }
    }
    // A second click on the chosen box leaves its pixels where one press put
    // them; only its pressed edges are drawn anew, the inner rectangle's
    // right and bottom lines in the face colour.
    Shot three = shot("three"), again = shot("again");
    EXPECT_EQ(three.crop(407, 317, 485, 335), again.crop(407, 317, 485, 335));
    EXPECT_EQ(again.count(FACE, 486, 319, 486, 336), 18);
    EXPECT_EQ(again.count(FACE, 469, 336, 486, 336), 18);
}

// Previous on soldier 0 shows the last soldier, next on the last shows 0.
TEST_F(SoldierEditor, PreviousAndNextWrapAround) {
    std::string steps = click(at::PREVIOUS_X, at::NAME_Y) + click(at::LEFT_PLUS, at::row_y(1)) +  // soldier 19
                        click(at::NEXT_X, at::NAME_Y) + click(at::LEFT_PLUS, at::row_y(1)) +      // soldier 0
                        click(at::NEXT_X, at::NAME_Y) + click(at::LEFT_PLUS, at::row_y(1));       // soldier 1
    edit(steps + click(at::SAVE_X, at::BOTTOM_Y));
    Bytes want = file;
    for (int s : {19, 0, 1}) {
        uint8_t shown = (uint8_t)(file[byte_of(s, 42)] + file[byte_of(s, 53)]);
        want[byte_of(s, 42)] = (uint8_t)(shown + 1), want[byte_of(s, 53)] = 0;
    }
    expect_file(want);
}

// A save that fails says so with the path and keeps the editor open with
// the edits; the old file stays.
TEST_F(SoldierEditor, FailedSaveIsShownAndTheEditorStaysOpen) {
    fs::permissions(soldier_path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::string steps = click(at::LEFT_PLUS, at::row_y(1)) + "move 5 440\nwait 2\nshot before\n" +
                        click(at::SAVE_X, at::BOTTOM_Y) +
                        "move 5 440\nwait 2\nshot failed\n" + click(320, 270) + "move 5 440\nwait 2\nshot after\n" +
                        click(at::EXIT_X, at::BOTTOM_Y) + "wait 2\nshot menu\n";
    edit(steps);
    fs::permissions(soldier_path(), fs::perms::owner_all);
    expect_file(file);
    EXPECT_EQ(game_files(), (std::vector<std::string>{"SAVEINFO.DAT", "SOLDIER.DAT"}));
    expect_message_box(shot("failed"), formatted(EN, 441, "GAME_1\\SOLDIER.DAT"));
    // After the box the editor is whole again, with the edit: 43 in the box.
    Shot after = shot("after");
    EXPECT_EQ(after.crop(100, 100, 539, 379), shot("before").crop(100, 100, 539, 379));
}

TEST_F(SoldierEditor, AGameWithoutSoldiersOrWithoutTheFileDoesNotOpen) {
    Bytes empty = file;
    empty[byte_of(0, 16)] = 0;  // the first record is no soldier
    write_bytes(soldier_path(), empty);
    edit("move 5 440\nwait 2\nshot none\n" + click(320, 270) + "move 5 440\nwait 2\nshot back\n");
    expect_file(empty);
    Shot none = shot("none");
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.at(300, 195), TITLE_BAR);
    // Two lines: the path, then that the game has no soldiers.
    EXPECT_GT(none.count(BLACK, 203, 225, 437, 239), 0);
    EXPECT_GT(none.count(BLACK, 203, 240, 437, 254), 0);

    fs::remove(soldier_path());
    edit("move 5 440\nwait 2\nshot missing\n" + click(320, 270));
    EXPECT_FALSE(fs::exists(soldier_path()));
    std::string missing = formatted(EN, 80, "GAME_1\\SOLDIER.DAT");
    Shot m = shot("missing");
    EXPECT_GT(m.count(BLACK, 320 - font_text_width(missing) / 2, 225, 320 + font_text_width(missing) / 2, 240), 0);
}

}  // namespace

namespace {

using namespace e2e;

// Random clicks, drags and keys all over the editor, its list and its menu
// (but not its save and exit buttons), then a save: no crash, and no byte
// changes outside the fields the editor edits of the soldiers it counts.
TEST_F(SoldierEditor, RandomClicksAndKeysChangeOnlyTheEditedFields) {
    const bool editable[68] = {
        1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0,   // status code, tally, status count
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,   // name
        1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1,   // name, attributes 42 to 47
        1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0,   // 48, 50, 51, stepped, improvements, armour
        0, 0, 0, 0};
    const char* const keys[] = {"Enter", "Tab", "Backspace", "Space", "Up", "Down", "Left", "Right", "Insert"};
    for (uint32_t seed = 1; seed <= 8; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        write_bytes(soldier_path(), file);
        uint32_t state = seed;
        auto next = [&state](int n) {
            state = state * 1664525u + 1013904223u;
            return (int)((state >> 8) % (uint32_t)n);
        };
        std::string steps;
        for (int i = 0; i < 250; i++) {
            int x = 121 + next(418), y = 122 + next(257);
            if (x > 408 && y > 352) y -= 40;
            switch (next(6)) {
                case 0:
                case 1: steps += "click " + std::to_string(x) + " " + std::to_string(y) + "\n"; break;
                case 2: {
                    int frames = next(30), x2 = 121 + next(418), y2 = 122 + next(257);
                    if (x2 > 408 && y2 > 352) y2 -= 40;
                    steps += "move " + std::to_string(x) + " " + std::to_string(y) + "\npress\nwait " +
                             std::to_string(frames) + "\nmove " + std::to_string(x2) + " " + std::to_string(y2) +
                             "\nwait 3\nrelease\n";
                    break;
                }
                case 3: steps += std::string("key ") + keys[next(9)] + "\n"; break;
                case 4: {
                    int n = next(1000);
                    steps += "type " + std::to_string(n) + "x\n";
                    break;
                }
                default: {
                    int frames = next(5);
                    steps += "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait " +
                             std::to_string(frames) + "\n";
                    break;
                }
            }
        }
        // Whatever is open closes; the editor saves.
        steps += "wait 10\nkey Enter\nwait 2\nclick 600 440\nwait 10\nclick 600 440\nwait 10\n" +
                 click(at::SAVE_X, at::BOTTOM_Y) + "wait 10\n";
        RunResult r = run({"/LOAD", "1"}, "wait 2\n" + click(174, 300) + steps + "key Esc\nwait 2\nkey Esc\nwait 2\n"
                                                                          "key Esc\nwait 2\nkey Esc\n");
        EXPECT_EQ(r.code, 1) << r.err;
        if (HasFailure()) write_text(dir / ("random-" + std::to_string(seed) + ".txt"), steps);
        Bytes got = read_bytes(soldier_path());
        ASSERT_EQ(got.size(), file.size());
        for (size_t i = 0; i < got.size(); i++) {
            bool may_change = i < 20 * 68 && editable[i % 68];
            if (!may_change) {
                EXPECT_EQ(got[i], file[i]) << "soldier " << i / 68 << " offset " << i % 68;
            }
        }
        EXPECT_EQ(game_files(), (std::vector<std::string>{"SAVEINFO.DAT", "SOLDIER.DAT"}));
        EXPECT_NE(got, file) << "the clicks changed nothing at all";
    }
}

}  // namespace

namespace {

using namespace e2e;

// Hovering shows each element's hint; borders and the stepped attribute's
// box show none. The pointer is the text cursor over the value boxes and
// the name field (its beam's white middle at the hot spot), the arrow
// elsewhere (black at its tip).
TEST_F(SoldierEditor, HoverShowsHintsAndSwitchesThePointer) {
    struct Hover { int x, y, hint; bool text_cursor; std::string before; };
    const std::string to_wounded = click(at::NEXT_X, at::NAME_Y) + click(at::NEXT_X, at::NAME_Y);
    const Hover hovers[] = {
        {at::MENU_X, at::BOTTOM_Y, 405, false, ""}, {at::SAVE_X, at::BOTTOM_Y, 203, false, ""},
        {at::EXIT_X, at::BOTTOM_Y, 204, false, ""}, {at::NAME_X, at::NAME_Y, 235, true, ""},
        {at::PREVIOUS_X, at::NAME_Y, 236, false, ""}, {at::NEXT_X, at::NAME_Y, 237, false, ""},
        {at::LIST_X, at::NAME_Y, 238, false, ""}, {at::STATE_X, at::NAME_Y, -1, false, ""},
        {at::STATE_X, at::NAME_Y, 240, false, click(at::NEXT_X, at::NAME_Y)},
        {at::STATE_X, at::NAME_Y, 239, false, to_wounded},
        {at::LEFT_BOX, at::row_y(1), 241, true, ""}, {at::LEFT_PLUS, at::row_y(1), 242, false, ""},
        {at::LEFT_MINUS, at::row_y(1), 243, false, ""}, {at::LEFT_BOX, at::row_y(4), -1, false, ""},
        {at::LEFT_PLUS, at::row_y(4), 260, false, ""}, {at::LEFT_BOX, at::row_y(6), 280, true, ""},
        {at::RIGHT_BOX, at::row_y(5), 268, true, ""}, {at::RIGHT_MINUS, at::row_y(5), 270, false, ""},
        {at::choice_x(0), 327, 279, false, ""}, {at::choice_x(3), 327, 392, false, ""},
        {251, at::row_y(1), -1, false, ""},  // the line between a box and its plus button
        {300, 240, -1, false, ""},
    };
    std::string steps;
    int i = 0;
    for (const Hover& h : hovers) {
        steps += h.before + "move " + std::to_string(h.x) + " " + std::to_string(h.y) + "\nwait 2\nshot h" +
                 std::to_string(i++) + "\n" + (h.before.empty() ? "" : click(at::EXIT_X, at::BOTTOM_Y) + click(174, 300));
    }
    edit(steps);
    expect_file(file);
    i = 0;
    for (const Hover& h : hovers) {
        SCOPED_TRACE("hover at " + std::to_string(h.x) + ", " + std::to_string(h.y));
        Shot s = shot("h" + std::to_string(i++));
        ASSERT_TRUE(s.ok);
        expect_hint(s, EN, h.hint);
        if (h.text_cursor) {
            EXPECT_EQ(s.at(h.x, h.y), WHITE);
            EXPECT_EQ(s.at(h.x, h.y - 7), BLACK);
        } else {
            EXPECT_EQ(s.at(h.x, h.y), BLACK);
            EXPECT_EQ(s.at(h.x + 1, h.y + 1), WHITE);
        }
    }
}

}  // namespace
