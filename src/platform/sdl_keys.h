// The keys of the SDL backend: which PC scan code and character a key press
// stands for. Printable characters come from SDL's text input instead.
#pragma once

#include <cstdint>

struct PcKey {
    int scan;       // -1 for a key the program does not take
    int character;  // 0 for an extended key
};

// From SDL's key code and modifier state (SDL_Keycode, SDL_Keymod).
PcKey pc_key_of_sdl_key(int32_t sym, uint16_t mod);
