// The one way out after the graphic screens have started.
#pragma once

#include <cstdint>

// Releases everything, returns to text mode, prints the closing message and
// ends the process.
[[noreturn]] void shut_down(int16_t code);
// "\n<message 78>\n<message 79> <version>\n" on the console.
void print_closing_message(void);
