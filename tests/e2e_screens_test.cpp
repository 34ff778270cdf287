// The program on its graphic screens, driven by scripts as a player would:
// the settings screen of a first run, the game selection, the main menu with
// its hints, keys, Ctrl and clock, the close box, the quit question and the
// about box. Pixels are checked at the places the screens are built on.
#include "e2e_util.h"

namespace {

using namespace e2e;

const std::string EN = "ENGLISH.MSG";

enum { BLACK = 0, TITLE_BAR = 1, DARK_EDGE = 8, FACE = 7, LIGHT_EDGE = 15 };

// The pictures of one record of the item catalogue STORES.DAT, each as
// 32 x `rows` palette indices.
std::vector<std::vector<int>> catalogue_pictures(int record, int count, int rows) {
    Bytes b = read_bytes(data_dir / "STORES.DAT");
    size_t at = 1;
    std::vector<int> numbers;
    for (int r = 0; r < 100; r++) {
        int n = b.at(at + 1);
        if (r == record) {
            for (int f = 0; f < count; f++) numbers.push_back(b.at(at + 5 + 2 * f) | b.at(at + 6 + 2 * f) << 8);
        }
        at += 5 + 2 * n;
    }
    std::vector<std::vector<int>> out;
    for (int p : numbers) {
        std::vector<int> pixels;
        const uint8_t* picture = b.data() + at + 384 * (size_t)p;
        for (int y = 0; y < rows; y++) {
            for (int x = 0; x < 32; x++) {
                int c = 0;
                for (int plane = 0; plane < 4; plane++) c |= (picture[16 * y + 4 * plane + x / 8] >> (7 - x % 8) & 1) << plane;
                pixels.push_back(c);
            }
        }
        out.push_back(pixels);
    }
    return out;
}

class Screens : public GameDir {
protected:
    void add_slots() {
        add_slot(1, "Alpha base", 3, 4, 1999, 9, 5);
        add_slot(3, "Third try", 28, 11, 2001, 23, 59);  // months count from 0
        add_slot(4, "Fourth", 1, 0, 1999, 0, 0);
        add_slot(10, "Last one", 15, 5, 1998, 12, 30);
    }
};

TEST_F(Screens, FirstRunShowsTheSettingsAndStoresTheChosenLanguage) {
    add_slots();
    RunResult r = run({},
                      "wait 2\nshot settings\nmove 300 240\nwait 2\nshot hover\n"
                      "click 300 240\nwait 2\nmove 5 440\nwait 2\nshot select\nclick 320 360\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, closing(EN));
    EXPECT_EQ(read_text(dir / "KORVADEN.CFG"), config_text(EN));

    Shot s = shot("settings");
    ASSERT_TRUE(s.ok);
    struct Pixel { int x, y, colour; };
    const Pixel window[] = {
        {100, 100, BLACK}, {539, 379, BLACK}, {101, 101, LIGHT_EDGE}, {538, 378, LIGHT_EDGE},
        {530, 110, TITLE_BAR}, {102, 121, LIGHT_EDGE}, {520, 360, FACE},
        {103, 103, BLACK}, {119, 119, BLACK},  // close box
        {150, 170, BLACK}, {489, 200, BLACK}, {151, 171, LIGHT_EDGE}, {488, 199, DARK_EDGE},
        {150, 225, BLACK}, {489, 255, BLACK}, {150, 280, BLACK}, {489, 310, BLACK},
        {160, 185, FACE}, {160, 240, FACE}, {160, 295, FACE},
    };
    for (const Pixel& p : window) EXPECT_EQ(s.at(p.x, p.y), p.colour) << p.x << ", " << p.y;
    auto flags = catalogue_pictures(44, 3, 20);
    const int flag_top[] = {176, 231, 286};
    for (int i = 0; i < 3; i++) EXPECT_EQ(s.crop(200, flag_top[i], 231, flag_top[i] + 19), flags[i]) << "flag " << i;
    expect_hint(s, spanish_file, 290);  // the pointer starts at (320, 240), on English
    expect_hint(shot("hover"), spanish_file, 290);

    // After the choice the game selection is shown in English.
    Shot select = shot("select");
    EXPECT_EQ(select.at(130, 140), BLACK);
    expect_hint(select, EN, -1);
}

TEST_F(Screens, EscOnTheSettingsScreenLeavesTheFirstRunForNextTime) {
    RunResult r = run({}, "wait 2\nkey Esc\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, closing(spanish_file));
    EXPECT_FALSE(fs::exists(dir / "KORVADEN.CFG"));
    // A press on a language let go outside it chooses nothing.
    r = run({}, "wait 2\nmove 300 240\npress\nwait 2\nmove 300 400\nwait 2\nrelease\nwait 2\nkey Esc\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, closing(spanish_file));
    EXPECT_FALSE(fs::exists(dir / "KORVADEN.CFG"));
    r = run({}, "wait 2\nshot again\nclick 300 295\nwait 2\nkey Esc\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, closing("DEUTSCHE.MSG"));
    EXPECT_EQ(shot("again").at(150, 170), BLACK);
    EXPECT_EQ(read_text(dir / "KORVADEN.CFG"), config_text("DEUTSCHE.MSG"));
}

TEST_F(Screens, MenuWrittenByTheSettingsScreenMatchesTheNextStart) {
    add_slots();
    RunResult first = run({}, "wait 2\nclick 300 240\nwait 2\nkey 1\nwait 2\nmove 5 440\nwait 2\nshot first\nkey Esc\n");
    EXPECT_EQ(first.code, 1);
    RunResult next = run({"/LOAD", "1"}, "wait 2\nmove 5 440\nwait 2\nshot next\nkey Esc\n");
    EXPECT_EQ(next.code, 1);
    Shot a = shot("first"), b = shot("next");
    EXPECT_EQ(a.at(103, 103), BLACK);  // the close box is back with the menu
    EXPECT_EQ(a.crop(0, 0, 639, 479), b.crop(0, 0, 639, 479));
}

TEST_F(Screens, LanguageFileMissingWhenChosenEndsTheProgram) {
    fs::remove(dir / "ENGLISH.MSG");
    RunResult r = run({}, "wait 2\nclick 300 240\nwait 2\nkey Esc\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "No puedo abrir ENGLISH.MSG\nUnable to open ENGLISH.MSG\nError: Unable to open ENGLISH.MSG\n");
    EXPECT_FALSE(fs::exists(dir / "KORVADEN.CFG"));
}

TEST_F(Screens, GameSelectionListsTheSlotsAndChoosesOne) {
    add_slots();
    add_config(EN);
    RunResult r = run({},
                      "wait 2\nmove 5 440\nwait 2\nshot list\n"
                      "move 200 150\nwait 2\nshot row0\n"
                      "move 200 170\nwait 2\nshot row1\n"
                      "move 200 210\nwait 2\nshot row3\n"
                      "move 450 300\nwait 2\nshot away\n"
                      "click 140 170\nwait 2\n"         // number of an empty slot
                      "click 200 160\nwait 2\n"         // the line between two rows
                      "move 140 150\npress\nwait 2\nmove 140 330\nwait 2\nrelease\nwait 2\n"  // let go elsewhere
                      "move 5 440\nwait 2\nshot still\n"
                      "key 3\nwait 2\nshot chosen\n"
                      "click 150 10\nwait 2\nmove 5 440\nwait 2\nshot again\n"
                      "key Esc\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, closing(EN));

    Shot s = shot("list");
    ASSERT_TRUE(s.ok);
    const bool available[10] = {true, false, true, true, false, false, false, false, false, true};
    const char* names[10] = {"Alpha base", "", "Third try", "Fourth", "", "", "", "", "", "Last one"};
    const std::string dates[10] = {"3-" + message(EN, 419) + "-1999", "", "28-" + message(EN, 426) + "-2001",
                                   "1-" + message(EN, 415) + "-1999", "", "", "", "", "", "15-" + message(EN, 420) + "-1998"};
    const char* times[10] = {"9:05", "", "23:59", "0:00", "", "", "", "", "", "12:30"};
    for (int k = 0; k < 10; k++) {
        SCOPED_TRACE("row " + std::to_string(k));
        int y0 = 140 + 20 * k;
        EXPECT_EQ(s.at(130, y0), BLACK);
        EXPECT_EQ(s.at(150, y0 + 20), BLACK);
        EXPECT_EQ(s.at(131, y0 + 1), LIGHT_EDGE);
        int ink = s.count(BLACK, 158, y0 + 2, 395, y0 + 18);
        if (!available[k]) {
            EXPECT_EQ(ink, 0);
            continue;
        }
        int wn = font_text_width(names[k]);
        EXPECT_GT(s.count(BLACK, 160, y0 + 3, 160 + wn - 1, y0 + 17), 0);
        int wd = font_text_width(dates[k]), wt = font_text_width(times[k]);
        EXPECT_EQ(s.count(BLACK, 160 + wn, y0 + 3, 355 - wd - 1, y0 + 17), 0) << "between name and date";
        EXPECT_GT(s.count(BLACK, 355 - wd, y0 + 3, 354, y0 + 17), 0);
        EXPECT_EQ(s.count(BLACK, 355, y0 + 3, 390 - wt - 1, y0 + 17), 0) << "between date and time";
        EXPECT_GT(s.count(BLACK, 390 - wt, y0 + 3, 389, y0 + 17), 0);
        EXPECT_EQ(s.count(BLACK, 390, y0 + 2, 395, y0 + 18), 0);
    }
    // The mosaic, its frame and shadow, the texts and the bottom button.
    auto mosaic = catalogue_pictures(45, 20, 24);
    for (int i = 0; i < 20; i++) {
        int c = i % 4, row = i / 4;
        EXPECT_EQ(s.crop(400 + 32 * c, 133 + 24 * row, 431 + 32 * c, 156 + 24 * row), mosaic[i]) << "picture " << i;
    }
    EXPECT_EQ(s.at(398, 131), LIGHT_EDGE);
    EXPECT_EQ(s.at(529, 254), DARK_EDGE);
    EXPECT_EQ(s.at(528, 200), DARK_EDGE);
    EXPECT_EQ(s.at(450, 253), DARK_EDGE);
    int w3 = font_text_width(message(EN, 296));
    EXPECT_EQ(s.at(464 - w3 / 2, 309), TITLE_BAR);
    EXPECT_EQ(s.at(464 + w3 / 2, 309), TITLE_BAR);
    EXPECT_EQ(s.at(464 - w3 / 2 - 1, 309), FACE);
    EXPECT_EQ(s.at(250, 350), BLACK);
    EXPECT_EQ(s.at(389, 370), BLACK);
    auto bottom_ink = [](const Shot& shot) {
        int left = -1, right = -1;
        for (int x = 253; x <= 386; x++) {
            if (shot.count(BLACK, x, 353, x, 367)) {
                if (left < 0) left = x;
                right = x;
            }
        }
        return right - left + 1;
    };
    EXPECT_NEAR(bottom_ink(s), font_text_width(message(EN, 12)), 2);

    // The hover frame follows the pointer over available rows only.
    struct Hover { const char* shot; int row; int hint; };
    const Hover hovers[] = {{"row0", 0, 201}, {"row1", -1, 201}, {"row3", 3, 201}, {"away", -1, -1}};
    for (const Hover& h : hovers) {
        SCOPED_TRACE(h.shot);
        Shot hs = shot(h.shot);
        for (int k = 0; k < 10; k++) {
            bool framed = k == h.row;
            EXPECT_EQ(hs.at(158, 141 + 20 * k), framed ? LIGHT_EDGE : FACE) << "row " << k;
            EXPECT_EQ(hs.at(392, 159 + 20 * k), framed ? DARK_EDGE : FACE) << "row " << k;
        }
        expect_hint(hs, EN, h.hint);
    }

    // The clicks that choose nothing left the screen as it was.
    Shot still = shot("still");
    EXPECT_EQ(still.crop(100, 100, 539, 379), s.crop(100, 100, 539, 379));

    // The key 3 chose slot 3: its name in the name box, as /LOAD 3 gives it.
    Shot chosen = shot("chosen");
    RunResult loaded = run({"/LOAD", "3"}, "wait 2\nmove 5 440\nwait 2\nshot loaded\nkey Esc\n");
    EXPECT_EQ(loaded.code, 1);
    Shot l = shot("loaded");
    EXPECT_EQ(chosen.crop(0, 0, 300, 27), l.crop(0, 0, 300, 27));
    EXPECT_GT(l.count(BLACK, 3, 3, 297, 24), 0);
    // /LOAD skipped the selection: the main menu shows at once.
    EXPECT_EQ(l.crop(100, 100, 539, 379), chosen.crop(100, 100, 539, 379));
    EXPECT_NE(l.crop(100, 100, 539, 379), s.crop(100, 100, 539, 379));

    // Opened again with a game chosen, the bottom button reads "exit".
    EXPECT_NEAR(bottom_ink(shot("again")), font_text_width(message(EN, 16)), 2);
}

// A digit chooses its slot whether or not the slot holds a game: 0 is slot
// 10, and an empty slot leaves the name box empty but is chosen all the same.
TEST_F(Screens, DigitsChooseSlotsWhateverTheirState) {
    add_slots();
    add_config(EN);
    RunResult loaded = run({"/LOAD", "10"}, "wait 2\nmove 5 440\nwait 2\nshot loaded\nkey Esc\n");
    EXPECT_EQ(loaded.code, 1);
    Shot l = shot("loaded");
    struct Case { const char* key; bool named; };
    const Case cases[] = {{"0", true}, {"2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("key ") + c.key);
        RunResult r = run({}, std::string("wait 2\nkey ") + c.key + "\nwait 2\nmove 5 440\nwait 2\nshot chosen\nkey Esc\n");
        EXPECT_EQ(r.code, 1);
        Shot s = shot("chosen");
        // The main menu is back: the selection closed with a slot chosen.
        EXPECT_EQ(s.crop(100, 100, 539, 379), l.crop(100, 100, 539, 379));
        if (c.named) {
            EXPECT_EQ(s.crop(0, 0, 300, 27), l.crop(0, 0, 300, 27));
        } else {
            EXPECT_EQ(s.count(BLACK, 3, 3, 297, 24), 0) << "no name for an empty slot";
        }
    }
}

TEST_F(Screens, MainMenuHintsFollowThePointer) {
    add_slots();
    add_config(EN);
    struct Place { int x, y, hint; };
    const Place places[] = {
        {174, 180, 196}, {200, 130, 196}, {320, 180, 197}, {464, 180, 200}, {174, 300, 199}, {320, 300, 198},
        {464, 300, 146}, {247, 180, -1},  {392, 300, -1},  {320, 245, -1},  {150, 10, 196},  {50, 420, -1},
        {102, 180, -1},  {537, 300, -1},
    };
    std::string script = "wait 2\n";
    for (size_t i = 0; i < std::size(places); i++) {
        script += "move " + std::to_string(places[i].x) + " " + std::to_string(places[i].y) + "\nwait 2\nshot p" +
                  std::to_string(i) + "\n";
    }
    script += "key Esc\n";
    RunResult r = run({"/LOAD", "1"}, script);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, closing(EN));
    for (size_t i = 0; i < std::size(places); i++) {
        SCOPED_TRACE("at " + std::to_string(places[i].x) + ", " + std::to_string(places[i].y));
        expect_hint(shot("p" + std::to_string(i)), EN, places[i].hint);
    }
}

TEST_F(Screens, KeysActAsAPressAndTheQuitQuestionAsks) {
    add_slots();
    add_config(EN);
    const char* presses[] = {"key Enter", "key Space", "key Insert", "ctrl down\nwait 2\nctrl up"};
    std::string script = "wait 2\nmove 5 440\nwait 2\nshot start\n";
    for (size_t i = 0; i < std::size(presses); i++) {
        std::string n = std::to_string(i);
        script += "move 464 200\nwait 2\n" + std::string(presses[i]) + "\nwait 2\nshot ask" + n +
                  "\nclick 365 230\nwait 2\nmove 5 440\nwait 2\nshot back" + n + "\n";
    }
    script += "move 464 200\nwait 2\nkey Enter\nwait 2\nclick 275 230\n";
    RunResult r = run({"/LOAD", "1"}, script);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, closing(EN));
    Shot start = shot("start");
    for (size_t i = 0; i < std::size(presses); i++) {
        SCOPED_TRACE(presses[i]);
        Shot ask = shot("ask" + std::to_string(i));
        EXPECT_EQ(ask.at(200, 150), BLACK);
        EXPECT_EQ(ask.at(439, 250), BLACK);
        EXPECT_EQ(ask.at(430, 160), TITLE_BAR);
        EXPECT_EQ(ask.at(430, 200), FACE);
        EXPECT_EQ(ask.at(250, 220), BLACK);
        EXPECT_EQ(ask.at(390, 240), BLACK);
        EXPECT_GT(ask.count(BLACK, 205, 190, 435, 204), 0);  // the question
        EXPECT_EQ(shot("back" + std::to_string(i)).crop(0, 28, 639, 456), start.crop(0, 28, 639, 456));
    }
}

// A name that runs on past the date fields (the game stops it only at a NUL)
// reaches the name box whole, whether the game is chosen on the screen or
// with /LOAD.
TEST_F(Screens, LongNameIsTheSameFromTheSelectionAndFromLoad) {
    add_config(EN);
    Bytes b(40, 0);
    const char* name = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi";  // 35 characters, offsets 2 to 36
    memcpy(b.data() + 2, name, strlen(name));
    fs::create_directories(dir / "GAME_1");
    write_bytes(dir / "GAME_1" / "SAVEINFO.DAT", b);
    RunResult chosen = run({}, "wait 2\nkey 1\nwait 2\nmove 5 440\nwait 2\nshot chosen\nkey Esc\n");
    EXPECT_EQ(chosen.code, 1);
    RunResult loaded = run({"/LOAD", "1"}, "wait 2\nmove 5 440\nwait 2\nshot loaded\nkey Esc\n");
    EXPECT_EQ(loaded.code, 1);
    Shot c = shot("chosen"), l = shot("loaded");
    EXPECT_EQ(c.crop(0, 0, 300, 27), l.crop(0, 0, 300, 27));
    // All 35 letters are there: the ink reaches as wide as the whole name.
    int left = 300, right = 0;
    for (int y = 3; y <= 24; y++) {
        for (int x = 3; x <= 297; x++) {
            if (l.at(x, y) == BLACK) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    EXPECT_NEAR(right - left + 1, font_text_width(name), 2);
}

TEST_F(Screens, WaysOutAndTheirExitCodes) {
    add_slots();
    add_config(EN);
    struct Way { const char* what; std::vector<std::string> args; const char* script; int code; };
    const Way ways[] = {
        {"Esc in the main menu", {"/LOAD", "1"}, "wait 2\nkey Esc\n", 1},
        {"close box of the main menu", {"/LOAD", "1"}, "wait 2\nclick 111 111\n", 1},
        {"window closed in the main menu", {"/LOAD", "1"}, "wait 2\nclose\n", 1},
        {"quit confirmed", {"/LOAD", "1"}, "wait 2\nclick 464 200\nwait 2\nclick 275 230\n", 0},
        {"Esc in the quit question", {"/LOAD", "1"}, "wait 2\nclick 464 200\nwait 2\nkey Esc\n", 1},
        {"Space on yes in the quit question", {"/LOAD", "1"},
         "wait 2\nmove 464 200\nkey Enter\nwait 2\nmove 275 230\nkey Space\n", 0},
        // Let go outside, the close box ends nothing: the quit that follows
        // gives its own code.
        {"close box pressed and let go outside it", {"/LOAD", "1"},
         "wait 2\nmove 110 110\npress\nwait 2\nmove 130 110\nwait 2\nrelease\nwait 2\n"
         "click 464 200\nwait 2\nclick 275 230\n",
         0},
        {"Esc in the game selection", {}, "wait 2\nkey Esc\n", 1},
        {"window closed in the game selection", {}, "wait 2\nclose\n", 1},
        {"close box of the game selection does nothing", {}, "wait 2\nclick 111 111\nwait 5\nclick 320 360\n", 0},
        {"game selection left without a game", {}, "wait 2\nclick 320 360\n", 0},
        {"a game chosen, then quit", {}, "wait 2\nkey 1\nwait 2\nclick 464 200\nwait 2\nclick 275 230\n", 0},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        RunResult r = run(w.args, w.script);
        EXPECT_EQ(r.code, w.code);
        EXPECT_EQ(r.out, closing(EN));
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Screens, AboutBoxOpensFromTheLastPixelAndCloses) {
    add_slots();
    add_config(EN);
    RunResult r = run({"/LOAD", "1"},
                      "wait 2\nmove 5 440\nwait 2\nshot start\n"
                      // The arrow keys stop short of the last pixel: Enter
                      // there opens nothing; nor does the pointer resting on it.
                      "move 630 470\nkey Right\nkey Right\nkey Down\nkey Down\nwait 2\nkey Enter\nwait 2\n"
                      "move 639 479\nwait 2\nmove 5 440\nwait 2\nshot untouched\n"
                      "click 639 479\nwait 2\nshot about\n"
                      "click 320 270\nwait 2\nmove 5 440\nwait 2\nshot back\nkey Esc\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(shot("untouched").crop(100, 100, 539, 379), shot("start").crop(100, 100, 539, 379));
    Shot about = shot("about");
    EXPECT_EQ(about.at(175, 172), BLACK);
    EXPECT_EQ(about.at(464, 288), BLACK);
    EXPECT_EQ(about.at(455, 180), TITLE_BAR);
    EXPECT_EQ(about.at(295, 260), BLACK);
    EXPECT_GT(about.count(BLACK, 180, 210, 460, 224), 0);
    EXPECT_GT(about.count(BLACK, 180, 230, 460, 244), 0);
    EXPECT_EQ(shot("back").crop(100, 100, 539, 379), shot("start").crop(100, 100, 539, 379));
}

// Ctrl stands for a held button: over the name box, whose press is tracked,
// the box stays pressed while Ctrl is down and is clicked when it is let go.
TEST_F(Screens, CtrlHoldsTheNameBoxUntilLetGo) {
    add_slots();
    add_config(EN);
    RunResult r = run({"/LOAD", "1"},
                      "wait 2\nmove 150 10\nwait 2\nshot rest\nctrl down\nwait 10\nshot held\n"
                      "ctrl up\nwait 5\nshot selection\nkey 1\nwait 5\nmove 5 440\nwait 2\nshot back\nkey Esc\n");
    EXPECT_EQ(r.code, 1);
    Shot rest = shot("rest"), held = shot("held"), selection = shot("selection"), back = shot("back");
    // The pressed look: a dark top edge where the box at rest has its light one.
    EXPECT_EQ(rest.at(50, 1), LIGHT_EDGE);
    EXPECT_EQ(held.at(50, 1), DARK_EDGE);
    EXPECT_EQ(held.crop(100, 100, 539, 379), back.crop(100, 100, 539, 379)) << "nothing opened while Ctrl is held";
    // Let go: the game selection opened.
    EXPECT_EQ(selection.at(130, 140), BLACK);
    EXPECT_NE(selection.crop(100, 100, 539, 379), back.crop(100, 100, 539, 379));
}

TEST_F(Screens, ClockRunsAndTheDateChangesAtMidnight) {
    add_slots();
    add_config(EN);
    RunResult r = run({"/LOAD", "1"}, "wait 2\nshot before\nwait 150\nshot after\nkey Esc\n", "", {},
                      "1998-06-15 23:59:58");
    EXPECT_EQ(r.code, 1);
    RunResult next = run({"/LOAD", "1"}, "wait 2\nshot next_day\nkey Esc\n", "", {}, "1998-06-16 00:00:00");
    EXPECT_EQ(next.code, 1);
    Shot before = shot("before"), after = shot("after"), next_day = shot("next_day");
    EXPECT_NE(before.crop(529, 0, 639, 27), after.crop(529, 0, 639, 27));
    EXPECT_NE(before.crop(300, 0, 529, 27), after.crop(300, 0, 529, 27));
    EXPECT_EQ(after.crop(300, 0, 529, 27), next_day.crop(300, 0, 529, 27));
    EXPECT_EQ(after.crop(529, 0, 639, 27), next_day.crop(529, 0, 639, 27));
}

}  // namespace
