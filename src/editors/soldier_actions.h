// The soldier actions menu: the pop-up of the soldier editor's menu button,
// with six group actions on the attributes (random values near the limits
// of KORVADEN.CFG, those limits for one soldier or all, copying one
// soldier's values to all others, and a clipboard that carries one
// soldier's values to another, also in another saved game).
#pragma once

#include <cstdint>

#include "screen/regions.h"

// The menu's area, which the editor repaints when it closes.
extern const Rect soldier_actions_area;

// Returns after one action, a press outside the entries, or Esc. Changes
// only the soldier file image; the editor's save button writes it.
void run_soldier_actions(int16_t current, int16_t count);
