// The main menu through the real program on the scripted backend: hover
// hints, keys and Ctrl acting for the mouse, the quit question, the about
// box, the close box, the window's close button and the clock's change of
// day.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "readers_test_util.h"

namespace {

using namespace readers_test;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;

    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgb[((size_t)y * width + x) * 3];
        return (uint32_t)(p[0] << 16 | p[1] << 8 | p[2]);
    }
    // The same pixels in the rectangle (inclusive corners) as another shot.
    bool same_as(const Picture& other, int x1, int y1, int x2, int y2) const {
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++)
                if (at(x, y) != other.at(x, y)) return false;
        return true;
    }
    int count(uint32_t colour, int x1, int y1, int x2, int y2) const {
        int n = 0;
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) n += at(x, y) == colour;
        return n;
    }
    // Text pixels on the status line: its outline colour inside its face.
    int status_ink() const { return count(at(0, 457), 2, 459, 637, 477); }
};

// The whole screen but the time box, whose second may have moved on.
bool same_but_the_time(const Picture& a, const Picture& b) {
    return a.same_as(b, 0, 0, 528, 27) && a.same_as(b, 0, 28, 639, 479);
}

class MainMenuRun : public ScratchDirTest {
protected:
    int exit_code = -1;
    std::string printed;

    void SetUp() override {
        ScratchDirTest::SetUp();
        fs::path data = fs::path(KOR_BUILD_DIR) / "data";
        std::vector<Member> members;
        for (const char* name : {"TRAZO.FNT", "I-BEAM.CUR", "KORVADEN.PCX", "STORES.DAT", "BASE.DAT"}) {
            ASSERT_TRUE(fs::exists(data / name)) << name;
            members.push_back({name, read_file(data / name)});
        }
        write_file("KORVADEN.PAK", make_archive(members));
        fs::copy_file(data / "ENGLISH.MSG", "ENGLISH.MSG");
        write_file("KORVADEN.CFG", bytes_of("FICHERO_MENSAJES = \"ENGLISH.MSG\"\r\n"));
        fs::copy(fs::path(KOR_BUILD_DIR) / "demo" / "GAME_1", "GAME_1");
    }

    // Runs the program on the script with slot 1 chosen; clock "YYYY-MM-DD HH:MM:SS".
    void run(const std::string& script, const char* clock = "1998-06-15 12:00:00") {
        write_file("script.txt", bytes_of(script));
        std::string command = "KORVADEN_SCRIPT=script.txt KORVADEN_FRAME_LIMIT=20000 KORVADEN_CLOCK='" +
                              std::string(clock) + "' '" + KOR_PROGRAM +
                              "' /LOAD 1 > out.txt 2> err.txt; echo $? > rc.txt";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream rc("rc.txt");
        rc >> exit_code;
        Bytes out = read_file("out.txt");
        printed.assign(out.begin(), out.end());
    }

    Picture shot(const char* name) {
        Picture p;
        uint8_t* rgb = nullptr;
        std::string path = (dir / name).string();
        EXPECT_EQ(read_png_rgb(path.c_str(), &p.width, &p.height, &rgb), 0) << name;
        if (rgb) {
            p.rgb.assign(rgb, rgb + (size_t)p.width * p.height * 3);
            free(rgb);
        }
        return p;
    }
};

TEST_F(MainMenuRun, HoverHints) {
    run("wait 5\n"
        "move 170 180\nwait 2\nshot choose.png\n"
        "move 200 200\nwait 2\nshot choose2.png\n"
        "move 150 10\nwait 2\nshot name.png\n"
        "move 320 180\nwait 2\nshot funds.png\n"
        "move 464 180\nwait 2\nshot quit.png\n"
        "move 174 300\nwait 2\nshot soldiers.png\n"
        "move 320 300\nwait 2\nshot bases.png\n"
        "move 464 300\nwait 2\nshot stores.png\n"
        "move 247 180\nwait 2\nshot line_x247.png\n"
        "move 320 245\nwait 2\nshot line_y245.png\n"
        "move 392 300\nwait 2\nshot line_x392.png\n"
        "move 50 400\nwait 2\nshot outside.png\n"
        "key Esc\n");
    EXPECT_EQ(exit_code, 1);
    Picture choose = shot("choose.png");
    ASSERT_EQ(choose.width, 640);
    EXPECT_GT(choose.status_ink(), 0);
    EXPECT_TRUE(shot("choose2.png").same_as(choose, 0, 457, 639, 479)) << "moving within a button";
    EXPECT_TRUE(shot("name.png").same_as(choose, 0, 457, 639, 479)) << "the name box has the same hint";
    std::vector<Picture> others;
    for (const char* name : {"funds.png", "quit.png", "soldiers.png", "bases.png", "stores.png"}) {
        others.push_back(shot(name));
        EXPECT_GT(others.back().status_ink(), 0) << name;
    }
    others.push_back(choose);
    for (size_t i = 0; i < others.size(); i++)
        for (size_t j = i + 1; j < others.size(); j++)
            EXPECT_FALSE(others[i].same_as(others[j], 0, 457, 639, 479)) << i << " and " << j;
    for (const char* name : {"line_x247.png", "line_y245.png", "line_x392.png", "outside.png"}) {
        EXPECT_EQ(shot(name).status_ink(), 0) << name;
    }
}

TEST_F(MainMenuRun, KeysPressTheQuitButtonAndAnswer) {
    struct Case {
        const char* name;
        std::string script;
        int exit_code;
    } cases[] = {
        {"Enter, then Space on yes",
         "wait 5\nmove 464 180\nkey Enter\nwait 5\nshot question.png\nmove 275 230\nkey Space\nwait 5\n", 0},
        {"Insert, then no, then Esc",
         "wait 5\nmove 464 180\nkey Insert\nwait 5\nshot question.png\nclick 365 230\nwait 5\n"
         "move 464 180\nwait 2\nshot back.png\nkey Esc\n",
         1},
        {"Ctrl held, then a click on yes",
         "wait 5\nmove 464 180\nctrl down\nwait 5\nctrl up\nwait 5\nshot question.png\nclick 275 230\nwait 5\n", 0},
    };
    Picture menu;
    run("wait 5\nmove 464 180\nwait 2\nshot menu.png\nkey Esc\n");
    menu = shot("menu.png");
    for (const Case& c : cases) {
        run(c.script);
        EXPECT_EQ(exit_code, c.exit_code) << c.name;
        Picture question = shot("question.png");
        // The quit question's title bar lies where the menu shows its buttons.
        EXPECT_FALSE(question.same_as(menu, 200, 150, 439, 250)) << c.name;
        EXPECT_EQ(question.at(205, 160), menu.at(300, 110)) << c.name << ": title bar colour";
        if (c.exit_code == 1) {
            EXPECT_TRUE(same_but_the_time(shot("back.png"), menu)) << c.name << ": the menu comes back whole";
        }
        if (c.exit_code == 0) {
            EXPECT_NE(printed.find("2.30"), std::string::npos) << c.name;
        }
    }
}

TEST_F(MainMenuRun, AboutBoxOnlyFromTheLastPixel) {
    // The arrow keys stop short of the bottom right pixel.
    run("wait 5\nmove 630 470\nkey Right\nkey Right\nkey Down\nkey Down\nkey Enter\nwait 3\nshot keys.png\n"
        "move 639 479\nwait 2\nshot menu.png\n"
        "click 639 479\nwait 3\nshot about.png\nclick 320 270\nwait 3\nmove 639 479\nwait 2\nshot back.png\n"
        "key Esc\n");
    EXPECT_EQ(exit_code, 1);
    Picture menu = shot("menu.png");
    EXPECT_TRUE(shot("keys.png").same_as(menu, 100, 100, 539, 379));
    EXPECT_FALSE(shot("about.png").same_as(menu, 175, 172, 464, 288));
    EXPECT_TRUE(same_but_the_time(shot("back.png"), menu));
}

TEST_F(MainMenuRun, CloseBoxAndWindowCloseEndWithCodeOne) {
    run("wait 5\nclick 110 110\nwait 5\n");
    EXPECT_EQ(exit_code, 1);
    EXPECT_NE(printed.find("2.30"), std::string::npos);
    run("wait 5\nclose\nwait 5\n");
    EXPECT_EQ(exit_code, 1);
    // A press on the close box let go outside it does not end anything.
    run("wait 5\nmove 110 110\npress\nmove 130 110\nrelease\nwait 3\nshot after.png\nkey Esc\n");
    EXPECT_EQ(exit_code, 1);
    EXPECT_TRUE(fs::exists(dir / "after.png"));
}

TEST_F(MainMenuRun, CtrlHoldsTheNameBoxUntilLetGo) {
    run("wait 5\nmove 150 10\nctrl down\nwait 10\nshot held.png\nctrl up\nwait 5\nshot selection.png\n"
        "key 1\nwait 5\nmove 50 400\nwait 2\nshot back.png\nkey Esc\n");
    EXPECT_EQ(exit_code, 1);
    Picture held = shot("held.png"), selection = shot("selection.png"), back = shot("back.png");
    // Pressed: the dark edge on top, where the raised look has its light one.
    EXPECT_NE(held.at(50, 1), back.at(50, 1));
    EXPECT_EQ(held.at(50, 1), back.at(299, 10)) << "the pressed top edge has the dark colour";
    EXPECT_TRUE(held.same_as(back, 100, 100, 539, 379)) << "nothing opened while Ctrl is held";
    EXPECT_FALSE(selection.same_as(back, 100, 100, 539, 379)) << "the game selection opened";
}

TEST_F(MainMenuRun, ClockAndDateAtMidnight) {
    run("wait 5\nshot before.png\nwait 120\nshot after.png\nwait 60\nshot later.png\nkey Esc\n",
        "1998-06-15 23:59:59");
    EXPECT_EQ(exit_code, 1);
    Picture before = shot("before.png"), after = shot("after.png"), later = shot("later.png");
    EXPECT_FALSE(after.same_as(before, 300, 0, 529, 27)) << "the date changed";
    EXPECT_FALSE(after.same_as(before, 529, 0, 639, 27)) << "the time changed";
    EXPECT_TRUE(later.same_as(after, 300, 0, 529, 27)) << "the date stays";
    EXPECT_FALSE(later.same_as(after, 529, 0, 639, 27));
}

}  // namespace
