// The key table of the SDL backend.
#include "platform/sdl_keys.h"

#include <SDL.h>

#include "platform/platform.h"

namespace {

struct KeyEntry {
    SDL_Keycode sym;
    int scan;
    int character;
};

const KeyEntry keys[] = {
    {SDLK_RETURN, 0x1C, 13},       {SDLK_KP_ENTER, 0x1C, 13},   {SDLK_ESCAPE, 0x01, 27},
    {SDLK_BACKSPACE, 0x0E, 8},     {SDLK_TAB, 0x0F, 9},         {SDLK_UP, SCAN_UP, 0},
    {SDLK_DOWN, SCAN_DOWN, 0},     {SDLK_LEFT, SCAN_LEFT, 0},   {SDLK_RIGHT, SCAN_RIGHT, 0},
    {SDLK_INSERT, SCAN_INSERT, 0}, {SDLK_HOME, SCAN_HOME, 0},   {SDLK_END, SCAN_END, 0},
    {SDLK_PAGEUP, SCAN_PGUP, 0},   {SDLK_PAGEDOWN, SCAN_PGDN, 0}, {SDLK_DELETE, SCAN_DELETE, 0},
    {SDLK_F1, SCAN_F1, 0},         {SDLK_F2, SCAN_F1 + 1, 0},   {SDLK_F3, SCAN_F1 + 2, 0},
    {SDLK_F4, SCAN_F1 + 3, 0},     {SDLK_F5, SCAN_F1 + 4, 0},   {SDLK_F6, SCAN_F1 + 5, 0},
    {SDLK_F7, SCAN_F1 + 6, 0},     {SDLK_F8, SCAN_F1 + 7, 0},   {SDLK_F9, SCAN_F1 + 8, 0},
    {SDLK_F10, SCAN_F1 + 9, 0},    {SDLK_F11, SCAN_F11, 0},     {SDLK_F12, SCAN_F12, 0},
};

// The keypad's arrows, Insert and Delete with Num Lock off; with Num Lock on
// they type digits through the text input.
const KeyEntry keypad_keys[] = {
    {SDLK_KP_8, SCAN_UP, 0},     {SDLK_KP_2, SCAN_DOWN, 0}, {SDLK_KP_4, SCAN_LEFT, 0},
    {SDLK_KP_6, SCAN_RIGHT, 0},  {SDLK_KP_0, SCAN_INSERT, 0}, {SDLK_KP_7, SCAN_HOME, 0},
    {SDLK_KP_1, SCAN_END, 0},    {SDLK_KP_9, SCAN_PGUP, 0}, {SDLK_KP_3, SCAN_PGDN, 0},
    {SDLK_KP_PERIOD, SCAN_DELETE, 0},
};

}  // namespace

PcKey pc_key_of_sdl_key(int32_t sym, uint16_t mod) {
    for (const KeyEntry& k : keys) {
        if (k.sym == sym) return PcKey{k.scan, k.character};
    }
    if (!(mod & KMOD_NUM)) {
        for (const KeyEntry& k : keypad_keys) {
            if (k.sym == sym) return PcKey{k.scan, k.character};
        }
    }
    return PcKey{-1, 0};
}
