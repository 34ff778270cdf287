// The base editor's options panel: six operations on the current base or
// the whole saved game in place of the facility palette. Finishing or
// cutting the constructions, the craft option and copying the layout each
// leave a mark beside their entry; pasting a copied layout and opening the
// settings screen do not. The marks and the layout clipboard live in
// run_state.h, for the whole run.
#pragma once

#include <cstdint>

enum { OPTION_ENTRIES = 6, NO_OPTION_ENTRY = -1 };

// The six entries' texts, as the editor draws its panel (no entry is
// raised afterwards).
void draw_option_texts(void);
// The marks of the operations applied (option_marks).
void draw_option_marks(void);
// The entry under the pointer (inclusive test), or NO_OPTION_ENTRY.
int16_t option_at(int16_t x, int16_t y);
// The pointer on entry k: its hint, the raised frame moved onto it, and on
// a press (in *buttons) the entry's operation; the press is then used up.
void point_at_option(int16_t k, uint16_t* buttons);
// The pointer over no part of the window: the raised frame goes.
void leave_options(void);
// The marks of finishing and of one day left, wiped (another base chosen).
void erase_day_marks(void);
