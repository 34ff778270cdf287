// The funds editor: a small window that shows the funds of the chosen saved
// game and stores new funds typed by the user into LIGLOB.DAT.
#pragma once

#include <cstdint>

void run_funds_editor(void);
