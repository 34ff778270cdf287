// The soldier list as a player uses it: which soldiers it shows when it
// opens, scrolling, picking by pressing and dragging, closing, and the top
// row it keeps for the next opening. The soldier picked is found by what a
// plus press after the pick changes in the saved file.
#include "e2e_soldier_util.h"

namespace {

using namespace e2e;

enum { BLACK = 0, HIGHLIGHT = 1, WHITE = 15, RED = 12 };

const std::string EN = "ENGLISH.MSG";

std::string clicks(int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += click(x, y);
    return s;
}

const std::string open_list = click(at::LIST_X, at::NAME_Y);
// A plus press on attribute 42 of the soldier shown, then save.
const std::string mark_and_save = click(at::LEFT_PLUS, at::row_y(1)) + click(at::SAVE_X, at::BOTTOM_Y);

// Holds the pointer's button on (x, y) for the frames given, then waits for
// the last slide to end.
std::string hold(int x, int y, int frames) {
    return "move " + std::to_string(x) + " " + std::to_string(y) + "\nwait 2\npress\n" +
           (frames > 1 ? "wait " + std::to_string(frames - 1) + "\n" : "") + "release\nwait 10\n";
}

class SoldierList : public SoldierGame {
protected:
    // The soldiers whose records differ from the file as it was.
    std::vector<int> changed_soldiers() {
        Bytes got = read_bytes(soldier_path());
        std::vector<int> out;
        for (size_t i = 0; i < got.size() && i < file.size(); i++) {
            if (got[i] != file[i] && (out.empty() || out.back() != (int)(i / 68))) out.push_back((int)(i / 68));
        }
        return out;
    }

    // The row that carries the highlight band, or -1.
    static int highlighted_row(const Shot& s) {
        int row = -1;
        for (int j = 0; j < 8; j++) {
            if (s.at(152, 154 + 15 * j + 7) == HIGHLIGHT) row = j;
        }
        return row;
    }
};

// The list opens with the current soldier in view: list top 12 for soldier
// 15, 16 for soldier 18 (the last rows stay empty), 0 for soldier 2.
TEST_F(SoldierList, OpensWithTheCurrentSoldierInView) {
    struct Case { const char* name; std::string to_soldier; int top; int row; };
    const Case cases[] = {
        {"soldier 2", clicks(at::NEXT_X, at::NAME_Y, 2), 0, 2},
        {"soldier 15", clicks(at::PREVIOUS_X, at::NAME_Y, 5), 12, 3},
        {"soldier 18", clicks(at::PREVIOUS_X, at::NAME_Y, 2), 16, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(soldier_path(), file);
        edit(c.to_soldier + open_list + "move 377 220\nwait 2\nshot list\n" + click(200, at::list_row_y(0)) +
             mark_and_save);
        EXPECT_EQ(changed_soldiers(), std::vector<int>{c.top});
        Shot s = shot("list");
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(highlighted_row(s), c.row);
        EXPECT_EQ(s.at(150, 153), BLACK);  // the frame
        EXPECT_EQ(s.at(367, 274), BLACK);
        int rows = std::min(8, 20 - c.top);
        for (int j = 0; j < 8; j++) {
            int y = 154 + 15 * j;
            int ink = s.count(BLACK, 151, y, 366, y + 14) + s.count(WHITE, 157, y, 366, y + 14) * (j == c.row);
            if (j < rows) EXPECT_GT(ink, 0) << "row " << j;
            else EXPECT_EQ(s.count(WHITE, 151, y, 366, y + 14), 216 * 15) << "row " << j << " is empty";
        }
    }
}

// Row texts: the name from x 157, the status in red ending at x 360.
TEST_F(SoldierList, RowsShowNameAndStatus) {
    edit(open_list + "move 377 220\nwait 2\nshot list\n" + click(600, 400));
    expect_file(file);
    Shot s = shot("list");
    ASSERT_TRUE(s.ok);
    const std::string statuses[8] = {"", message(EN, 85), message(EN, 87), "4 " + message(EN, 86), "", "", "", ""};
    for (int j = 0; j < 8; j++) {
        SCOPED_TRACE("row " + std::to_string(j));
        int y = 154 + 15 * j;
        int w = font_text_width(statuses[j]);
        if (w == 0) {
            EXPECT_EQ(s.count(RED, 151, y, 366, y + 14), 0);
            continue;
        }
        EXPECT_EQ(s.count(RED, 361, y, 366, y + 14), 0);
        EXPECT_GT(s.count(RED, 357, y, 360, y + 14), 0);
        EXPECT_GT(s.count(RED, 360 - w, y, 360 - w + 3, y + 14), 0);
        EXPECT_EQ(s.count(RED, 151, y, 360 - w - 2, y + 14), 0);
    }
    // Row 0 is the current soldier: white name on the highlight band.
    EXPECT_EQ(highlighted_row(s), 0);
    EXPECT_GT(s.count(WHITE, 157, 154, 157 + font_text_width("Anna Berg"), 168), 0);
    EXPECT_EQ(s.count(BLACK, 151, 154, 366, 168), 0);
}

// Holding the down button scrolls one row per five frames until the last
// soldier is in the last row; the up button back to 0.
TEST_F(SoldierList, HoldingTheArrowsScrollsRowByRow) {
    struct Case { const char* name; std::string steps; int top; };
    const Case cases[] = {
        {"down 5 frames", hold(377, 264, 5), 1},
        {"down 6 frames", hold(377, 264, 6), 2},
        {"down 15 frames", hold(377, 264, 15), 3},
        {"down to the end", hold(377, 264, 100), 12},
        {"down and up again", hold(377, 264, 100) + hold(377, 163, 12), 9},
        {"up at the start", hold(377, 163, 20), 0},
        {"down, pointer taken off", "move 377 264\nwait 2\npress\nwait 4\nmove 377 220\nwait 20\nrelease\nwait 10\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(soldier_path(), file);
        edit(open_list + c.steps + click(200, at::list_row_y(0)) + mark_and_save);
        EXPECT_EQ(changed_soldiers(), std::vector<int>{c.top});
    }
}

// After a slide the rows stand where a fresh opening draws them.
TEST_F(SoldierList, SlidRowsMatchAFreshOpening) {
    edit(clicks(at::NEXT_X, at::NAME_Y, 5) + open_list + hold(377, 264, 15) + "move 377 220\nwait 2\nshot slid\n" +
         click(600, 400) + open_list + "move 377 220\nwait 2\nshot fresh\n" + click(600, 400));
    Shot slid = shot("slid"), fresh = shot("fresh");
    ASSERT_TRUE(slid.ok && fresh.ok);
    EXPECT_EQ(slid.crop(150, 153, 387, 274), fresh.crop(150, 153, 387, 274));
    EXPECT_EQ(highlighted_row(fresh), 2);  // soldier 5 with list top 3
    // Scrolled up again, row by row, back to the opening's picture.
    edit(clicks(at::NEXT_X, at::NAME_Y, 5) + open_list + "move 377 220\nwait 2\nshot first\n" + hold(377, 264, 15) +
         hold(377, 163, 15) + "move 377 220\nwait 2\nshot back\n" + click(600, 400));
    EXPECT_EQ(shot("first").crop(150, 153, 387, 274), shot("back").crop(150, 153, 387, 274));
}

// Dragging over the rows moves the highlight; the release, anywhere, picks
// the last soldier highlighted. A press outside the list picks nothing.
TEST_F(SoldierList, DragPicksTheLastHighlightedSoldier) {
    struct Case { const char* name; std::string steps; int soldier; };
    const Case cases[] = {
        {"drag from row 1 to row 5",
         "move 200 " + std::to_string(at::list_row_y(1)) + "\nwait 2\npress\nwait 2\nmove 200 " +
             std::to_string(at::list_row_y(5)) + "\nwait 2\nmove 500 420\nwait 2\nrelease\nwait 2\n", 5},
        {"release outside the rows", "move 200 " + std::to_string(at::list_row_y(3)) +
             "\nwait 2\npress\nwait 2\nmove 100 50\nwait 2\nrelease\nwait 2\n", 3},
        {"press outside", click(600, 400), 0},
        {"press on the list button", click(at::LIST_X, at::NAME_Y), 0},
        {"scroll, then pick the last row", hold(377, 264, 100) + click(200, at::list_row_y(7)), 19},
        // Row 1 runs from y 169 to 183; the last row ends at 273, the frame's
        // inside edge.
        {"row 1's first pixel row", click(200, 169), 1},
        {"row 1's last pixel row", click(200, 183), 1},
        {"the last row's last pixel row", click(200, 273), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(soldier_path(), file);
        edit(open_list + c.steps + "move 5 440\nwait 2\nshot closed\n" + mark_and_save);
        EXPECT_EQ(changed_soldiers(), std::vector<int>{c.soldier});
        Shot s = shot("closed");
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.at(152, 200), 7) << "the list is gone";
        EXPECT_EQ(s.at(368, 134), WHITE) << "the list button is raised";
    }
}

// With five soldiers the last three rows stay empty and a press there
// picks nobody.
TEST_F(SoldierList, EmptyRowsPickNobody) {
    Bytes five(file.begin(), file.begin() + 5 * 68);
    five.push_back(0);  // a cut record: no sixth soldier
    write_bytes(soldier_path(), five);
    file = five;
    edit(click(at::NEXT_X, at::NAME_Y) + open_list + click(200, at::list_row_y(6)) + mark_and_save);
    EXPECT_EQ(changed_soldiers(), std::vector<int>{1});
}

// After a pick the two boxes of row 5 show the new soldier's values as
// padded left-aligned text, and the tally centred, until they are redrawn.
TEST_F(SoldierList, PickDrawsRowFiveAsPaddedText) {
    edit(open_list + click(200, at::list_row_y(1)) + "move 5 440\nwait 2\nshot picked\n" +
         click(at::NEXT_X, at::NAME_Y) + click(at::PREVIOUS_X, at::NAME_Y) + "move 5 440\nwait 2\nshot redrawn\n");
    Shot picked = shot("picked"), redrawn = shot("redrawn");
    ASSERT_TRUE(picked.ok && redrawn.ok);
    // Soldier 1's attribute 45 as "%3d": its digits start after the padding.
    auto ink_left = [](const Shot& s, int x1, int y1) {
        for (int x = x1 + 1; x < x1 + 40; x++) {
            if (s.count(BLACK, x, y1 + 2, x, y1 + 18)) return x;
        }
        return -1;
    };
    uint8_t a45 = (uint8_t)(file[byte_of(1, 45)] + file[byte_of(1, 56)]);
    char padded[8], plain[8];
    snprintf(padded, sizeof padded, "%3d", a45);
    snprintf(plain, sizeof plain, "%d", a45);
    int pad = font_text_width(padded) - font_text_width(plain);
    ASSERT_GT(pad, 0);
    EXPECT_NEAR(ink_left(picked, 211, 286), 218 + pad, 1);
    EXPECT_NEAR(ink_left(redrawn, 211, 286), 231 - font_text_width(plain) / 2, 1);
    // Everything else of the editor is the same either way.
    EXPECT_EQ(picked.crop(100, 100, 539, 280), redrawn.crop(100, 100, 539, 280));
}

// The list top is kept between openings of the list and of the editor.
TEST_F(SoldierList, ListTopSurvivesClosingTheListAndTheEditor) {
    edit(open_list + hold(377, 264, 100) + click(600, 400) + click(at::EXIT_X, at::BOTTOM_Y) + click(174, 300) +
         click(at::PREVIOUS_X, at::NAME_Y) + open_list + click(200, at::list_row_y(0)) + mark_and_save);
    // Soldier 19 is within rows 12 to 19, so the list kept its top 12.
    EXPECT_EQ(changed_soldiers(), std::vector<int>{12});
}

}  // namespace
