// The stores editor: what each base of the chosen saved game holds in
// store, as an animated, scrolling list of the listed items with their
// quantities; the base's name; copying one base's quantities onto another.
// BASE.DAT is written only by the confirm button.
#pragma once

#include <cstdint>

void run_stores_editor(void);
