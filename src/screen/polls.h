// The two event polls that every screen's loop calls, the clock in the top
// bar and the status line.
#pragma once

#include <cstdint>

enum { TEXT_SIZE = 80 };

// The time of day at the last poll, the time text last drawn in the time
// box, and the date text.
extern char time_text[TEXT_SIZE];
extern char last_time_text[TEXT_SIZE];
extern char date_text[TEXT_SIZE];
// The message number shown in the status line, -1 for none.
extern int16_t last_hint;

// The poll of every screen's own loop: clock, keys acting for the mouse,
// Esc, the close box and the window's close button end the program.
void poll_events(int16_t* x, int16_t* y, uint16_t* buttons);
// The poll inside press tracking and entry fields: clock, extended keys and
// Ctrl only; ordinary keys stay waiting. The window's close button ends the
// program here too.
void poll_events_light(int16_t* x, int16_t* y, uint16_t* buttons);
// The window's close button ends the program as Esc does (exit code 1):
// both polls look at it, and so does any loop that runs without a poll.
void end_on_close_button(void);
// Both polls first look whether the loop may rest: when it has waited for
// no retrace since its last poll and nothing has come in since (no key
// waiting, no button or Ctrl held), it waits only for input and the clock,
// and its idle polls let the host sleep until input comes or the clock's
// next second.

// For a loop paced by wait_vertical_retrace: nothing it shows changes
// before the pass that follows the `passes`-th retrace from now, unless
// input comes. The next retrace wait takes the note (a wait without one
// is a plain tick); it may then let the host sleep until that picture (or
// the clock's next second) is due, every pass still counting one tick.
void note_quiet_passes(uint32_t passes);
// The retrace wait of the paced loops (wait_vertical_retrace).
void wait_paced_retrace(void);
void show_hint(int16_t message);
void clear_hint(void);
// Empties the status line whatever it shows and forgets the hint, so that
// the next show_hint draws even the same message again.
void reset_status_line(void);
// The empty status line, and the date box with date_text, as the main
// screen's repaint draws them.
void draw_status_line(void);
void draw_date_box(void);
