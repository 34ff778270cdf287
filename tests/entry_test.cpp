// The entry fields, driven by scripted keys and mouse: typing rules of the
// text and number members, how each way out stores the value, the settle
// step, the blink, the pointer shape over each zone set and from each
// cursor source, the frame hooks (when in the pass they run), and the clip
// rectangle and text_align given back.
#include "widgets_harness.h"

#include <string>

#include "screen/entry.h"
#include "screen/widgets.h"

namespace {

using namespace harness;
using readers_test::Bytes;

Bytes cursor_shape(uint8_t seed) {
    Bytes shape(64);
    for (int i = 0; i < 64; i++) shape[(size_t)i] = (uint8_t)(seed + i * 3);
    return shape;
}

bool pointer_shape_is(const Bytes& shape) {
    for (int i = 0; i < 32; i++) {
        uint16_t word = (uint16_t)(shape[2 * i] | shape[2 * i + 1] << 8);
        if (host_mouse.shape[i] != word) return false;
    }
    return true;
}

// The test screen with an archive that also holds the text cursor, kept
// open, an empty pointer cache and the arrow set.
class EntryTest : public Screen {
protected:
    Bytes archive_cursor = cursor_shape(1);

    void SetUp() override {
        Screen::SetUp();
        readers_test::write_file("KORVADEN.PAK", readers_test::make_archive(
                                                     {{"TRAZO.FNT", make_font()}, {"I-BEAM.CUR", archive_cursor}}));
        ASSERT_EQ(archive_open("KORVADEN.PAK"), 0);
        reset_pointer_state();
        set_arrow_pointer();
        pointer_kind = POINTER_ARROW;
        blink_period = BLINK_PERIOD_DEFAULT;
        host_mouse_motion(600, 400);
        host_mouse_buttons(0);
    }
    void TearDown() override {
        archive_close();
        Screen::TearDown();
    }
};

// Keys typed once the field is past its settle step.
void type(const std::string& keys) {
    wait(5);
    for (char c : keys) {
        switch (c) {
            case '\b': key(14, 8); break;
            case '\r': key(28, 13); break;
            case '\x1b': key(1, 27); break;
            case '\t': key(15, 9); break;
            default: key(30, (uint8_t)c); break;
        }
    }
}

// Colour under the middle of a cursor glyph whose left edge is at x.
int cursor_pixel(int x, int y1) { return pixel_at(x + 2, y1 + 5); }

TEST_F(EntryTest, TextFieldTyping) {
    struct Case {
        const char* start;
        int16_t n;
        std::string keys;
        const char* text;
        int16_t result;
    } cases[] = {
        {"", 5, "abc\r", "abc", FIELD_ENTER},
        {"", 3, "abcd\r", "abc", FIELD_ENTER},             // the (n + 1)-th is refused
        {"", 5, "\b\b\r", "", FIELD_ENTER},                 // Backspace on nothing
        {"ab", 5, "\bz\r", "az", FIELD_ENTER},
        {"ab", 5, "cd\x1b", "abcd", FIELD_ESC},             // Esc keeps what was typed
        {"ab", 5, "c\t", "abc", FIELD_TAB},
        {"ab", 5, std::string("\x01\x1f\xe9\r"), "ab\xe9", FIELD_ENTER},  // controls dropped, 233 typed
        // A text already longer than n enters whole: nothing is typed onto
        // it, nothing is cut unless deleted.
        {"abcdefg", 4, "x\r", "abcdefg", FIELD_ENTER},
        {"abcdefg", 4, "\b\b\bx\r", "abcd", FIELD_ENTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        steps.clear();
        next_step = 0;
        char text[16];
        snprintf(text, sizeof text, "%s", c.start);
        type(c.keys);
        EXPECT_EQ(edit_text_field(text, c.n, 100, 100, 300, 120), c.result);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(EntryTest, NumberAndByteFieldTyping) {
    struct Case {
        bool byte;
        int16_t start, maximum;
        std::string keys;
        int16_t value;
        int16_t result;
    } cases[] = {
        {false, 0, 9999, "5\r", 5, FIELD_ENTER},           // a digit replaces a lone 0
        {false, 0, 9999, "0\r", 0, FIELD_ENTER},
        {false, 0, 9999, "12\r", 12, FIELD_ENTER},
        {false, 999, 9999, "99\r", 9999, FIELD_ENTER},     // the second 9 is refused
        {false, 40, 9999, "x-+ 7\r", 407, FIELD_ENTER},    // only digits
        {false, 40, 9999, "\b\b\r", 0, FIELD_ENTER},       // empty text: 0
        {false, 40, 9999, "1\x1b", 40, FIELD_ESC},         // Esc stores nothing
        {false, 40, 9999, "1\t", 401, FIELD_TAB},
        {false, 3276, 32767, "8\r", 3276, FIELD_ENTER},    // 32768 does not fit
        {false, 3276, 32767, "7\r", 32767, FIELD_ENTER},
        {true, 25, 255, "6\r", 25, FIELD_ENTER},           // 256 is refused
        {true, 25, 255, "5\r", 255, FIELD_ENTER},
        {true, 7, 255, "\b\t", 0, FIELD_TAB},
        {true, 200, 255, "\b1\x1b", 200, FIELD_ESC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        steps.clear();
        next_step = 0;
        type(c.keys);
        if (c.byte) {
            uint8_t v = (uint8_t)c.start;
            EXPECT_EQ(edit_byte_field(&v, 200, 100, 240, 120), c.result);
            EXPECT_EQ(v, c.value);
        } else {
            int16_t v = c.start;
            EXPECT_EQ(edit_number_field(&v, c.maximum, 200, 100, 260, 120), c.result);
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST_F(EntryTest, ClickOutsideEndsTheEditAndStores) {
    // A press on the field's own border is inside; one pixel out is not.
    int16_t v = 3;
    type("4");
    mouse(200, 110, 1);  // on the border x = x1
    mouse(220, 110, 0);
    wait(3);
    mouse(199, 110, 1);
    EXPECT_EQ(edit_number_field(&v, 9999, 200, 100, 240, 120), FIELD_CLICK_OUTSIDE);
    EXPECT_EQ(v, 34);
    EXPECT_GT(next_step, 4u);  // it went on past the click on the border

    steps.clear();
    next_step = 0;
    host_mouse_buttons(0);
    char text[8] = "ab";
    type("c");
    mouse(100, 121, 1);
    EXPECT_EQ(edit_text_field(text, 5, 100, 100, 300, 120), FIELD_CLICK_OUTSIDE);
    EXPECT_STREQ(text, "abc");
    // The cursor is erased: only the text's own pixels are black.
    EXPECT_EQ(count_colour(0, 101, 101, 299, 119), 3 * 5 * GLYPH_HEIGHT);
}

TEST_F(EntryTest, SettleSwallowsTheOpeningClickAndWaitingKeys) {
    // Keys typed before the field opened never reach the text; the button
    // that opened the field (held, and even dragged outside) ends nothing.
    host_push_key(30, 'x');
    host_push_key(30, 'y');
    host_mouse_motion(150, 110);
    host_mouse_buttons(1);
    wait(3);
    mouse(50, 50, 1);
    wait(3);
    mouse(50, 50, 0);
    type("z\r");
    char text[8] = "";
    EXPECT_EQ(edit_text_field(text, 5, 100, 100, 300, 120), FIELD_ENTER);
    EXPECT_STREQ(text, "z");
}

// A stand-in for an animated screen: records each call with what the text
// cursor looked like at that moment, and types keys of its own at given
// passes (counted by its drawing calls), so they are read in that very pass.
struct HookCall {
    int16_t phase, arg, x, y;
    uint32_t frame;
    int cursor;
};
std::vector<HookCall> hook_calls;
int hook_cursor_x = 0, hook_cursor_y = 0;
std::vector<std::pair<size_t, int>> hook_keys;  // (pass, character)
size_t hook_draws = 0;
std::function<void(void)> hook_look;

void stand_in_hook(int16_t phase, int16_t arg, int16_t x, int16_t y) {
    hook_calls.push_back({phase, arg, x, y, host_frame, cursor_pixel(hook_cursor_x, hook_cursor_y)});
    if (phase != FRAME_DRAW) return;
    if (hook_look) hook_look();
    for (auto [pass, character] : hook_keys)
        if (pass == hook_draws) host_push_key(character == 13 ? 28 : 30, (uint8_t)character);
    hook_draws++;
}

void reset_hook(int cursor_x, int cursor_y) {
    hook_calls.clear();
    hook_keys.clear();
    hook_draws = 0;
    hook_look = nullptr;
    hook_cursor_x = cursor_x;
    hook_cursor_y = cursor_y;
}

// The cursor's look at each pass's step call.
std::vector<int> cursor_by_pass(void) {
    std::vector<int> seen;
    for (const HookCall& c : hook_calls)
        if (c.phase == FRAME_STEP) seen.push_back(c.cursor);
    return seen;
}

TEST_F(EntryTest, BlinkPeriodAndKeysShowTheCursorAtOnce) {
    // Counted in passes (one retrace each): visible for 35, hidden for 35.
    reset_hook(100 + 7 + 10, 103);
    hook_keys = {{150, 13}};
    FieldHook hook = {STORES_SCREEN, stand_in_hook, 0};
    char text[8] = "ab";
    EXPECT_EQ(edit_text_field(text, 2, 100, 100, 300, 120, hook), FIELD_ENTER);
    std::vector<int> seen = cursor_by_pass();
    ASSERT_EQ(seen.size(), 151u);
    for (size_t pass = 0; pass < seen.size(); pass++) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(seen[pass], (pass / 35) % 2 == 0 ? 0 : 15);
    }

    // A key read while the cursor is hidden (here one the full field
    // refuses) shows it at once and starts the count again.
    blink_period = 4;
    reset_hook(100 + 7 + 10, 103);
    hook_keys = {{5, 'c'}, {20, 13}};
    EXPECT_EQ(edit_text_field(text, 2, 100, 100, 300, 120, hook), FIELD_ENTER);
    EXPECT_STREQ(text, "ab");
    seen = cursor_by_pass();
    ASSERT_EQ(seen.size(), 21u);
    std::vector<int> expected = {0, 0, 0, 0, 15, 15, 0, 0, 0, 0, 15, 15, 15, 15, 0, 0, 0, 0, 15, 15, 15};
    EXPECT_EQ(seen, expected);
}

TEST_F(EntryTest, HooksRunOncePerPassAtTheirPlace) {
    // Base screen: the step before the retrace wait, the drawing after the
    // blink test. Stores screen: the drawing right after the retrace wait,
    // before the blink test. Both get the hook argument and the pointer.
    for (AnimatedScreen screen : {BASE_SCREEN, STORES_SCREEN}) {
        SCOPED_TRACE(screen);
        reset_hook(100 + 7 + 10, 103);
        hook_keys = {{60, 13}};
        blink_period = 10;
        host_mouse_motion(150, 110);
        char text[8] = "ab";
        FieldHook hook = {screen, stand_in_hook, 42};
        EXPECT_EQ(edit_text_field(text, 5, 100, 100, 300, 120, hook), FIELD_ENTER);
        ASSERT_EQ(hook_calls.size(), 122u);
        size_t toggles_seen = 0;
        for (size_t i = 0; i < hook_calls.size(); i += 2) {
            const HookCall& step = hook_calls[i];
            const HookCall& draw = hook_calls[i + 1];
            ASSERT_EQ(step.phase, FRAME_STEP);
            ASSERT_EQ(draw.phase, FRAME_DRAW);
            EXPECT_EQ(step.arg, 42);
            EXPECT_EQ(draw.arg, 42);
            EXPECT_EQ(draw.x, 150);
            EXPECT_EQ(draw.y, 110);
            EXPECT_EQ(draw.frame, step.frame + 1);  // one retrace between them
            if (step.cursor != draw.cursor) toggles_seen++;
        }
        // Passes 9, 19, ..., 59 toggle the cursor: the base screen's drawing
        // comes after the toggle, the stores screen's before it.
        EXPECT_EQ(toggles_seen, screen == BASE_SCREEN ? 6u : 0u);
    }
}

TEST_F(EntryTest, PointerShapeOverEachZoneSet) {
    struct Case {
        int member;  // 0 plain text, 1 soldier byte, 2 base text, 3 stores number
        int16_t x, y;
        bool text_cursor;
    } cases[] = {
        {0, 150, 110, true},  {0, 100, 110, false},  // the plain field's zone: the box without its border
        {0, 299, 119, true},  {0, 300, 110, false},
        {1, 212, 163, true},  {1, 151, 134, true},   {1, 251, 163, false}, {1, 408, 256, true},
        {1, 212, 256, false},                        // left row 4 shows no box
        {2, 123, 134, true},  {2, 316, 374, true},   {2, 176, 356, true},  {2, 215, 356, false},
        {3, 391, 161, true},  {3, 429, 347, true},   {3, 391, 180, false}, {3, 313, 152, true},
    };
    readers_test::write_file("I-BEAM.CUR", archive_cursor);  // for the plain member
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.member << " " << c.x << "," << c.y);
        steps.clear();
        next_step = 0;
        set_arrow_pointer();
        pointer_kind = POINTER_ARROW;
        host_mouse_motion(c.x, c.y);
        type("\r");
        FieldHook base = {BASE_SCREEN, nullptr, 0}, stores = {STORES_SCREEN, nullptr, 0};
        char text[8] = "";
        uint8_t b = 0;
        int16_t v = 0;
        switch (c.member) {
            case 0: edit_text_field(text, 5, 100, 100, 300, 120); break;
            case 1: edit_byte_field(&b, 211, 162, 251, 182); break;
            case 2: edit_text_field(text, 14, 122, 133, 314, 153, base); break;
            case 3: edit_number_field(&v, 9999, 390, 160, 430, 180, stores); break;
        }
        EXPECT_EQ(pointer_kind, c.text_cursor ? POINTER_TEXT : POINTER_ARROW);
        EXPECT_EQ(pointer_shape_is(archive_cursor), c.text_cursor);
    }
}

TEST_F(EntryTest, PlainTextFieldReadsAFileUntilTheArchiveShapeIsCached) {
    Bytes file_cursor = cursor_shape(100);
    readers_test::write_file("I-BEAM.CUR", file_cursor);
    host_mouse_motion(150, 110);
    char text[8] = "";
    type("\r");
    edit_text_field(text, 5, 100, 100, 300, 120);
    EXPECT_EQ(pointer_kind, POINTER_TEXT);
    EXPECT_TRUE(pointer_shape_is(file_cursor));

    // Once cached, the name is found there by every member, whichever
    // source loaded it.
    reset_pointer_state();
    set_arrow_pointer();
    pointer_kind = POINTER_ARROW;
    host_mouse_motion(212, 163);
    uint8_t b = 0;
    steps.clear();
    next_step = 0;
    type("\r");
    edit_byte_field(&b, 211, 162, 251, 182);
    EXPECT_TRUE(pointer_shape_is(archive_cursor));
    set_arrow_pointer();
    pointer_kind = POINTER_ARROW;
    host_mouse_motion(150, 110);
    steps.clear();
    next_step = 0;
    type("\r");
    edit_text_field(text, 5, 100, 100, 300, 120);
    EXPECT_TRUE(pointer_shape_is(archive_cursor));

    // Neither in the cache nor on disk: the shape stays, the kind is recorded.
    reset_pointer_state();
    std::remove("I-BEAM.CUR");
    set_arrow_pointer();
    pointer_kind = POINTER_ARROW;
    uint16_t arrow[32];
    memcpy(arrow, host_mouse.shape, sizeof arrow);
    steps.clear();
    next_step = 0;
    type("\r");
    edit_text_field(text, 5, 100, 100, 300, 120);
    EXPECT_EQ(pointer_kind, POINTER_TEXT);
    EXPECT_EQ(memcmp(arrow, host_mouse.shape, sizeof arrow), 0);
}

TEST_F(EntryTest, CursorIsClippedToTheBoxAndSettingsComeBack) {
    // A text that reaches the right edge: the cursor, which starts at
    // x2 - 3, is cut at x2 - 2; its rows are cut at y2 - 2.
    char text[40] = "mmmmmmmmmmmmmmmmmmmmmm";  // 22 x 8 pixels
    int16_t x1 = 100, x2 = (int16_t)(100 + 7 + 176 + 3), y2 = 110;
    clip_x1 = 5;
    clip_y1 = 6;
    clip_x2 = 600;
    clip_y2 = 470;
    reset_hook(0, 0);
    int inside = -1, past = -1, below = -1, last_row = -1;
    hook_look = [&] {
        if (hook_draws != 2) return;
        inside = pixel_at(x2 - 2, 105);
        past = pixel_at(x2 - 1, 105);
        last_row = pixel_at(x2 - 2, y2 - 2);
        below = pixel_at(x2 - 2, y2 - 1);
    };
    hook_keys = {{3, 13}};
    FieldHook hook = {STORES_SCREEN, stand_in_hook, 0};
    EXPECT_EQ(edit_text_field(text, 30, x1, 100, x2, y2, hook), FIELD_ENTER);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(past, 15);
    EXPECT_EQ(last_row, 0);
    EXPECT_EQ(below, 15);
    EXPECT_EQ(clip_x1, 5);
    EXPECT_EQ(clip_y1, 6);
    EXPECT_EQ(clip_x2, 600);
    EXPECT_EQ(clip_y2, 470);

    // The number members set text_align to 2 while they run and give it back.
    for (int16_t align : {1, 3}) {
        text_align = align;
        int16_t v = 5;
        steps.clear();
        next_step = 0;
        type("\x1b");
        EXPECT_EQ(edit_number_field(&v, 99, 200, 100, 240, 120), FIELD_ESC);
        EXPECT_EQ(text_align, align);
        EXPECT_EQ(clip_x2, 600);
        EXPECT_EQ(clip_y2, 470);
    }
}

}  // namespace
