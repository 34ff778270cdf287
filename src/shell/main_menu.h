// The main menu, its quit question and its about box, and the main
// screen's repaint after a window closes.
#pragma once

#include <cstdint>

// Hover hints and clicks on the game name box and the six picture buttons
// until the quit is confirmed.
void main_menu_loop(void);
// The quit question: 1 the user chose to quit (the screen is left to the
// caller); 0 not, the main screen restored.
int16_t confirm_quit(void);
// The about box, until its button is clicked; the main screen restored.
void show_about_box(void);
// The top bar, the status line and the menu area copied back from the save
// area below the visible screen.
void redraw_main_screen(void);
// Sets the clip rectangle to the rectangle, redraws the main screen, and
// sets it back to the whole screen.
void restore_main_screen(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
