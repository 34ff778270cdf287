// The funds editor: a small window that shows the funds of the chosen saved
// game and stores new funds typed by the user into LIGLOB.DAT.
#pragma once

#include <cstdint>

void run_funds_editor(void);

// The funds a typed text stands for: leading blanks (space, 9 to 13), one
// optional sign, then decimal digits up to the first other character; no
// digits give 0, and an amount beyond the 32-bit range gives its nearest
// limit.
int32_t funds_from_text(const char* text);
