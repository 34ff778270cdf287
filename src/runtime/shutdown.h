// The one way out after the graphic screens have started, and the version
// the closing message names. Every layer may end the program here; what the
// program's top has to release is handed in at start-up, so that this layer
// names no subsystem.
#pragma once

#include <cstdint>

extern const char* program_version;

// What the top of the program releases before the closing message: the
// tables, the archive, the pointer, the graphics mode, the game-file
// buffers. Set once at start-up; none set releases nothing.
void set_shut_down_hook(void (*release_all)(void));
// Runs the release hook, prints the closing message, releases the catalogue
// and ends the process with the code.
[[noreturn]] void shut_down(int16_t code);
// "\n<message 78>\n<message 79> <version>\n" on the console.
void print_closing_message(void);
