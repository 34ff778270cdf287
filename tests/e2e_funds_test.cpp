// The funds editor as a player uses it: typing new funds and storing them
// with Enter or the save button, the largest funds, leaving with Esc or the
// exit button, the odd texts a player may type, and the files that cannot
// be read or written. LIGLOB.DAT is checked byte for byte after each run,
// and every other game file must stay as it was.
#include "e2e_stores_game.h"

namespace {

using namespace e2e;

const std::string EN = "ENGLISH.MSG";
const char* const OPEN = "click 319 180\nwait 3";
const char* const CLEAR = "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
                          "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
                          "key Backspace";
const char* const SAVE_BUTTON = "click 244 308";
const char* const LARGEST_BUTTON = "click 322 308";
const char* const EXIT_BUTTON = "click 398 308";

// The keys that type a text, one a frame (spaces too, which `type` would
// drop at the start).
std::string typing(const std::string& text) {
    std::string out;
    for (char c : text) out += c == ' ' ? "key Space\n" : std::string("key ") + c + "\n";
    return out;
}

class Funds : public HandMadeGame {
protected:
    void expect_funds(int32_t funds) { expect_files({{"GAME_1/LIGLOB.DAT", with_funds(liglob, funds)}}); }
};

TEST_F(Funds, TypedTextsAreStoredAsTheirAmount) {
    struct Case {
        const char* typed;
        int32_t stored;
    } cases[] = {
        {"-42", -42},
        {"  +12abc", 12},
        {"-0", 0},
        {"007", 7},
        {"12 34", 12},
        {"abc", 0},
        {"+", 0},
        {"- 5", 0},
        {"-999999999", -999999999},
        // Beyond 32 bits the nearest limit is stored (ten nines would wrap
        // to 1410065407, 2^32 to 0).
        {"9999999999", 2147483647},
        {"4294967296", 2147483647},
        {"2147483648", 2147483647},
        {"2147483647", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        RunResult r = play(std::string(OPEN) + "\n" + CLEAR + "\n" + typing(c.typed) + "key Enter");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, closing(EN));
        expect_funds(c.stored);
        write_bytes(game_file(1, "LIGLOB.DAT"), liglob);
    }
    // Nothing typed at all: an empty text stores 0.
    RunResult r = play(std::string(OPEN) + "\n" + CLEAR + "\n" + SAVE_BUTTON);
    EXPECT_EQ(r.code, 1);
    expect_funds(0);
}

TEST_F(Funds, LeavingWithoutStoringWritesNothing) {
    const std::string ways[] = {
        std::string(OPEN) + "\ntype 99\nkey Esc",                      // Esc in the field
        std::string(OPEN) + "\ntype 99\n" + EXIT_BUTTON,               // the exit button
        std::string(OPEN) + "\n" + LARGEST_BUTTON + "\nwait 2\n" + EXIT_BUTTON,
        std::string(OPEN) + "\nclick 319 160\nwait 2\nkey Esc",        // a click on no button
    };
    for (const std::string& script : ways) {
        SCOPED_TRACE(script);
        RunResult r = play(script);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, closing(EN));
        expect_files();
    }
}

TEST_F(Funds, LargestFundsAndTheSaveButton) {
    RunResult r = play(std::string(OPEN) + "\n" + LARGEST_BUTTON + "\nwait 2\nkey Enter");
    EXPECT_EQ(r.code, 1);
    expect_funds(2147483647);
    write_bytes(game_file(1, "LIGLOB.DAT"), liglob);

    // The largest funds, then typing on: the field is entered again with them.
    r = play(std::string(OPEN) + "\n" + LARGEST_BUTTON + "\nwait 2\nkey Backspace\ntype 0\n" + SAVE_BUTTON);
    EXPECT_EQ(r.code, 1);
    expect_funds(2147483640);
    write_bytes(game_file(1, "LIGLOB.DAT"), liglob);

    // Tab keeps the edit going; the save button then stores what was typed.
    r = play(std::string(OPEN) + "\n" + CLEAR + "\ntype 31\nkey Tab\nwait 2\ntype 7\nwait 2\n" + SAVE_BUTTON);
    EXPECT_EQ(r.code, 1);
    expect_funds(317);
}

TEST_F(Funds, TheWindowShowsLoadedFundsBesideTheEditedOnes) {
    RunResult r = play(std::string(OPEN) + "\nshot opened\n" + CLEAR + "\ntype 5\nwait 2\nshot typed\nkey Esc");
    EXPECT_EQ(r.code, 1);
    expect_files();
    Shot opened = shot("opened"), typed = shot("typed");
    ASSERT_TRUE(opened.ok && typed.ok);
    // Window, boxes and buttons where they belong.
    EXPECT_EQ(opened.at(150, 150), 0);
    EXPECT_EQ(opened.at(489, 329), 0);
    EXPECT_EQ(opened.at(300, 160), 1);
    EXPECT_EQ(opened.at(288, 196), 0);
    EXPECT_EQ(opened.at(445, 218), 0);
    EXPECT_EQ(opened.at(400, 210), 15);
    EXPECT_EQ(opened.at(288, 236), 0);
    EXPECT_EQ(opened.at(400, 250), 15);
    for (int x : {205, 283, 361, 435}) EXPECT_EQ(opened.at(x, 308), 0) << x;
    // The labels end at x 257.
    for (int label_y : {199, 238}) {
        int right = -1;
        for (int x = 152; x <= 287; x++) {
            if (opened.count(0, x, label_y, x, label_y + 14) > 0) right = x;
        }
        EXPECT_LE(right, 257);
        EXPECT_GE(right, 253);
    }
    // The loaded funds stay while the edit text changes.
    EXPECT_EQ(opened.crop(289, 197, 444, 217), typed.crop(289, 197, 444, 217));
    EXPECT_NE(opened.crop(289, 237, 444, 257), typed.crop(289, 237, 444, 257));
}

TEST_F(Funds, TheSmallestFundsShowWholeAndNothingMoreCanBeTyped) {
    liglob = with_funds(liglob, INT32_MIN);
    write_bytes(game_file(1, "LIGLOB.DAT"), liglob);
    snapshot();
    RunResult r = play(std::string(OPEN) + "\ntype 5\nwait 2\nshot smallest\nkey Enter");
    EXPECT_EQ(r.code, 1);
    expect_funds(INT32_MIN);  // rewritten as it was
    Shot s = shot("smallest");
    ASSERT_TRUE(s.ok);
    int w = font_text_width("-2147483648");
    EXPECT_EQ(s.crop(295, 199, 295 + w - 1, 214), s.crop(295, 239, 295 + w - 1, 254));
    EXPECT_GT(s.count(0, 295, 199, 295 + w - 1, 214), 20);
}

TEST_F(Funds, FilesThatCannotBeReadOrWritten) {
    // No LIGLOB.DAT in slot 2, and a read-only one in slot 1 (a file without
    // any write permission, as DOS's read-only attribute).
    add_game(2, "Broken", 0x777);
    fs::remove(game_file(2, "LIGLOB.DAT"));
    fs::permissions(game_file(1, "LIGLOB.DAT"), fs::perms::owner_read | fs::perms::group_read);
    snapshot();
    struct Case {
        const char* slot;
        const char* actions;  // from the opening to the message box
        int message;
        const char* path;
    } cases[] = {
        // Message 80 with the path, and the window does not open.
        {"2", "", 80, "GAME_2\\LIGLOB.DAT"},
        // Message 83 with the path; the editor closes all the same.
        {"1", "type 1\nkey Enter\nwait 3", 83, "GAME_1\\LIGLOB.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RunResult r = run({"/LOAD", c.slot}, std::string("wait 2\nmove 5 440\nwait 2\nshot menu\n") + OPEN + "\n" +
                                                 c.actions + "\nshot box\nclick 320 270\nwait 3\nmove 5 440\n"
                                                 "wait 2\nshot back\nkey Esc\n");
        EXPECT_EQ(r.code, 1);
        expect_message_box(shot("box"), formatted(EN, c.message, c.path));
        EXPECT_EQ(shot("back").crop(100, 100, 539, 379), shot("menu").crop(100, 100, 539, 379))
            << "the main menu should be back as it was";
        expect_files();
    }
    fs::permissions(game_file(1, "LIGLOB.DAT"), fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
