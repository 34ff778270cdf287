// The stores editor: what each base of the chosen saved game holds in
// store, as an animated, scrolling list of the listed items with their
// quantities; the base's name; copying one base's quantities onto another.
// BASE.DAT is written only by the confirm button.
#pragma once

#include <cstdint>

void run_stores_editor(void);

// The list skips the item numbers 43 to 48, 62 to 64 and 76 to 79: the 83
// listed items have the list positions 0 to 82.
enum { LISTED_ITEMS = 83 };
bool item_listed(int16_t item);
int16_t list_position(int16_t item);
int16_t item_at_position(int16_t position);
