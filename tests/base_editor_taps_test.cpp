// A tap in the base editor counts once wherever it comes in, also while the
// editor switches tabs, redraws the window for the other panel or redraws
// the grid after pasting a layout: those redraws look at the mouse without
// taking a tap, which the loop's next read then sees. Every pump of the
// host around such an action is tried in turn as the moment of one tap on
// the right counter's "+".
#include "widgets_harness.h"

#include <filesystem>
#include <functional>
#include <string>

#include "editors/base_editor.h"
#include "savegame/backups.h"
#include "savegame/restore.h"
#include "savegame/transaction.h"
#include "savegame/bases.h"
#include "savegame/gamefile.h"
#include "savegame/slots.h"
#include "runtime/catalogue.h"

namespace {

using namespace harness;
namespace fs = std::filesystem;

enum { RECORD = 292, BASES = 8, RIGHT_COUNTER = 94, FILLER = 0x41, GRID = 22 };

int pumps;
int tap_at;  // the pump that brings the tap, counted from 1; 0 none
void tap_pump(void) {
    if (++pumps != tap_at) return;
    host_mouse_motion(365, 365);  // the right counter's "+"
    host_mouse_buttons(1);
    host_mouse_buttons(0);
}
const HostBackend tap_backend = {
    "taps", open_display_ok, nothing, tap_pump, advance, advance, pointer_moved, clock, nothing, nullptr, nullptr, nullptr,
};

void click(int x, int y) {
    mouse(x, y, 1);
    mouse(x, y, 0);
    wait(4);
}

class BaseEditorTaps : public Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        host = &tap_backend;
        fs::copy_file(KOR_BUILD_DIR "/data/ENGLISH.MSG", "ENGLISH.MSG");
        ASSERT_EQ(load_catalogue("ENGLISH.MSG"), 0);
        ASSERT_EQ(alloc_game_buffers(), 0);
        fs::create_directories("GAME_1");
        readers_test::Bytes bases(BASES * RECORD, FILLER);
        bases[GRID] = 5;  // base 0's layout differs from base 1's
        readers_test::write_file("GAME_1/BASE.DAT", bases);
        readers_test::write_file("GAME_1/CRAFT.DAT", readers_test::Bytes(50 * 104, 3));
        snprintf(current_save_dir, SAVE_DIR_SIZE, "GAME_1\\");
        set_backups_made(1);
    }
    void TearDown() override {
        forget_backups();
        current_save_dir[0] = 0;
        free_game_buffers();
        release_catalogue();
        Screen::TearDown();
    }

    // One run of the editor over the steps `script` lays out (a run uses
    // its waits up), with the tap at pump `at`.
    void run_once(const std::function<void(void)>& script, int at) {
        steps.clear();
        script();
        next_step = 0;
        host_frame = 0;
        pumps = 0;
        tap_at = at;
        host_mouse_motion(600, 420);
        host_mouse_buttons(0);
        run_base_editor();
        observer = nullptr;
    }

    // How many steps of "+" the runs' counters took, over all bases.
    static int steps_taken(void) {
        int n = 0;
        for (int16_t b = 0; b < BASES; b++) n += (uint8_t)(get_base_byte(b, RIGHT_COUNTER) - FILLER);
        return n;
    }
};

TEST_F(BaseEditorTaps, ATapCountsOnceAroundEveryRedraw) {
    struct Case {
        const char* what;
        std::function<void(void)> before;  // the steps that lead up to the action
        int action_x, action_y;
        std::function<bool(void)> acted;
    };
    const Case cases[] = {
        {"a switch of tabs", [] {}, 400, 143, [] { return base_editor.current_base == 1; }},
        {"the toggle to the options panel", [] {}, 424, 338,
         [] { return base_editor.panel_mode == PANEL_OPTIONS; }},
        {"pasting a layout",
         [] {
             click(424, 338);  // the options panel
             click(424, 255);  // copy the layout of base 0
             wait(100);        // its mark is revealed
             click(400, 143);  // base 2
         },
         424, 280, [] { return get_base_byte(1, GRID) == 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t from = 0, to = 0;
        auto script = [&] {
            wait(3);
            c.before();
            from = steps.size();
            click(c.action_x, c.action_y);
            wait(20);
            to = steps.size();
            click(500, 365);  // cancel
        };

        // Where the action's press is let go and where the wait after it
        // ends, in pumps. A tap is tried only after the release: before, it
        // would let go of the held button itself.
        int pump_from = -1, pump_to = -1;
        observer = [&] {
            if (next_step == from + 1 && pump_from < 0) pump_from = pumps;
            if (next_step == to && pump_to < 0) pump_to = pumps;
        };
        run_once(script, 0);
        ASSERT_TRUE(c.acted());
        ASSERT_EQ(steps_taken(), 0);
        ASSERT_GT(pump_to, pump_from + 20);

        int acted_and_seen = 0;
        for (int at = pump_from + 1; at < pump_to - 8; at++) {
            SCOPED_TRACE(testing::Message() << "tap at pump " << at << " (released at pump " << pump_from << ")");
            run_once(script, at);
            int taken = steps_taken();
            EXPECT_LE(taken, 1);
            // A tap that the press tracking reads takes its press away from
            // the action; any other one steps the counter once.
            if (c.acted()) {
                EXPECT_EQ(taken, 1);
                acted_and_seen++;
            }
        }
        EXPECT_GT(acted_and_seen, 10);
    }
}

}  // namespace
