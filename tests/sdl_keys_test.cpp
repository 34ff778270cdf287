// The SDL backend's keys: each key the program takes gives the PC scan code
// and character the DOS keyboard gave; the keypad acts as arrows only with
// Num Lock off; other keys give nothing (their text comes as text input).
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/platform.h"
#include "platform/sdl_keys.h"

namespace {

struct KeyCase {
    SDL_Keycode sym;
    uint16_t mod;
    int scan;
    int character;
};

TEST(SdlKeys, EachKeyGivesItsScanCodeAndCharacter) {
    const KeyCase cases[] = {
        {SDLK_RETURN, KMOD_NONE, 0x1C, 13},     {SDLK_KP_ENTER, KMOD_NUM, 0x1C, 13},
        {SDLK_ESCAPE, KMOD_NONE, 0x01, 27},     {SDLK_BACKSPACE, KMOD_NONE, 0x0E, 8},
        {SDLK_TAB, KMOD_LSHIFT, 0x0F, 9},       {SDLK_UP, KMOD_NONE, 72, 0},
        {SDLK_DOWN, KMOD_NUM, 80, 0},           {SDLK_LEFT, KMOD_NONE, 75, 0},
        {SDLK_RIGHT, KMOD_NONE, 77, 0},         {SDLK_INSERT, KMOD_NONE, 82, 0},
        {SDLK_DELETE, KMOD_NONE, 83, 0},        {SDLK_HOME, KMOD_NONE, 71, 0},
        {SDLK_END, KMOD_NONE, 79, 0},           {SDLK_PAGEUP, KMOD_NONE, 73, 0},
        {SDLK_PAGEDOWN, KMOD_NONE, 81, 0},      {SDLK_F1, KMOD_NONE, 59, 0},
        {SDLK_F5, KMOD_NONE, 63, 0},            {SDLK_F10, KMOD_NONE, 68, 0},
        {SDLK_F11, KMOD_NONE, 133, 0},          {SDLK_F12, KMOD_NONE, 134, 0},
        // The keypad with Num Lock off stands for the grey keys.
        {SDLK_KP_8, KMOD_NONE, 72, 0},          {SDLK_KP_2, KMOD_NONE, 80, 0},
        {SDLK_KP_4, KMOD_NONE, 75, 0},          {SDLK_KP_6, KMOD_NONE, 77, 0},
        {SDLK_KP_0, KMOD_NONE, 82, 0},          {SDLK_KP_PERIOD, KMOD_NONE, 83, 0},
        {SDLK_KP_7, KMOD_NONE, 71, 0},          {SDLK_KP_1, KMOD_NONE, 79, 0},
        {SDLK_KP_9, KMOD_NONE, 73, 0},          {SDLK_KP_3, KMOD_NONE, 81, 0},
        // With Num Lock on its digits come as text.
        {SDLK_KP_8, KMOD_NUM, -1, 0},           {SDLK_KP_0, KMOD_NUM, -1, 0},
        {SDLK_KP_PERIOD, KMOD_NUM, -1, 0},
        // Printable keys and keys the program has no use for.
        {SDLK_a, KMOD_NONE, -1, 0},             {SDLK_SPACE, KMOD_NONE, -1, 0},
        {SDLK_LCTRL, KMOD_LCTRL, -1, 0},        {SDLK_F13, KMOD_NONE, -1, 0},
        {SDLK_KP_5, KMOD_NONE, -1, 0},
    };
    for (const KeyCase& c : cases) {
        PcKey key = pc_key_of_sdl_key(c.sym, c.mod);
        EXPECT_EQ(key.scan, c.scan) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
        EXPECT_EQ(key.character, c.character) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
    }
}

}  // namespace
