// The editor kit: the plus and minus buttons' repeat timing (with a
// stand-in animated screen counting passes), their step rules, greyed
// faces, the base tabs, base name editing and the failure boxes.
#include "widgets_harness.h"

#include <string>

#include "editors/editor_kit.h"
#include "editors/run_state.h"
#include "runtime/catalogue.h"
#include "savegame/bases.h"
#include "savegame/gamefile.h"
#include "savegame/slots.h"
#include "screen/polls.h"
#include "screen/widgets.h"

namespace {

using namespace harness;
using readers_test::Bytes;

using KitTest = Screen;

TEST(StepRules, PlusAndMinus) {
    struct Case {
        const StepRule& rule;
        int16_t value, direction, result;
    } cases[] = {
        {STEP_BYTE, 0, STEP_PLUS, 1},          {STEP_BYTE, 254, STEP_PLUS, 255},
        {STEP_BYTE, 255, STEP_PLUS, 0},        {STEP_BYTE, 1, STEP_MINUS, 0},
        {STEP_BYTE, 0, STEP_MINUS, 255},       {STEP_TENS_TO_110, 100, STEP_PLUS, 110},
        {STEP_TENS_TO_110, 110, STEP_PLUS, 0}, {STEP_TENS_TO_110, 105, STEP_PLUS, 0},
        {STEP_TENS_TO_110, 250, STEP_PLUS, 4},  // 8-bit: 260 is 4
        {STEP_TENS_TO_110, 10, STEP_MINUS, 0}, {STEP_TENS_TO_110, 9, STEP_MINUS, 110},
        {STEP_TENS_TO_110, 0, STEP_MINUS, 110}, {STEP_COUNT_9999, 9998, STEP_PLUS, 9999},
        {STEP_COUNT_9999, 9999, STEP_PLUS, 0}, {STEP_COUNT_9999, 12000, STEP_PLUS, 0},
        {STEP_COUNT_9999, -5, STEP_PLUS, -4},  {STEP_COUNT_9999, 1, STEP_MINUS, 0},
        {STEP_COUNT_9999, 0, STEP_MINUS, 9999}, {STEP_COUNT_9999, -5, STEP_MINUS, 9999},
        {STEP_COUNT_9999, 12000, STEP_MINUS, 11999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(step_value(c.rule, c.value, c.direction), c.result)
            << c.rule.amount << "/" << c.rule.limit << " " << c.value << " " << c.direction;
    }
}

// A stand-in animated screen: counts passes, lets go of the mouse button
// and of Ctrl at given passes.
struct StandIn {
    std::vector<std::pair<int16_t, uint32_t>> calls;  // phase, frame
    int passes = 0;
    int release_mouse_at = -1, release_ctrl_at = -1;
} stand_in;

void stand_in_hook(int16_t phase, int16_t arg, int16_t, int16_t) {
    EXPECT_EQ(arg, 7);
    stand_in.calls.push_back({phase, host_frame});
    if (phase != FRAME_DRAW) return;
    stand_in.passes++;
    if (stand_in.passes == stand_in.release_mouse_at) host_mouse_buttons(0);
    if (stand_in.passes == stand_in.release_ctrl_at) host_set_ctrl(0);
}

// The passes (1-based) in which a step fell due.
std::vector<int> repeat_steps(int16_t delay, int release_mouse_at, int release_ctrl_at) {
    stand_in = StandIn();
    stand_in.release_mouse_at = release_mouse_at;
    stand_in.release_ctrl_at = release_ctrl_at;
    FieldHook hook = {BASE_SCREEN, stand_in_hook, 7};
    std::vector<int> due;
    RepeatState repeat = start_repeat(delay, &hook);
    while (next_repeat_step(&repeat) && due.size() < 100) due.push_back(stand_in.passes);
    return due;
}

TEST_F(KitTest, RepeatComesAfterTheFirstDelayThenEveryThreeFrames) {
    host_mouse_motion(300, 300);
    host_mouse_buttons(1);
    // Let go during pass 30: that pass still counts, the next one sees the
    // button up and is the last.
    EXPECT_EQ(repeat_steps(REPEAT_DELAY, 30, -1), std::vector<int>({18, 21, 24, 27, 30}));
    EXPECT_EQ(stand_in.passes, 31);
    host_mouse_buttons(1);
    EXPECT_EQ(repeat_steps(REPEAT_DELAY_STORES, 29, -1), std::vector<int>({23, 26, 29}));

    // Each pass steps the animation, waits one retrace, then draws.
    ASSERT_EQ(stand_in.calls.size(), 60u);
    for (size_t i = 0; i < stand_in.calls.size(); i += 2) {
        EXPECT_EQ(stand_in.calls[i].first, FRAME_STEP);
        EXPECT_EQ(stand_in.calls[i + 1].first, FRAME_DRAW);
        EXPECT_EQ(stand_in.calls[i + 1].second, stand_in.calls[i].second + 1);
    }

    // A released button before the first repeat: one pass, no step.
    host_mouse_buttons(0);
    EXPECT_EQ(repeat_steps(REPEAT_DELAY, -1, -1), std::vector<int>());
    EXPECT_EQ(stand_in.passes, 1);
}

TEST_F(KitTest, CtrlHeldKeepsTheRepeatGoing) {
    host_mouse_motion(300, 300);
    host_mouse_buttons(1);
    host_set_ctrl(1);
    // Ctrl is read by the same pass's poll, after the drawing: the pass in
    // which it is let go is the last.
    EXPECT_EQ(repeat_steps(REPEAT_DELAY, 2, 24), std::vector<int>({18, 21, 24}));
    EXPECT_EQ(stand_in.passes, 24);
}

TEST_F(KitTest, GreyFaceByParity) {
    for (int16_t parity : {GREY_EVEN, GREY_ODD}) {
        fill_screen(4);
        grey_face({172, 357, 227, 373}, parity);
        int wrong = 0;
        for (int y = 350; y <= 380; y++)
            for (int x = 165; x <= 235; x++) {
                bool inside = x >= 172 && x <= 227 && y >= 357 && y <= 373;
                int expected = inside && (x + y) % 2 == parity ? 7 : 4;
                wrong += pixel_at(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << parity;
    }
}

TEST_F(KitTest, BaseTabsPressedCurrentAndGreyedMissing) {
    fill_screen(4);
    draw_base_tabs(1, 3);
    // Tab 1 pressed: dark edge at the top of its face; tab 0 and 2 raised.
    EXPECT_EQ(pixel_at(400, 134), 8);
    EXPECT_EQ(pixel_at(380, 134), 15);
    EXPECT_EQ(pixel_at(420, 134), 15);
    // Tabs 3 to 7 greyed on x + y odd within their faces, from 372 + 20k.
    for (int k = 0; k < 8; k++) {
        int greyed = 0, stray = 0;
        for (int y = 135; y <= 151; y++)
            for (int x = 370 + 20 * k; x <= 390 + 20 * k; x++) {
                bool in_face = x >= (k == 0 ? 371 : 372 + 20 * k) && x <= 388 + 20 * k;
                if (in_face && (x + y) % 2 == 1) {
                    greyed += pixel_at(x, y) == 7;
                } else if (k >= 3 && pixel_at(x, y) == 7 && !in_face) {
                    stray += x != 389 + 20 * k && x != 390 + 20 * k;  // the edges' own face corner pixels
                }
            }
        int face_odd = 0;
        for (int y = 135; y <= 151; y++)
            for (int x = (k == 0 ? 371 : 372 + 20 * k); x <= 388 + 20 * k; x++) face_odd += (x + y) % 2;
        if (k >= 3) {
            EXPECT_EQ(greyed, face_odd) << k;
            EXPECT_EQ(stray, 0) << k << ": grey outside the face";
        } else {
            EXPECT_LT(greyed, face_odd) << k;  // a plain face has its label and edges too
        }
    }

    // The pressed look moves; no base at all greys tab 0 too, which stays usable.
    move_base_tab(1, 2, 3);
    EXPECT_EQ(pixel_at(400, 134), 15);
    EXPECT_EQ(pixel_at(420, 134), 8);
    fill_screen(4);
    draw_base_tabs(0, 0);
    EXPECT_EQ(pixel_at(371, 136), 7);
    EXPECT_TRUE(base_tab_usable(0, 0));
    EXPECT_FALSE(base_tab_usable(1, 1));
    EXPECT_TRUE(base_tab_usable(1, 2));
}

TEST(BaseTabs, RegionsHintsAndDisabledState) {
    EXPECT_EQ(base_tab_at(380, 143), 0);
    EXPECT_EQ(base_tab_at(390, 143), NO_REGION);  // the line between tabs 0 and 1
    EXPECT_EQ(base_tab_at(529, 152), 7);
    EXPECT_EQ(base_tab_at(380, 133), NO_REGION);
    struct Case {
        int16_t count, tab, hint;
    } cases[] = {{0, 0, 206}, {0, 1, 207}, {1, 0, 206}, {1, 1, 207}, {2, 1, 206}, {8, 7, 206}, {7, 7, 207}};
    for (const Case& c : cases) {
        RegionMask disabled = base_tabs_disabled(c.count);
        EXPECT_EQ(region_hint(base_tab_regions[c.tab], region_disabled(disabled, c.tab)), c.hint)
            << c.count << " " << c.tab;
        EXPECT_EQ(base_tab_regions[c.tab].action, c.tab);
    }
}

TEST_F(KitTest, HoverRegionsShowTheHintOfTheStateTheRegionIsIn) {
    const Region table[] = {
        {{10, 10, 50, 30}, 300, 0, NO_RECT, 301},
        {{50, 10, 90, 30}, NO_HINT, 1, NO_RECT, NO_HINT},
        {{10, 10, 90, 30}, 302, 2, NO_RECT, NO_HINT},  // behind the first two
    };
    struct Case {
        int16_t x, y;
        RegionMask disabled;
        int16_t region, hint;
    } cases[] = {
        {30, 20, 0, 0, 300}, {30, 20, 1, 0, 301},   {70, 20, 0, 1, -1}, {50, 20, 0, 2, 302},  // the shared edge
        {10, 20, 0, NO_REGION, -1},                 {30, 30, 0, NO_REGION, -1},
    };
    for (const Case& c : cases) {
        show_hint(299);
        EXPECT_EQ(hover_regions(table, 3, c.disabled, c.x, c.y), c.region) << c.x << "," << c.y;
        EXPECT_EQ(last_hint, c.hint) << c.x << "," << c.y;
    }
}

TEST(RunState, ClearsAsEachScreenSays) {
    stores_clipboard.filled = 1;
    stores_clipboard.words[95] = 9;
    layout_clipboard.filled = 1;
    layout_clipboard.bytes[73] = 1;
    attribute_clipboard.valid = 1;
    attribute_clipboard.values[10] = 3;
    soldier_list_top = 12;
    option_marks = MARK_FINISHED | MARK_ONE_DAY | MARK_CRAFT | MARK_LAYOUT_COPIED;
    clear_day_marks();
    EXPECT_EQ(option_marks, MARK_CRAFT | MARK_LAYOUT_COPIED);
    clear_option_marks();  // the game selection: the marks only
    EXPECT_EQ(option_marks, 0);
    EXPECT_EQ(stores_clipboard.filled, 1);
    EXPECT_EQ(layout_clipboard.filled, 1);
    EXPECT_EQ(attribute_clipboard.valid, 1);
    EXPECT_EQ(soldier_list_top, 12);
    clear_run_state();  // start-up: everything
    EXPECT_EQ(stores_clipboard.filled, 0);
    EXPECT_EQ(stores_clipboard.words[95], 0);
    EXPECT_EQ(layout_clipboard.filled, 0);
    EXPECT_EQ(layout_clipboard.bytes[73], 0);
    EXPECT_EQ(attribute_clipboard.valid, 0);
    EXPECT_EQ(attribute_clipboard.values[10], 0);
    EXPECT_EQ(soldier_list_top, 0);
}

// A catalogue whose failure texts are easy to tell apart by their width.
class KitBoxTest : public Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        Bytes texts;
        for (int k = 0; k < 445; k++) {
            std::string t = k == 80 ? "L%s" : k == 83 ? "S%s" : k == 84 ? "none" : k == 15 ? "OK"
                            : k == 441 ? "R%s" : k == 443 ? "D%s" : "";
            if (k > 0) texts.push_back('\n');  // the byte after each NUL starts no text
            texts.insert(texts.end(), t.begin(), t.end());
            texts.push_back(0);
        }
        readers_test::write_file("TEST.MSG", texts);
        ASSERT_EQ(load_catalogue("TEST.MSG"), 0);
        ASSERT_EQ(alloc_game_buffers(), 0);
        saved_dir_text = current_save_dir;
    }
    void TearDown() override {
        snprintf(current_save_dir, SAVE_DIR_SIZE, "%s", saved_dir_text.c_str());
        free_game_buffers();
        release_catalogue();
        Screen::TearDown();
    }
    std::string saved_dir_text;

    // The width of the text that a message box showed, its OK pressed.
    int box_text_width(void (*show)(const char*), const char* file_name) {
        steps.clear();
        next_step = 0;
        host_mouse_motion(10, 10);
        host_mouse_buttons(0);
        int width = -1;
        observer = [&] {
            int bx1, by1, bx2, by2;
            if (width < 0 && bounds_of(0, 202, 224, 437, 236, &bx1, &by1, &bx2, &by2)) width = bx2 - bx1 + 1;
        };
        mouse(320, 270, 1);
        mouse(320, 270, 0);
        show(file_name);
        observer = nullptr;
        return width;
    }
};

TEST_F(KitBoxTest, LoadAndSaveFailureTexts) {
    current_save_dir[0] = 0;
    EXPECT_EQ(box_text_width(show_load_failure, "BASE.DAT"), 4 * 5);  // "none"
    snprintf(current_save_dir, SAVE_DIR_SIZE, "GAME_3\\");
    EXPECT_EQ(box_text_width(show_load_failure, "BASE.DAT"), (int)strlen("LGAME_3\\BASE.DAT") * 5);
    EXPECT_EQ(box_text_width(show_save_failure, "SOLDIER.DAT"), (int)strlen("SGAME_3\\SOLDIER.DAT") * 5);
    EXPECT_EQ(box_text_width([](const char* f) { EXPECT_EQ(report_save(SAVE_NOT_REPLACED, f), SAVE_NOT_REPLACED); },
                             "BASE.DAT"),
              (int)strlen("SGAME_3\\BASE.DAT") * 5);
    EXPECT_EQ(report_save(SAVE_OK, "BASE.DAT"), SAVE_OK);  // no box: it would wait for its button
    // The save layer's own texts for what is more than "not saved".
    EXPECT_EQ(box_text_width([](const char* f) { report_save(SAVE_READ_ONLY, f); }, "BASE.DAT"),
              (int)strlen("RGAME_3\\BASE.DAT") * 5);
    EXPECT_EQ(box_text_width([](const char* f) { report_save(SAVE_DAMAGED, f); }, "BASE.DAT"),
              (int)strlen("DGAME_3\\BASE.DAT") * 5);
}

TEST_F(KitBoxTest, BaseNameEditing) {
    Bytes file((size_t)BASE_RECORD_SIZE * BASE_RECORDS, 0);
    memcpy(file.data(), "Alpha", 5);
    memcpy(file.data() + BASE_RECORD_SIZE, "FifteenCharName", 15);  // one more than a name may hold
    readers_test::write_file("BASE.DAT", file);
    ASSERT_EQ(load_bases(""), 0);
    FieldHook hook = {STORES_SCREEN, nullptr, 0};
    char name[BASE_NAME_SIZE];

    struct Case {
        int16_t base;
        std::vector<Step> script;
        int16_t result;
        const char* stored;
    } cases[] = {
        {0, {{STEP_WAIT, 5, 0, 0}, {STEP_KEY, 30, 'x', 0}, {STEP_KEY, 28, 13, 0}}, FIELD_ENTER, "Alphax"},
        {0, {{STEP_WAIT, 5, 0, 0}, {STEP_KEY, 30, 'y', 0}, {STEP_KEY, 1, 27, 0}}, FIELD_ESC, "Alphax"},
        {0, {{STEP_WAIT, 5, 0, 0}, {STEP_KEY, 30, 'y', 0}, {STEP_KEY, 15, 9, 0}}, FIELD_TAB, "Alphax"},
        {0, {{STEP_WAIT, 5, 0, 0}, {STEP_KEY, 14, 8, 0}, {STEP_MOUSE, 10, 10, 1}, {STEP_MOUSE, 10, 10, 0}},
         FIELD_CLICK_OUTSIDE, "Alpha"},
        // Too long to store: the box with message 83, nothing changed.
        {1, {{STEP_WAIT, 5, 0, 0}, {STEP_KEY, 28, 13, 0}, {STEP_WAIT, 5, 0, 0}, {STEP_MOUSE, 320, 270, 1},
             {STEP_MOUSE, 320, 270, 0}},
         BASE_NAME_REFUSED, "FifteenCharName"},
    };
    for (const Case& c : cases) {
        steps = c.script;
        next_step = 0;
        host_mouse_motion(200, 143);
        last_hint = 203;
        EXPECT_EQ(edit_base_name(c.base, hook), c.result) << c.stored;
        EXPECT_EQ(last_hint, -1);
        get_base_name(c.base, name);
        EXPECT_STREQ(name, c.stored);
    }
}

}  // namespace
