// What the editor screens share, kept once: the pointer switch over a
// screen's text-cursor zones, the auto-repeat of the plus and minus
// buttons and their step rules, greyed faces, the eight base tabs of the
// stores and base editors, and the boxes that report a game file that
// cannot be loaded or saved.
#pragma once

#include <cstdint>

#include "screen/entry.h"
#include "screen/regions.h"

// ---------------------------------------------------------------------------
// Pointer shape. Each editor's loop calls, after its region tests,
//   switch_text_pointer(soldier_zones, x, y);   (or base_zones, stores_zones)
// from screen/entry.h: the entry fields use the very same step, so the
// shape and pointer_kind (exactly POINTER_TEXT 10 or POINTER_ARROW 1) never
// disagree between an editor and its fields.

// ---------------------------------------------------------------------------
// Auto-repeat of a held plus or minus button. The caller applies the first
// step itself when the press lands, then runs
//
//   RepeatState repeat = start_repeat(REPEAT_DELAY, hook);
//   while (next_repeat_step(&repeat)) { apply one more step; redraw the value; }
//
// (or, pass by pass, repeat_pass, which tells REPEAT_DONE, REPEAT_WAIT or
// REPEAT_STEP).
//
// Each pass: read the mouse, run the hook's FRAME_STEP, wait one vertical
// retrace, run the hook's FRAME_DRAW with the pointer position, poll_events
// (which turns a held Ctrl, Insert, Space or Enter into a press), count one
// frame. The second step comes first_delay frames after the first, then
// one every REPEAT_EVERY frames. The loop ends after the first pass in
// which neither a mouse button nor Ctrl is held. The pointer may leave the
// button meanwhile; the steps go on.
//
// The stores screen waits one retrace of its own between its first step
// and start_repeat(REPEAT_DELAY_STORES, ...).
enum { REPEAT_DELAY = 18, REPEAT_DELAY_STORES = 23, REPEAT_EVERY = 3 };
enum { REPEAT_DONE = 0, REPEAT_WAIT = 1, REPEAT_STEP = 2 };

struct RepeatState {
    int16_t counter;      // counts up to REPEAT_EVERY; starts at REPEAT_EVERY - first_delay
    uint8_t held;         // a button or Ctrl was held at the end of the last pass
    const FieldHook* hook;  // null on screens without animation
    int16_t x, y;         // the pointer at the last pass
};

RepeatState start_repeat(int16_t first_delay, const FieldHook* hook);
// REPEAT_STEP when a step is due in this pass, REPEAT_WAIT when not,
// REPEAT_DONE (no pass run) once the button and Ctrl have been let go.
int16_t repeat_pass(RepeatState* repeat);
// Runs passes until the next step is due (true) or the button and Ctrl
// have been let go (false).
bool next_repeat_step(RepeatState* repeat);

// ---------------------------------------------------------------------------
// Step rules of the plus and minus buttons, as data.
//   plus:  v + amount (in 8 bits when byte_wide); a result above `limit` is 0
//   minus: v - amount when v >= amount, otherwise `limit`
struct StepRule {
    int16_t amount;
    int16_t limit;
    uint8_t byte_wide;
};
// An attribute or counter byte: 255 + 1 gives 0, 0 - 1 gives 255.
inline constexpr StepRule STEP_BYTE = {1, 255, 1};
// The soldier's stepped attribute: 0, 10, ..., 110; 110 + 10 gives 0,
// anything below 10 minus 10 gives 110.
inline constexpr StepRule STEP_TENS_TO_110 = {10, 110, 1};
// A tally or a quantity: 9999 + 1 gives 0; 0 (or less) minus 1 gives 9999.
inline constexpr StepRule STEP_COUNT_9999 = {1, 9999, 0};

enum { STEP_PLUS = 1, STEP_MINUS = -1 };
// The value after one step in `direction` (STEP_PLUS or STEP_MINUS).
int16_t step_value(const StepRule& rule, int16_t value, int16_t direction);

// ---------------------------------------------------------------------------
// Greying: every pixel (x, y) of the rectangle with (x + y) % 2 == parity
// is set to colour 7 (with the pointer hidden). The stores paste button
// greys its face with parity GREY_EVEN, the missing bases' tabs with
// GREY_ODD.
enum { GREY_EVEN = 0, GREY_ODD = 1 };
void grey_face(const Rect& face, int16_t parity);

// ---------------------------------------------------------------------------
// The eight base tabs of the stores and base editors: tab k (0 to 7) is the
// button (370 + 20k, 133)-(390 + 20k, 153) labelled with the digit k + 1.
// The current base's tab carries the pressed look on its face
// (371 + 20k, 134)-(389 + 20k, 152). Tabs of bases that do not exist
// (k >= base count) are greyed; tab 0 is greyed with no base at all but
// stays usable (hint 206), while a missing base's tab k >= 1 shows hint 207
// and does nothing.
enum { BASE_TAB_COUNT = 8, HINT_BASE_TAB = 206, HINT_BASE_TAB_MISSING = 207 };

// A region table of the eight tabs (action = k); use base_tabs_disabled for
// its disabled mask.
extern const Region base_tab_regions[BASE_TAB_COUNT];
RegionMask base_tabs_disabled(int16_t base_count);
// The tab strictly under (x, y), or NO_REGION.
int16_t base_tab_at(int16_t x, int16_t y);
// 1 when a press on tab k may switch to it (tab 0, or a base that exists).
bool base_tab_usable(int16_t k, int16_t base_count);
// draw_label of all eight tabs, the pressed look of `current`, then the
// grey of the missing tabs.
void draw_base_tabs(int16_t current, int16_t base_count);
void grey_missing_tabs(int16_t base_count);
// After a tab's click: the pressed look moves from tab `from` to tab `to`
// and the missing tabs are greyed again.
void move_base_tab(int16_t from, int16_t to, int16_t base_count);
// track_button on tab k (for a press already known to be on it): 1 when
// released inside.
int16_t track_base_tab(int16_t k);

// ---------------------------------------------------------------------------
// Name editing of a base (stores and base editors): empties the status
// line, runs the screen's member of edit_text_field (hook given) on a copy
// of the base's name, 14 characters at most, in the base-name box
// (122, 133)-(314, 153), then:
//   1 (a press elsewhere): read_mouse, poll_events, wait_vertical_retrace,
//     then as Enter;
//   2 (Enter): the box is drawn with the typed name and set_base_name
//     stores it; when that fails, message 83 with the name is shown;
//   3 (Esc): the stored name is drawn back into the box;
//   4 (Tab): nothing more.
// Returns the field's result, or BASE_NAME_REFUSED when the name could not
// be stored and the box was shown: the caller then redraws its whole screen.
enum { BASE_NAME_REFUSED = -1 };
enum { BASE_NAME_X1 = 122, BASE_NAME_Y1 = 133, BASE_NAME_X2 = 314, BASE_NAME_Y2 = 153 };
int16_t edit_base_name(int16_t base, const FieldHook& hook);
// The base's stored name in the base-name box (draw_text_box).
void draw_base_name(int16_t base);

// ---------------------------------------------------------------------------
// Failure boxes (title message 5, button message 15).
// A game file that cannot be loaded, `file_name` like "SOLDIER.DAT": with
// no game chosen (empty current save directory) message 84, otherwise
// message 80 with the path current save directory + file_name.
void show_load_failure(const char* file_name);
// A game file that cannot be saved: message 83 with its path. The editor
// stays open with the edits, so the user can try again or leave.
void show_save_failure(const char* file_name);
// What an editor's confirm does with the result of a save of file_name
// (in the current save directory): SAVE_OK shows nothing; a save that
// changed nothing on the disk (not created, not written, not replaced, not
// read, rewritten back) shows message 83 with the path; a read-only file, an
// unconfirmed save or a damaged file show the save layer's own text for
// it; SAVE_NO_BACKUP the box that no backup could be made. Returns the
// result, so the caller can keep its window open.
int16_t report_save(int16_t result, const char* file_name);
