// Golden pictures of the three windows a player meets first: the settings
// screen of a first run, and the game selection and the main menu in each
// language. Only the window (100, 100)-(539, 379) is kept, as palette
// indices. A change of the title picture, the font, the pictures of the item
// catalogue or the texts changes them on purpose; then look at the pictures
// written to build/golden-actual/ and, when they are right, write them anew:
//
//   KOR_UPDATE_GOLDEN=1 build/kortests --gtest_filter='Golden*'
#include "e2e_soldier_util.h"
#include "e2e_stores_game.h"

namespace {

using namespace e2e;

class Golden : public GameDir {};
class GoldenEditors : public HandMadeGame {};
class GoldenSoldiers : public SoldierGame {};

TEST_F(Golden, FirstWindowsInEachLanguage) {
    add_slot(1, "Alpha base", 3, 4, 1999, 9, 5);
    add_slot(3, "Third try", 28, 11, 2001, 23, 59);
    add_slot(10, "Last one", 15, 5, 1998, 12, 30);
    RunResult first = run({}, "wait 2\nmove 5 440\nwait 2\nshot settings\nkey Esc\n");
    EXPECT_EQ(first.code, 1);
    expect_golden(shot("settings"), "settings");
    const std::pair<std::string, const char*> languages[] = {
        {"ESPA\xA5OL.MSG", "es"}, {"ENGLISH.MSG", "en"}, {"DEUTSCHE.MSG", "de"}};
    for (const auto& [file, tag] : languages) {
        SCOPED_TRACE(tag);
        add_config(file);
        RunResult r = run({}, "wait 2\nmove 5 440\nwait 2\nshot select\nkey 1\nwait 2\nshot main\nkey Esc\n");
        EXPECT_EQ(r.code, 1);
        expect_golden(shot("select"), std::string("select-") + tag);
        expect_golden(shot("main"), std::string("main-") + tag);
    }
}

// The stores list at its top and at its end, and the funds window, on the
// hand-made saved game; the pointer out of the way and every animation at
// rest.
TEST_F(GoldenEditors, StoresListAndFundsWindow) {
    RunResult r = play("click 464 300\nmove 5 440\nwait 60\nshot top\nmove 520 338\npress\nwait 300\nrelease\n"
                       "move 5 440\nwait 60\nshot end\nclick 500 365\nwait 3\nclick 319 180\nmove 5 440\nwait 2\n"
                       "shot funds\nkey Esc");
    EXPECT_EQ(r.code, 1);
    expect_golden(shot("top"), "stores-top");
    expect_golden(shot("end"), "stores-end");
    expect_golden(shot("funds"), "funds");
}

// The soldier editor, its open list and its open actions menu in each
// language, on the hand-made SOLDIER.DAT, the pointer out of the way.
TEST_F(GoldenSoldiers, EditorListAndMenuInEachLanguage) {
    const std::pair<std::string, const char*> languages[] = {
        {"ESPA\xA5OL.MSG", "es"}, {"ENGLISH.MSG", "en"}, {"DEUTSCHE.MSG", "de"}};
    for (const auto& [file, tag] : languages) {
        SCOPED_TRACE(tag);
        add_config(file);
        RunResult r = run({"/LOAD", "1"}, "wait 2\nclick 174 300\nwait 2\nmove 5 440\nwait 2\nshot editor\n"
                                          "click 377 143\nwait 2\nmove 5 440\nwait 2\nshot list\nclick 600 440\n"
                                          "wait 2\nclick 340 365\nwait 2\nmove 5 440\nwait 2\nshot menu\nkey Esc\n"
                                          "wait 2\nkey Esc\n");
        EXPECT_EQ(r.code, 1);
        expect_golden(shot("editor"), std::string("soldiers-") + tag);
        expect_golden(shot("list"), std::string("soldier-list-") + tag);
        expect_golden(shot("menu"), std::string("soldier-menu-") + tag);
    }
}

}  // namespace
