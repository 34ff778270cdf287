// The state that lives for the whole run, across the editors' openings and
// across saved games: the three clipboards, the option marks of the base
// editor's options panel and the soldier list's top row.
#pragma once

#include <cstdint>

// The stores editor's clipboard: the 96 quantity words of one base.
// Cleared only at start-up, so it carries quantities to another game.
enum { STORES_CLIPBOARD_WORDS = 96 };
struct StoresClipboard {
    int16_t words[STORES_CLIPBOARD_WORDS];
    int16_t filled;
};
extern StoresClipboard stores_clipboard;

// The base-layout clipboard: the bytes at offsets 22 to 95 of a base record
// (facility grid, construction days, the two counters). Cleared only at
// start-up.
enum { LAYOUT_FIRST_OFFSET = 22, LAYOUT_CLIPBOARD_BYTES = 74 };
struct LayoutClipboard {
    uint8_t bytes[LAYOUT_CLIPBOARD_BYTES];
    int16_t filled;
};
extern LayoutClipboard layout_clipboard;

// The option marks: which whole-base operations have been applied.
enum {
    MARK_FINISHED = 1,       // constructions finished
    MARK_ONE_DAY = 2,        // constructions cut to one day
    MARK_CRAFT = 4,          // craft option applied
    MARK_LAYOUT_COPIED = 8,  // layout copied
    MARK_DAYS = MARK_FINISHED | MARK_ONE_DAY
};
extern uint16_t option_marks;

// The soldier actions menu's clipboard: the shown values of the choice
// byte, attributes 42, 44, 43, the stepped attribute, 45, 47, 48, 46, 50
// and 51, in that order; valid once remember has been used. Cleared only at
// start-up, so it survives choosing another game.
enum { ATTRIBUTE_CLIPBOARD_VALUES = 11 };
struct AttributeClipboard {
    int16_t valid;
    uint8_t values[ATTRIBUTE_CLIPBOARD_VALUES];
};
extern AttributeClipboard attribute_clipboard;

// The index of the soldier in the soldier list's first row; kept between
// openings of the list and of the editor. 16 bits wide, so every soldier
// index of a full SOLDIER.DAT fits.
extern int16_t soldier_list_top;

// Start-up: everything above empty, marks and list top 0.
void clear_run_state(void);
// The game selection screen's opening (and the base editor's cancel): all
// option marks. The clipboards and the list top stay.
void clear_option_marks(void);
// The marks MARK_FINISHED and MARK_ONE_DAY only (another base chosen, or a
// confirm while not on base 0).
void clear_day_marks(void);
