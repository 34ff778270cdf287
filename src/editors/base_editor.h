// The base editor: the 6 x 6 facility grid of each base, animated, with the
// construction days of unfinished facilities; a palette of facilities to
// place, the base's two counters and its name; its options panel (see
// base_options.h) in place of the palette at the press of a button. Confirm
// writes BASE.DAT and CRAFT.DAT together.
#pragma once

#include <cstdint>

enum {
    PANEL_PALETTE = 0,
    PANEL_OPTIONS = 1,
    NO_KIND = -1,       // nothing selected: a click on the grid places nothing
    REMOVAL_KIND = 20,  // the palette's removal button
    LARGE_FACILITY = 16,
    NO_OPTION = 255
};

// What the editor holds while its window is open.
struct BaseEditorState {
    int16_t current_base;     // tab 0 to 7
    int16_t base_count;
    int16_t panel_mode;       // PANEL_PALETTE or PANEL_OPTIONS
    int16_t selected_kind;    // 0 to 16, REMOVAL_KIND or NO_KIND
    uint8_t highlighted_option;  // options entry 0 to 5 with the raised frame, or NO_OPTION
    int16_t cell_hint;        // hint of the grid cell last pointed at, -1 for none
    bool done;
};
extern BaseEditorState base_editor;

// Opens the editor on base 0 of the current saved game and returns when it
// is confirmed or cancelled (Esc and the close box end the program).
void run_base_editor(void);

// The steps the options panel shares with the editor.
void draw_base_screen(int16_t base, int16_t panel_mode);
// Every cell of the grid; the pointer at (px, py) is hidden only over the
// cells being drawn.
void draw_base_grid(int16_t base, int16_t px, int16_t py);
// Only the cells whose picture has just changed frame.
void refresh_base_grid(int16_t base, int16_t px, int16_t py);
// Called after tick_base_animation: the retraces from now up to the first
// whose refresh_base_grid draws a cell of the grid (1: this one); large
// when nothing on the grid animates.
uint32_t quiet_ticks_of_grid(int16_t base);
// Both counters in their boxes, centred.
void draw_base_counters(int16_t base);
// Removes the facility at the cell: the whole 2 x 2 block for a quarter of
// the large facility.
void remove_facility(int16_t base, int16_t cell);
