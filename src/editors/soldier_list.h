// The soldier list: the drop-down list of the soldier editor's list button.
// Eight soldiers at a time with their status, smooth scrolling with two
// arrow buttons, and a soldier picked by pressing on a row and dragging. It
// changes only which soldier the editor shows, never a record.
#pragma once

#include <cstdint>

// Returns once the list is closed, with *current the soldier picked (or as
// it was) and what the list covered repainted; *shown_choice is handed to
// the editor's repaint. The list's top row is kept for the next opening.
void run_soldier_list(int16_t* current, int16_t count, uint8_t* shown_choice);
