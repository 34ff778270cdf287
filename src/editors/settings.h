// The settings screen: the choice of the language, stored in KORVADEN.CFG.
#pragma once

#include <cstdint>

// A text of the main menu window: the title and the six button labels, as
// drawn onto the title picture (centred on x, top at y).
struct MenuLabel {
    int16_t message;
    int16_t x, y;
    int16_t colour;
};
enum { MENU_LABEL_COUNT = 7 };
extern const MenuLabel menu_labels[MENU_LABEL_COUNT];

// KORVADEN.CFG written for the chosen language: 0 written; 1 the file
// cannot be created (a message box has been shown).
int16_t write_config(const char* file_name);

// The window, its close box, the three language buttons and their flags.
void draw_settings_screen(void);
// Returns once a language has been chosen, loaded and stored; the window
// stays on the screen for the caller to repaint.
void run_settings_screen(void);
