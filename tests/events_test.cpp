// The event polls on scripted keys and mouse, the clock in the top bar and
// its change of day, the status-line hints, the repaint of the main screen
// from the save area, the quit question and the about box.
#include "widgets_harness.h"

#include <string>

#include "runtime/catalogue.h"
#include "savegame/slots.h"
#include "screen/polls.h"
#include "screen/widgets.h"
#include "shell/main_menu.h"

namespace {

using namespace harness;

// Message k is an 'm' and k % 100 times 'i': 8 + k % 100 pixels wide in the
// test font.
int message_width(int k) { return 8 + k % 100; }

class EventsTest : public Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        std::vector<uint8_t> file;
        for (int k = 0; k < 300; k++) {
            file.push_back('m');
            file.insert(file.end(), (size_t)(k % 100), 'i');
            file.push_back(0);
        }
        readers_test::write_file("TEST.MSG", file);
        ASSERT_EQ(load_catalogue("TEST.MSG"), 0);
        last_hint = -1;
        last_time_text[0] = 0;
        host_mouse_motion(320, 240);
    }
    void TearDown() override {
        release_catalogue();
        Screen::TearDown();
    }

    // One pass of a screen loop: read the mouse, then the poll.
    MouseState poll(bool light = false) {
        MouseState m = read_mouse();
        if (light) {
            poll_events_light(&m.x, &m.y, &m.buttons);
        } else {
            poll_events(&m.x, &m.y, &m.buttons);
        }
        return m;
    }
};

TEST_F(EventsTest, ArrowKeysMoveThePointerWithinTheirLimits) {
    struct Case {
        int scan, x, y, to_x, to_y;
    } cases[] = {
        {SCAN_UP, 100, 6, 100, 1},      {SCAN_UP, 100, 5, 100, 5},
        {SCAN_DOWN, 100, 473, 100, 478}, {SCAN_DOWN, 100, 474, 100, 474},
        {SCAN_LEFT, 6, 100, 1, 100},    {SCAN_LEFT, 5, 100, 5, 100},
        {SCAN_RIGHT, 633, 100, 638, 100}, {SCAN_RIGHT, 634, 100, 634, 100},
    };
    for (bool light : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "scan " << c.scan << " at " << c.x << "," << c.y
                                            << (light ? " light" : ""));
            host_mouse_motion(c.x, c.y);
            host_push_key((uint8_t)c.scan, 0);
            MouseState m = poll(light);
            EXPECT_EQ(m.x, c.to_x);
            EXPECT_EQ(m.y, c.to_y);
            EXPECT_EQ(host_mouse.x, c.to_x);
            EXPECT_EQ(host_mouse.y, c.to_y);
            EXPECT_EQ(m.buttons, 0);
            EXPECT_FALSE(bios_key_ready()) << "the key is taken";
        }
    }
}

TEST_F(EventsTest, KeysThatPress) {
    struct Case {
        const char* name;
        int scan, character;
        bool light;
        uint16_t buttons;
        bool left_waiting;
    } cases[] = {
        {"Insert", SCAN_INSERT, 0, false, 1, false},
        {"Insert light", SCAN_INSERT, 0, true, 1, false},
        {"Space", 0x39, 32, false, 1, false},
        {"Space light", 0x39, 32, true, 0, true},
        {"Enter", 0x1C, 13, false, 1, false},
        {"Enter light", 0x1C, 13, true, 0, true},
        {"a letter", 0x1E, 'a', false, 0, false},
        {"a letter light", 0x1E, 'a', true, 0, true},
        {"F1", SCAN_F1, 0, false, 0, false},
        {"Esc light", 0x01, 27, true, 0, true},
    };
    for (const Case& c : cases) {
        while (bios_key_ready()) bios_read_key();
        host_push_key((uint8_t)c.scan, (uint8_t)c.character);
        MouseState m = poll(c.light);
        EXPECT_EQ(m.buttons, c.buttons) << c.name;
        EXPECT_EQ(bios_key_ready() != 0, c.left_waiting) << c.name;
        EXPECT_EQ(m.x, 320) << c.name;
    }
    // Ctrl counts as a held button on every poll while it is down.
    while (bios_key_ready()) bios_read_key();
    host_set_ctrl(1);
    for (bool light : {false, true, false}) EXPECT_EQ(poll(light).buttons, 1) << light;
    host_set_ctrl(0);
    EXPECT_EQ(poll().buttons, 0);
}

TEST_F(EventsTest, EscTheCloseBoxAndTheWindowEndTheProgram) {
    EXPECT_EXIT(
        {
            host_push_key(0x01, 27);
            poll();
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            draw_label("\xBA", 103, 103, 119, 119);
            host_mouse_motion(103, 119);
            host_mouse_buttons(1);
            mouse(110, 110, 0);
            poll();
        },
        testing::ExitedWithCode(1), "");
    // The window's close button, in both polls: every loop ends on it.
    for (bool light : {false, true}) {
        EXPECT_EXIT(
            {
                host_request_close();
                poll(light);
            },
            testing::ExitedWithCode(1), "");
    }
    // Also while a loop only waits for the button to be let go, or tracks
    // a press on a picture without a poll.
    EXPECT_EXIT(
        {
            host_mouse_buttons(1);
            host_request_close();
            wait_for_release();
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            host_mouse_motion(150, 150);
            host_mouse_buttons(1);
            host_request_close();
            track_picture_button(102, 122, 247, 245);
        },
        testing::ExitedWithCode(1), "");
    // A press on the close box let go outside it goes on.
    draw_label("\xBA", 103, 103, 119, 119);
    host_mouse_motion(110, 110);
    host_mouse_buttons(1);
    mouse(130, 110, 1);
    mouse(130, 110, 0);
    poll();
    EXPECT_EQ(next_step, steps.size());
    EXPECT_EQ(pixel_at(104, 104), 15) << "the close box is raised again";
}

// A backend whose input comes as taps: press and release together in one
// pump, the pump number tap_at of the run (counted from 1).
int pumps;
int tap_at;
int tap_x, tap_y;
void tap_pump(void) {
    if (++pumps != tap_at) return;
    host_mouse_motion(tap_x, tap_y);
    host_mouse_buttons(1);
    host_mouse_buttons(0);
}
const HostBackend tap_backend = {
    "taps", open_display_ok, nothing, tap_pump, advance, advance, pointer_moved, clock, nothing, nullptr, nullptr, nullptr,
};

// A tap counts exactly once wherever it lands in a pass of a screen loop
// (the loop's read, the poll's keyboard looks, the close box's look): the
// screen sees it once, and a tap on the close box ends the program.
TEST_F(EventsTest, TapsCountOnceAtEveryPhaseOfALoopPass) {
    draw_label("\xBA", 103, 103, 119, 119);
    host = &tap_backend;
    for (bool light : {false, true}) {
        for (tap_at = 1; tap_at <= 8; tap_at++) {
            SCOPED_TRACE(testing::Message() << "tap at pump " << tap_at << (light ? " light" : ""));
            pumps = 0;
            tap_x = 300, tap_y = 300;
            int seen = 0;
            for (int pass = 0; pass < 6; pass++) {
                MouseState m = poll(light);
                if (m.buttons) {
                    seen++;
                    EXPECT_EQ(m.x, 300);
                }
            }
            EXPECT_EQ(seen, 1);
            if (light) continue;
            EXPECT_EXIT(
                {
                    pumps = 0;
                    tap_x = 110;
                    tap_y = 110;
                    for (int pass = 0; pass < 6; pass++) poll();
                    exit(7);
                },
                testing::ExitedWithCode(1), "");
        }
    }
    host = &backend;
}

TEST_F(EventsTest, HintsRedrawOnlyWhenTheyChange) {
    auto hint_width = [](void) {
        int x1, y1, x2, y2;
        if (!bounds_of(0, 2, 459, 637, 477, &x1, &y1, &x2, &y2)) return 0;
        EXPECT_EQ(x1, 10);
        EXPECT_EQ(y1, 461);
        return x2 - x1 + 1;
    };
    text_align = 2;
    show_hint(196);
    EXPECT_EQ(text_align, 2);
    text_align = 1;
    EXPECT_EQ(last_hint, 196);
    EXPECT_EQ(hint_width(), message_width(196));
    EXPECT_EQ(pixel_at(0, 457), 0);
    EXPECT_EQ(pixel_at(639, 479), 0);
    put_pixel(600, 470, 13);  // a mark that only a redraw wipes out
    show_hint(196);
    EXPECT_EQ(pixel_at(600, 470), 13);
    show_hint(197);
    EXPECT_EQ(pixel_at(600, 470), 7);
    EXPECT_EQ(hint_width(), message_width(197));
    clear_hint();
    EXPECT_EQ(last_hint, -1);
    EXPECT_EQ(hint_width(), 0);
    put_pixel(600, 470, 13);
    clear_hint();
    EXPECT_EQ(pixel_at(600, 470), 13);
}

TEST_F(EventsTest, ClockRedrawsTheTimeOnceASecond) {
    poll();
    EXPECT_STREQ(time_text, "12:00:00");
    EXPECT_STREQ(last_time_text, "12:00:00");
    EXPECT_EQ(pixel_at(529, 0), 0);
    EXPECT_EQ(pixel_at(639, 27), 0);
    put_pixel(630, 20, 13);
    put_pixel(400, 20, 13);
    poll();
    EXPECT_EQ(pixel_at(630, 20), 13) << "same second: not redrawn";
    clock_base_seconds += 1;
    poll();
    EXPECT_STREQ(last_time_text, "12:00:01");
    EXPECT_EQ(pixel_at(630, 20), 7);
    EXPECT_EQ(pixel_at(400, 20), 13) << "the date waits for midnight";
    // Text centred in the box: "12:00:01" is 40 pixels wide.
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds_of(0, 531, 2, 637, 25, &x1, &y1, &x2, &y2));
    EXPECT_EQ(x1, 584 - 20);
    EXPECT_EQ(y1, 6);
    // The pointer over the box makes no difference to what is drawn.
    host_mouse_motion(600, 10);
    clock_base_seconds += 1;
    poll(true);
    EXPECT_STREQ(last_time_text, "12:00:02");
    EXPECT_EQ(pixel_at(630, 20), 7);
}

TEST_F(EventsTest, DateChangesAtMidnight) {
    struct Case {
        const char* name;
        long before, after;  // seconds since midnight of the first day
        bool redrawn;
    } cases[] = {
        {"23:59:59 to 00:00:00", 86399, 86400, true},
        {"a poll only at 00:00:01", 86399, 86401, true},
        {"no poll in the first two seconds", 86398, 86405, true},
        {"an ordinary second", 86398, 86399, false},
    };
    for (const Case& c : cases) {
        clock_base_seconds = c.before;
        host_frame = 0;
        poll();
        format_date(date_text);
        draw_label(date_text, 300, 0, 529, 27);
        std::string old_date = date_text;
        put_pixel(400, 20, 13);
        clock_base_seconds = c.after;
        poll();
        EXPECT_EQ(pixel_at(400, 20) != 13, c.redrawn) << c.name;
        EXPECT_EQ(std::string(date_text) != old_date, c.redrawn) << c.name;
    }
}

// The save area holds a stripe pattern in the menu area's copy.
void fill_save_area(void) {
    clip_y2 = 818;
    for (int y = 500; y <= 789; y++) fill_box(0, (int16_t)y, 639, (int16_t)y, (int16_t)(y % 3 + 9));
    clip_y2 = 479;
}

bool menu_area_restored(int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++)
            if (pixel_at(x, y) != (y + 400) % 3 + 9) return false;
    return true;
}

TEST_F(EventsTest, RestoreRepaintsOnlyInsideItsRectangle) {
    fill_save_area();
    restore_main_screen(150, 150, 489, 329);
    EXPECT_TRUE(menu_area_restored(150, 150, 489, 329));
    EXPECT_EQ(pixel_at(149, 200), 4);
    EXPECT_EQ(pixel_at(490, 200), 4);
    EXPECT_EQ(pixel_at(300, 149), 4);
    EXPECT_EQ(pixel_at(10, 10), 4) << "the top bar lies outside";
    EXPECT_EQ(pixel_at(10, 470), 4) << "the status line lies outside";
    EXPECT_EQ(clip_x1, 0);
    EXPECT_EQ(clip_y1, 0);
    EXPECT_EQ(clip_x2, 639);
    EXPECT_EQ(clip_y2, 479);
}

TEST_F(EventsTest, RedrawMainScreen) {
    fill_save_area();
    strcpy(current_game_name, "mii");
    show_hint(5);
    redraw_main_screen();
    EXPECT_TRUE(menu_area_restored(0, 100, 639, 102));
    EXPECT_TRUE(menu_area_restored(0, 120, 102, 389));
    // The close box is drawn before the menu area comes back over it.
    EXPECT_TRUE(menu_area_restored(103, 103, 119, 119));
    EXPECT_EQ(pixel_at(0, 390), 4);
    EXPECT_EQ(pixel_at(0, 0), 0);
    EXPECT_EQ(pixel_at(300, 27), 0);
    EXPECT_EQ(pixel_at(529, 27), 0);
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds_of(0, 2, 2, 298, 25, &x1, &y1, &x2, &y2));
    EXPECT_EQ(x1, 150 - 5);
    EXPECT_EQ(x2 - x1 + 1, 10);
    EXPECT_EQ(count_colour(0, 2, 459, 637, 477), 0) << "the status line is empty";
    EXPECT_EQ(clip_y2, 479);
}

TEST_F(EventsTest, PollsAndRepaintsGiveBackThePointerAsTheyFoundIt) {
    fill_save_area();
    struct Case {
        const char* name;
        std::function<void(void)> run;
    } cases[] = {
        {"clock with the pointer over the time box", [this] {
             host_mouse_motion(600, 10);
             clock_base_seconds += 1;
             poll();
         }},
        {"clock with the pointer elsewhere", [this] {
             host_mouse_motion(100, 300);
             clock_base_seconds += 1;
             poll(true);
         }},
        {"hint and clear", [] { show_hint(7); show_hint(8); clear_hint(); }},
        {"restore", [] { restore_main_screen(100, 100, 539, 379); }},
    };
    for (int outer : {0, 1}) {
        for (const Case& c : cases) {
            if (outer) hide_pointer();
            int level = host_mouse.hidden;
            c.run();
            EXPECT_EQ(host_mouse.hidden, level) << c.name << (outer ? " inside a hide" : "");
            if (outer) show_pointer();
            EXPECT_TRUE(mouse_driver_visible()) << c.name;
        }
    }
}

TEST_F(EventsTest, QuitQuestion) {
    struct Case {
        const char* name;
        std::vector<Step> script;
        int16_t result;
    } cases[] = {
        {"yes", {{STEP_MOUSE, 275, 230, 1}, {STEP_MOUSE, 275, 230, 0}}, 1},
        {"no", {{STEP_MOUSE, 340, 220, 1}, {STEP_MOUSE, 390, 240, 0}}, 0},
        {"no after a press let go outside yes and one above the buttons",
         {{STEP_MOUSE, 275, 230, 1}, {STEP_MOUSE, 200, 230, 0}, {STEP_MOUSE, 275, 219, 1},
          {STEP_MOUSE, 275, 219, 0}, {STEP_MOUSE, 360, 230, 1}, {STEP_MOUSE, 360, 230, 0}},
         0},
        {"Enter over yes", {{STEP_MOUSE, 275, 230, 0}, {STEP_KEY, 0x1C, 13, 0}}, 1},
    };
    for (const Case& c : cases) {
        fill_screen(4);
        fill_save_area();
        host_mouse_motion(10, 400);
        steps = c.script;
        next_step = 0;
        bool looked = false;
        observer = [&looked]() {
            if (looked) return;
            looked = true;
            EXPECT_EQ(pixel_at(200, 150), 0);
            EXPECT_EQ(pixel_at(202, 160), 1);
            int x1, y1, x2, y2;
            ASSERT_TRUE(bounds_of(15, 202, 152, 437, 170, &x1, &y1, &x2, &y2));
            EXPECT_EQ(x1, 319 - message_width(12) / 2);
            EXPECT_EQ(y1, 154);
            ASSERT_TRUE(bounds_of(0, 202, 180, 437, 215, &x1, &y1, &x2, &y2));
            EXPECT_EQ(x1, 320 - message_width(32) / 2);
            EXPECT_EQ(y1, 190);
            EXPECT_EQ(pixel_at(250, 220), 0);
            EXPECT_EQ(pixel_at(390, 240), 0);
        };
        EXPECT_EQ(confirm_quit(), c.result) << c.name;
        observer = nullptr;
        EXPECT_TRUE(looked);
        EXPECT_EQ(next_step, steps.size()) << c.name;
        EXPECT_EQ(menu_area_restored(100, 100, 539, 379), c.result == 0) << c.name;
    }
}

TEST_F(EventsTest, AboutBox) {
    fill_save_area();
    host_mouse_motion(639, 479);
    mouse(295, 270, 1);  // the OK button's outline
    mouse(295, 270, 0);
    mouse(300, 265, 1);
    mouse(300, 265, 0);
    bool looked = false;
    observer = [&looked]() {
        if (looked) return;
        looked = true;
        int x1, y1, x2, y2;
        ASSERT_TRUE(bounds_of(0, 177, 200, 462, 222, &x1, &y1, &x2, &y2));
        EXPECT_EQ(x1, 320 - message_width(97) / 2);
        EXPECT_EQ(y1, 210);
        ASSERT_TRUE(bounds_of(0, 177, 225, 462, 245, &x1, &y1, &x2, &y2));
        EXPECT_EQ(x1, 320 - message_width(98) / 2);
        EXPECT_EQ(y1, 230);
        EXPECT_EQ(pixel_at(175, 172), 0);
        EXPECT_EQ(pixel_at(464, 288), 0);
        EXPECT_EQ(pixel_at(295, 260), 0);
    };
    show_about_box();
    observer = nullptr;
    EXPECT_TRUE(looked);
    EXPECT_EQ(next_step, steps.size());
    EXPECT_TRUE(menu_area_restored(100, 100, 539, 379));
}

}  // namespace

namespace {

// A loop that waits only for input and the clock lets its idle polls rest
// until the clock's next second, while the headless clock still takes one
// frame an idle poll; held input or a retrace since the last poll keeps
// it awake. A paced loop's note asks for the tick of its next picture, or
// of the next second when that comes first, and each retrace still takes
// exactly one frame.
TEST_F(EventsTest, RestingLoopsAskForTheNextSecondAndKeepTheirFrames) {
    use_headless_backend();
    headless_waits = {};
    host_frame = 70;
    wait_vertical_retrace();
    ASSERT_EQ(host_frame, 71u);
    poll();
    EXPECT_EQ(headless_waits.input_waits, 0u) << "the first poll after a retrace does not rest";
    for (int i = 0; i < 8; i++) poll();
    EXPECT_GT(headless_waits.input_waits, 0u);
    EXPECT_EQ(headless_waits.input_due, 120u);
    EXPECT_EQ(host_frame, 71u + headless_waits.input_waits) << "one frame a rest, as for any idle poll";

    host_set_ctrl(1);
    uint32_t waits = headless_waits.input_waits;
    for (int i = 0; i < 8; i++) poll();
    EXPECT_EQ(headless_waits.input_waits, waits) << "Ctrl held";
    host_set_ctrl(0);
    poll();

    host_frame = 200;
    note_quiet_passes(10);
    wait_vertical_retrace();
    EXPECT_EQ(headless_waits.retrace_due, 210u);
    EXPECT_EQ(host_frame, 201u);
    note_quiet_passes(100);
    wait_vertical_retrace();
    EXPECT_EQ(headless_waits.retrace_due, 240u) << "the clock's next second comes first";
    EXPECT_EQ(host_frame, 202u);
    headless_waits.retrace_due = 0;
    wait_vertical_retrace();
    EXPECT_EQ(headless_waits.retrace_due, 0u) << "a retrace without a note is a plain tick";
    EXPECT_EQ(host_frame, 203u);
}

}  // namespace
