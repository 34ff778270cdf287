// What the program's top releases on the way out.
#pragma once

// The tables, the archive, the pointer, text mode and the game-file
// buffers, in that order; handed to set_shut_down_hook at start-up.
void release_everything(void);
