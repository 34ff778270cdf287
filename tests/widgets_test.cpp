// The widgets on the screen model: bevelled labels and buttons with their
// fit rule, press tracking walked through its states with scripted mouse
// input, picture buttons giving back their pixels, panels, value boxes, the
// scroll bar's minimum sizes and the message box.
#include "widgets_harness.h"

#include <algorithm>
#include <string>

#include "screen/polls.h"
#include "screen/widgets.h"

namespace {

using namespace harness;

using WidgetsTest = Screen;

std::string of_width(int w) { return std::string((size_t)w, 'i'); }

// A snapshot of the four planes.
std::vector<uint8_t> planes(void) {
    std::vector<uint8_t> all(sizeof vga_planes);
    memcpy(all.data(), vga_planes, sizeof vga_planes);
    return all;
}

TEST_F(WidgetsTest, LabelFrameFaceEdgesAndCentredText) {
    EXPECT_EQ(draw_label("ab", 60, 10, 100, 30), 0);
    // Outline all round, corners included.
    for (int x = 60; x <= 100; x++) EXPECT_EQ(pixel_at(x, 10), 0) << x;
    for (int x = 60; x <= 100; x++) EXPECT_EQ(pixel_at(x, 30), 0) << x;
    for (int y = 10; y <= 30; y++) EXPECT_EQ(pixel_at(60, y), 0) << y;
    for (int y = 10; y <= 30; y++) EXPECT_EQ(pixel_at(100, y), 0) << y;
    // Raised edges one pixel in: light left and top, dark right and bottom,
    // the two far corners in the face colour.
    for (int y = 12; y <= 28; y++) EXPECT_EQ(pixel_at(61, y), 15) << y;
    for (int x = 61; x <= 98; x++) EXPECT_EQ(pixel_at(x, 11), 15) << x;
    for (int y = 12; y <= 29; y++) EXPECT_EQ(pixel_at(99, y), 8) << y;
    for (int x = 62; x <= 99; x++) EXPECT_EQ(pixel_at(x, 29), 8) << x;
    EXPECT_EQ(pixel_at(99, 11), 7);
    EXPECT_EQ(pixel_at(61, 29), 7);
    // The text: 10 pixels wide, left edge 80 - 5, top 20 - 7.
    int bx1, by1, bx2, by2;
    ASSERT_TRUE(bounds_of(0, 62, 12, 98, 28, &bx1, &by1, &bx2, &by2));
    EXPECT_EQ(bx1, 75);
    EXPECT_EQ(by1, 13);
    EXPECT_EQ(bx2, 84);
    EXPECT_EQ(by2, 22);
    EXPECT_EQ(count_colour(7, 62, 12, 98, 28), 37 * 17 - 100);
    // Nothing outside the rectangle.
    EXPECT_EQ(pixel_at(59, 20), 4);
    EXPECT_EQ(pixel_at(101, 20), 4);
    EXPECT_EQ(pixel_at(80, 9), 4);
    EXPECT_EQ(pixel_at(80, 31), 4);
}

TEST_F(WidgetsTest, CentredTextDropsTheHalfPixels) {
    // (61 + 100) / 2 = 80 and 5 / 2 = 2: the text starts at 78.
    draw_label("a", 61, 11, 100, 30);
    int bx1, by1, bx2, by2;
    ASSERT_TRUE(bounds_of(0, 63, 13, 98, 28, &bx1, &by1, &bx2, &by2));
    EXPECT_EQ(bx1, 78);
    EXPECT_EQ(by1, 13);  // (11 + 30) / 2 - 7
}

TEST_F(WidgetsTest, SwappedRectanglesDrawTheSame) {
    struct Case {
        const char* name;
        std::function<void(int16_t, int16_t, int16_t, int16_t)> draw;
    } cases[] = {
        {"label", [](int16_t a, int16_t b, int16_t c, int16_t d) { draw_label("ab", a, b, c, d); }},
        {"label_bare", [](int16_t a, int16_t b, int16_t c, int16_t d) { draw_label_bare("ab", a, b, c, d); }},
        {"button_up", [](int16_t a, int16_t b, int16_t c, int16_t d) { draw_button_up("ab", a, b, c, d); }},
        {"button_down", [](int16_t a, int16_t b, int16_t c, int16_t d) { draw_button_down("ab", a, b, c, d); }},
        {"panel", [](int16_t a, int16_t b, int16_t c, int16_t d) { draw_titled_panel("ab", a, b, c, d); }},
    };
    for (const Case& c : cases) {
        fill_screen(4);
        c.draw(60, 10, 100, 40);
        std::vector<uint8_t> ordered = planes();
        fill_screen(4);
        c.draw(100, 40, 60, 10);
        EXPECT_TRUE(planes() == ordered) << c.name << " with both pairs swapped";
        fill_screen(4);
        c.draw(100, 10, 60, 40);
        EXPECT_TRUE(planes() == ordered) << c.name << " with x swapped";
    }
}

TEST_F(WidgetsTest, FitRule) {
    // A text exactly as wide as the room is drawn; one pixel more and the
    // widget is drawn empty.
    struct Case {
        const char* name;
        int room;  // x2 - x1 minus the margin
        std::function<int16_t(const char*)> draw;
        int16_t drawn, refused;
    } cases[] = {
        {"label", 40 - 6, [](const char* t) { return draw_label(t, 60, 10, 100, 30); }, 0, -1},
        {"label_bare", 40 - 6, [](const char* t) { return draw_label_bare(t, 60, 10, 100, 30); }, 1, 0},
        {"button_up", 40 - 4, [](const char* t) { return draw_button_up(t, 60, 10, 100, 30); }, 0, -1},
        {"button_down", 40 - 4, [](const char* t) { return draw_button_down(t, 60, 10, 100, 30); }, 0, -1},
        {"panel", 40 - 6, [](const char* t) { return draw_titled_panel(t, 60, 10, 100, 50); }, 0, -1},
    };
    for (const Case& c : cases) {
        bool panel = std::string(c.name) == "panel";
        int text_colour = panel ? 15 : 0;
        // The text's rows inside the outline; the panel's light frame
        // crosses them at both ends.
        auto ink = [&]() { return count_colour(text_colour, 61, 12, 99, 24) - (panel ? 2 * 13 : 0); };
        fill_screen(4);
        EXPECT_EQ(c.draw(of_width(c.room).c_str()), c.drawn) << c.name;
        EXPECT_EQ(ink(), c.room * 10) << c.name;
        fill_screen(4);
        EXPECT_EQ(c.draw(of_width(c.room + 1).c_str()), c.refused) << c.name;
        EXPECT_EQ(ink(), 0) << c.name;
        EXPECT_NE(pixel_at(60, 20), 4) << c.name << ": the frame is drawn all the same";
        EXPECT_EQ(pixel_at(80, 20), panel ? 1 : 7) << c.name;
    }
}

TEST_F(WidgetsTest, LabelBareCutsAtItsFaceAndOpensTheClip) {
    clip_x2 = 300;
    EXPECT_EQ(draw_label_bare("ab", 60, 10, 100, 30), 1);
    EXPECT_EQ(clip_x2, 639);
    EXPECT_EQ(count_colour(0, 75, 13, 84, 22), 100);
}

TEST_F(WidgetsTest, ButtonLooks) {
    draw_button_up("ab", 60, 10, 100, 30);
    EXPECT_EQ(pixel_at(60, 10), 15);
    EXPECT_EQ(pixel_at(60, 29), 15);
    EXPECT_EQ(pixel_at(99, 10), 15);
    EXPECT_EQ(pixel_at(100, 11), 8);
    EXPECT_EQ(pixel_at(61, 30), 8);
    EXPECT_EQ(pixel_at(100, 10), 7);
    EXPECT_EQ(pixel_at(60, 30), 7);
    EXPECT_EQ(count_colour(0, 75, 13, 84, 22), 100);

    fill_screen(4);
    draw_button_down("ab", 60, 10, 100, 30);
    for (int x = 60; x <= 100; x++) EXPECT_EQ(pixel_at(x, 10), 8) << x;
    for (int y = 10; y <= 30; y++) EXPECT_EQ(pixel_at(60, y), 8) << y;
    for (int y = 11; y <= 30; y++) EXPECT_EQ(pixel_at(100, y), 7) << y;
    for (int x = 61; x <= 100; x++) EXPECT_EQ(pixel_at(x, 30), 7) << x;
    // The label one pixel right and one lower.
    int bx1, by1, bx2, by2;
    ASSERT_TRUE(bounds_of(0, 61, 11, 99, 29, &bx1, &by1, &bx2, &by2));
    EXPECT_EQ(bx1, 76);
    EXPECT_EQ(by1, 14);
}

TEST_F(WidgetsTest, SunkenEdges) {
    draw_sunken_edges(10, 10, 20, 20);
    EXPECT_EQ(pixel_at(10, 10), 8);
    EXPECT_EQ(pixel_at(20, 10), 8);  // the top edge comes last
    EXPECT_EQ(pixel_at(10, 20), 8);
    EXPECT_EQ(pixel_at(20, 20), 7);
    EXPECT_EQ(pixel_at(20, 15), 7);
    EXPECT_EQ(pixel_at(15, 20), 7);
    EXPECT_EQ(pixel_at(15, 15), 4);
}

TEST_F(WidgetsTest, TitledPanel) {
    EXPECT_EQ(draw_titled_panel("ab", 100, 100, 200, 160), 0);
    EXPECT_EQ(pixel_at(100, 100), 0);
    EXPECT_EQ(pixel_at(200, 160), 0);
    EXPECT_EQ(pixel_at(101, 101), 15);
    EXPECT_EQ(pixel_at(199, 159), 15);
    EXPECT_EQ(pixel_at(102, 102), 1);
    EXPECT_EQ(pixel_at(198, 120), 1);
    for (int x = 102; x <= 198; x++) EXPECT_EQ(pixel_at(x, 121), 15) << x;
    EXPECT_EQ(pixel_at(102, 122), 7);
    EXPECT_EQ(pixel_at(198, 158), 7);
    int bx1, by1, bx2, by2;
    ASSERT_TRUE(bounds_of(15, 102, 102, 198, 120, &bx1, &by1, &bx2, &by2));
    EXPECT_EQ(bx1, 145);  // 150 - 5
    EXPECT_EQ(by1, 104);
    EXPECT_EQ(bx2, 154);
}

TEST_F(WidgetsTest, NumberAndByteBoxes) {
    struct Case {
        int16_t value;
        int kind;  // 0 number box, 1 byte box, 2 centred number box
        int16_t align;
        int text_x1, text_width;
    } cases[] = {
        {-5, 0, 1, 107, 10},   // "-5" from x1 + 7
        {1234, 0, 3, 200 - 7 - 20, 20},
        {300, 1, 1, 150 - 5, 10},  // "44" centred on (x1 + x2) / 2
        {-1, 1, 3, 150 - 7, 15},   // "255"
        {300, 2, 3, 150 - 7, 15},  // "300" centred, whatever the alignment
        {-1, 2, 1, 150 - 5, 10},   // "-1"
    };
    for (const Case& c : cases) {
        fill_screen(4);
        text_align = c.align;
        if (c.kind == 1) {
            draw_byte_box(c.value, 100, 50, 200, 70);
        } else if (c.kind == 2) {
            draw_centred_number_box(c.value, 100, 50, 200, 70);
        } else {
            draw_number_box(c.value, 100, 50, 200, 70);
        }
        EXPECT_EQ(text_align, c.align) << c.value;
        text_align = 1;
        EXPECT_EQ(pixel_at(100, 50), 0);
        EXPECT_EQ(pixel_at(200, 70), 0);
        EXPECT_EQ(pixel_at(101, 51), 15);
        int bx1, by1, bx2, by2;
        ASSERT_TRUE(bounds_of(0, 101, 51, 199, 69, &bx1, &by1, &bx2, &by2)) << c.value;
        EXPECT_EQ(bx1, c.text_x1) << c.value;
        EXPECT_EQ(bx2 - bx1 + 1, c.text_width) << c.value;
        EXPECT_EQ(by1, 53) << c.value;
        EXPECT_EQ(clip_x1, 0);
        EXPECT_EQ(clip_x2, 639);
        EXPECT_EQ(clip_y2, 479);
    }
}

TEST_F(WidgetsTest, TextBoxCutsTwoPixelsInside) {
    draw_text_box("mmmmmmmmmmmmmm", 100, 50, 150, 56);
    // Text from 107 cut at 148 and at row 54.
    int bx1, by1, bx2, by2;
    ASSERT_TRUE(bounds_of(0, 101, 51, 149, 55, &bx1, &by1, &bx2, &by2));
    EXPECT_EQ(bx1, 107);
    EXPECT_EQ(bx2, 148);
    EXPECT_EQ(by2, 54);
    EXPECT_EQ(pixel_at(149, 53), 15);
    EXPECT_EQ(pixel_at(120, 55), 15);
}

TEST_F(WidgetsTest, ScrollbarMinimumSizes) {
    draw_vscrollbar(0, 0, 5, 5, 0, 0);
    // Widened to 10 and lengthened to 15, so s = 10: up button (0, 0)-(10, 10),
    // down button (0, 5)-(10, 15), the track (0, 5)-(10, 10) drawn over both,
    // and a thumb of length 0 at (5, 15).
    for (int y = 0; y <= 15; y++) EXPECT_EQ(pixel_at(10, y), 0) << "right outline at y " << y;
    for (int y = 0; y <= 15; y++) EXPECT_EQ(pixel_at(0, y), 0) << "left outline at y " << y;
    for (int x = 0; x <= 10; x++) {
        EXPECT_EQ(pixel_at(x, 0), 0) << "top outline at x " << x;
        EXPECT_EQ(pixel_at(x, 5), 0) << "track's top outline at x " << x;
        EXPECT_EQ(pixel_at(x, 10), 0) << "track's bottom outline at x " << x;
        if (x != 5) {
            EXPECT_EQ(pixel_at(x, 15), 0) << "bottom outline at x " << x;
        }
    }
    // The thumb: one pixel, its corners in the face colour, drawn last.
    EXPECT_EQ(pixel_at(5, 15), 7);
    // Raised edges inside the up button, the track and the down button.
    EXPECT_EQ(pixel_at(1, 2), 15);
    EXPECT_EQ(pixel_at(9, 3), 8);
    EXPECT_EQ(pixel_at(1, 7), 15);
    EXPECT_EQ(pixel_at(9, 8), 8);
    EXPECT_EQ(pixel_at(5, 7), 7);
    EXPECT_EQ(pixel_at(1, 12), 15);
    EXPECT_EQ(pixel_at(9, 12), 8);
    // Nothing beyond the widened rectangle.
    for (int y = 0; y <= 16; y++) EXPECT_EQ(pixel_at(11, y), 4) << y;
    for (int x = 0; x <= 11; x++) EXPECT_EQ(pixel_at(x, 16), 4) << x;
}

TEST_F(WidgetsTest, ScrollbarParts) {
    draw_vscrollbar(20, 100, 36, 300, 30, 40);
    // s = 16: up button 100..116, down button 284..300, thumb from
    // 100 + 16 + 30 + 5 = 151 to 191, 5 pixels in from each side.
    EXPECT_EQ(pixel_at(20, 116), 0);
    EXPECT_EQ(pixel_at(20, 284), 0);
    EXPECT_EQ(pixel_at(25, 160), 15);
    EXPECT_EQ(pixel_at(31, 160), 8);
    EXPECT_EQ(pixel_at(28, 151), 15);
    EXPECT_EQ(pixel_at(28, 191), 8);
    EXPECT_EQ(pixel_at(28, 150), 7);
    EXPECT_EQ(pixel_at(28, 192), 7);
}

TEST_F(WidgetsTest, EveryWidgetGivesBackThePointerAsItFoundIt) {
    // Each hide is matched by a show, whether the text fits or not and
    // whether the caller has hidden the pointer already.
    const std::string wide = of_width(200);
    struct Case {
        const char* name;
        std::function<void(void)> draw;
    } cases[] = {
        {"raised edges", [] { draw_raised_edges(10, 10, 50, 30); }},
        {"sunken edges", [] { draw_sunken_edges(10, 10, 50, 30); }},
        {"label", [] { draw_label("ab", 10, 10, 50, 30); }},
        {"label too narrow", [&wide] { draw_label(wide.c_str(), 10, 10, 50, 30); }},
        {"label bare", [] { draw_label_bare("ab", 10, 10, 50, 30); }},
        {"button up", [] { draw_button_up("ab", 10, 10, 50, 30); }},
        {"button up too narrow", [&wide] { draw_button_up(wide.c_str(), 10, 10, 50, 30); }},
        {"button down", [] { draw_button_down("ab", 10, 10, 50, 30); }},
        {"press and release picture", [] { press_picture(10, 10, 50, 30); release_picture(10, 10, 50, 30); }},
        {"panel", [] { draw_titled_panel("ab", 10, 10, 150, 90); }},
        {"panel too narrow", [&wide] { draw_titled_panel(wide.c_str(), 10, 10, 150, 90); }},
        {"text box", [] { draw_text_box("ab", 10, 10, 150, 30); }},
        {"byte box", [] { draw_byte_box(300, 10, 10, 150, 30); }},
        {"scroll bar", [] { draw_vscrollbar(10, 10, 26, 200, 10, 20); }},
        {"tracked button", [] { track_button("ab", 10, 10, 50, 30); }},
        {"tracked picture button", [] { track_picture_button(10, 10, 50, 30); }},
    };
    for (int outer : {0, 1}) {
        for (const Case& c : cases) {
            host_mouse_motion(30, 20);
            if (outer) hide_pointer();
            int level = host_mouse.hidden;
            c.draw();
            EXPECT_EQ(host_mouse.hidden, level) << c.name << (outer ? " inside a hide" : "");
            if (outer) show_pointer();
            EXPECT_TRUE(mouse_driver_visible()) << c.name;
        }
    }
    // The message box, closed by its button.
    mouse(320, 270, 1);
    mouse(320, 270, 0);
    message_box("T", "x", "OK");
    EXPECT_EQ(host_mouse.hidden, 0);
}

// --- press tracking --------------------------------------------------------

// The look of a tracked button from its inner top left pixel: 8 pressed,
// 15 raised.
enum Look { PRESSED = 8, RAISED = 15 };

struct TrackRun {
    std::vector<int> looks;  // the look seen before each step
};

// Records the look at every frame at which the look changed.
void watch_look(TrackRun* run, int x, int y) {
    observer = [run, x, y]() {
        int look = pixel_at(x, y);
        if (run->looks.empty() || run->looks.back() != look) run->looks.push_back(look);
    };
}

TEST_F(WidgetsTest, TrackButtonStates) {
    // Button (100, 100)-(160, 130); its looks are drawn on (101, 101)-(159, 129).
    struct Case {
        const char* name;
        std::vector<Step> script;
        int16_t result;
        std::vector<int> looks;
    } cases[] = {
        {"release inside without leaving",
         {{STEP_MOUSE, 130, 115, 1}, {STEP_WAIT, 3, 0, 0}, {STEP_MOUSE, 130, 115, 0}},
         1, {PRESSED}},
        {"moving within the button redraws nothing",
         {{STEP_MOUSE, 101, 101, 1}, {STEP_MOUSE, 159, 129, 1}, {STEP_MOUSE, 160, 130, 1},
          {STEP_MOUSE, 100, 100, 0}},
         1, {PRESSED}},
        {"leave, then release outside",
         {{STEP_MOUSE, 161, 115, 1}, {STEP_WAIT, 3, 0, 0}, {STEP_MOUSE, 170, 115, 0}},
         0, {PRESSED, RAISED}},
        {"leave, come back, release inside",
         {{STEP_MOUSE, 130, 99, 1}, {STEP_MOUSE, 130, 100, 1}, {STEP_MOUSE, 130, 115, 0}},
         1, {PRESSED, RAISED, PRESSED}},
        {"in and out twice",
         {{STEP_MOUSE, 99, 115, 1}, {STEP_MOUSE, 100, 115, 1}, {STEP_MOUSE, 130, 131, 1},
          {STEP_MOUSE, 130, 130, 1}, {STEP_MOUSE, 200, 200, 0}},
         0, {PRESSED, RAISED, PRESSED, RAISED, PRESSED}},
        {"released at the moment of leaving",
         {{STEP_MOUSE, 130, 131, 0}},
         0, {PRESSED}},
    };
    for (const Case& c : cases) {
        fill_screen(4);
        draw_label("ab", 100, 100, 160, 130);
        host_mouse_motion(130, 115);
        host_mouse_buttons(1);
        steps = c.script;
        next_step = 0;
        TrackRun run;
        watch_look(&run, 101, 101);
        int16_t result = track_button("ab", 100, 100, 160, 130);
        observer = nullptr;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(run.looks, c.looks) << c.name;
        EXPECT_EQ(pixel_at(101, 101), RAISED) << c.name << ": the raised look at the end";
        EXPECT_EQ(pixel_at(100, 100), 0) << c.name << ": the outline stays";
        EXPECT_EQ(count_colour(0, 125, 108, 134, 117), 100) << c.name;
    }
}

TEST_F(WidgetsTest, TrackButtonReleasedOutsideDrawsOnlyOnce) {
    draw_label("ab", 100, 100, 160, 130);
    host_mouse_motion(130, 115);
    host_mouse_buttons(1);
    mouse(200, 115, 1);  // out: raised look
    wait(2);
    mouse(200, 115, 0);  // released outside
    bool marked = false;
    observer = [&marked]() {
        if (!marked && pixel_at(101, 101) == RAISED) {
            put_pixel(120, 120, 13);
            marked = true;
        }
    };
    EXPECT_EQ(track_button("ab", 100, 100, 160, 130), 0);
    EXPECT_TRUE(marked);
    EXPECT_EQ(pixel_at(120, 120), 13) << "the raised look was drawn a second time";
}

TEST_F(WidgetsTest, TrackButtonKeysFromTheLightPoll) {
    // Ctrl held keeps the button pressed with no mouse button down; letting
    // go of Ctrl clicks it.
    draw_label("ab", 100, 100, 160, 130);
    host_mouse_motion(130, 115);
    host_set_ctrl(1);
    wait(10);
    ctrl(0);
    TrackRun run;
    watch_look(&run, 101, 101);
    uint32_t start = host_frame;
    EXPECT_EQ(track_button("ab", 100, 100, 160, 130), 1);
    EXPECT_GE(host_frame - start, 10u);
    EXPECT_EQ(run.looks, std::vector<int>({PRESSED}));

    // The arrow keys move the pointer out of the button while it is held.
    steps.clear();
    next_step = 0;
    host_mouse_motion(157, 115);
    host_mouse_buttons(1);
    key(SCAN_RIGHT, 0);
    wait(3);
    mouse(162, 115, 0);
    run.looks.clear();
    watch_look(&run, 101, 101);
    EXPECT_EQ(track_button("ab", 100, 100, 160, 130), 0);
    EXPECT_EQ(run.looks, std::vector<int>({PRESSED, RAISED}));
    EXPECT_EQ(host_mouse.x, 162);
}

TEST_F(WidgetsTest, TrackButtonWithNoButtonHeldClicksAtOnce) {
    // Enter or Space made the press: the mouse shows no button.
    draw_label("ab", 100, 100, 160, 130);
    host_mouse_motion(130, 115);
    EXPECT_EQ(track_button("ab", 100, 100, 160, 130), 1);
    host_mouse_motion(10, 10);
    EXPECT_EQ(track_button("ab", 100, 100, 160, 130), 0);
}

// A picture under the button: every pixel a different pattern colour.
void paint_pattern(int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) put_pixel((int16_t)x, (int16_t)y, (int16_t)((x * 7 + y * 3) % 16));
}

TEST_F(WidgetsTest, PictureButtonGivesBackItsPixels) {
    struct Case {
        const char* name;
        std::vector<Step> script;
        int16_t result;
    } cases[] = {
        {"release inside", {{STEP_MOUSE, 150, 150, 0}}, 1},
        {"release outside", {{STEP_MOUSE, 250, 150, 1}, {STEP_MOUSE, 250, 150, 0}}, 0},
        {"out and in and out and in",
         {{STEP_MOUSE, 99, 150, 1}, {STEP_MOUSE, 101, 150, 1}, {STEP_MOUSE, 150, 201, 1},
          {STEP_MOUSE, 150, 200, 1}, {STEP_MOUSE, 150, 200, 0}},
         1},
        {"out at release", {{STEP_MOUSE, 150, 201, 1}, {STEP_MOUSE, 150, 170, 1}, {STEP_MOUSE, 30, 30, 0}}, 0},
    };
    for (const Case& c : cases) {
        fill_screen(4);
        // The button (100, 120)-(200, 200), its edges already in the picture.
        paint_pattern(0, 100, 300, 220);
        draw_raised_edges(101, 121, 199, 199);
        std::vector<uint8_t> before = planes();
        int under = pixel_at(150, 150);
        host_mouse_motion(150, 150);
        host_mouse_buttons(1);
        steps = c.script;
        next_step = 0;
        bool seen_moved = false;
        observer = [&seen_moved, under]() {
            if (pixel_at(101, 121) == 8 && pixel_at(151, 151) == under) seen_moved = true;
        };
        EXPECT_EQ(track_picture_button(100, 120, 200, 200), c.result) << c.name;
        observer = nullptr;
        EXPECT_TRUE(seen_moved) << c.name << ": the pressed look moves the area one pixel right and down";
        EXPECT_TRUE(planes() == before) << c.name << ": every pixel comes back";
    }
}

TEST_F(WidgetsTest, PressPictureMovesTheArea) {
    paint_pattern(0, 0, 100, 100);
    std::vector<int> area;
    for (int y = 21; y <= 59; y++)
        for (int x = 21; x <= 59; x++) area.push_back(pixel_at(x, y));
    press_picture(20, 20, 60, 60);
    for (int x = 20; x <= 60; x++) EXPECT_EQ(pixel_at(x, 20), 8) << x;
    for (int y = 20; y <= 60; y++) EXPECT_EQ(pixel_at(20, y), 8) << y;
    size_t i = 0;
    bool same = true;
    for (int y = 22; y <= 60; y++)
        for (int x = 22; x <= 60; x++) same = same && pixel_at(x, y) == area[i++];
    EXPECT_TRUE(same);
    // The column and row just inside the dark edges keep their pixels.
    EXPECT_EQ(pixel_at(21, 40), (21 * 7 + 40 * 3) % 16);
    EXPECT_EQ(pixel_at(40, 21), (40 * 7 + 21 * 3) % 16);
}

// --- message box -----------------------------------------------------------

TEST_F(WidgetsTest, MessageBoxPlacesItsTextAndWaitsForItsButton) {
    struct Case {
        int width, x;
    } cases[] = {{233, 204}, {234, 203}, {20, 310}, {400, 203}};
    for (const Case& c : cases) {
        fill_screen(4);
        steps.clear();
        next_step = 0;
        host_mouse_motion(10, 10);
        host_mouse_buttons(0);
        int text_x1 = -1, text_x2 = -1;
        bool box_seen = false;
        observer = [&]() {
            if (box_seen) return;
            int by1, by2;
            if (bounds_of(0, 202, 224, 437, 236, &text_x1, &by1, &text_x2, &by2)) box_seen = true;
        };
        mouse(320, 270, 1);
        mouse(320, 270, 0);
        message_box("T", of_width(c.width).c_str(), "OK");
        observer = nullptr;
        ASSERT_TRUE(box_seen);
        EXPECT_EQ(text_x1, c.x) << c.width;
        EXPECT_EQ(text_x2, std::min(c.x + c.width - 1, 437)) << c.width;
        EXPECT_EQ(clip_x2, 639);
        // The box is cleared to the face colour when it closes.
        EXPECT_EQ(count_colour(7, 200, 190, 439, 290), 240 * 101) << c.width;
        EXPECT_EQ(pixel_at(199, 190), 4);
    }
}

TEST_F(WidgetsTest, MessageBoxButtonOutlineStartsNoPress) {
    host_mouse_motion(10, 10);
    std::vector<int> looks;
    observer = [&looks]() {
        int look = pixel_at(296, 261);
        if (looks.empty() || looks.back() != look) looks.push_back(look);
    };
    mouse(295, 270, 1);  // on the outline: nothing
    wait(3);
    mouse(295, 270, 0);
    mouse(320, 279, 1);  // inside: pressed
    mouse(345, 279, 1);  // on the outline while tracking: still inside
    wait(3);
    mouse(345, 279, 0);
    message_box("T", "x", "OK");
    observer = nullptr;
    EXPECT_EQ(looks, std::vector<int>({RAISED, PRESSED}));
    EXPECT_EQ(next_step, steps.size()) << "the box closed before the second click";
}

}  // namespace
