// The main menu, its quit question and its about box.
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
