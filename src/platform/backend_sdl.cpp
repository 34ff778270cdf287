// The SDL2 backend: a window that shows the screen model scaled by a whole
// factor, the host mouse and keyboard, and a steady 60 Hz clock.
//
// The window is presented only at a tick of the clock, and only when the
// screen model, the palette or the pointer changed since the last present.
// When the program keeps polling and nothing comes in, it sleeps until the
// next input event or tick, so an idle screen costs next to nothing.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/host.h"
#include "platform/keys.h"
#include "platform/sdl_keys.h"

namespace {

SDL_Window* window;
SDL_Renderer* renderer;
SDL_Texture* texture;
uint32_t* pixels;  // 640 x 480, the window's pixel format
int video_started;
int force_present;

uint64_t tick_period;  // performance-counter units per tick
uint64_t next_tick;

void start_clock(void) {
    if (tick_period) return;
    tick_period = SDL_GetPerformanceFrequency() / 60;
    next_tick = SDL_GetPerformanceCounter() + tick_period;
}

void present_if_changed(void) {
    if (!window) return;
    if (!screen_changed_since_present() && !force_present) return;
    force_present = 0;
    uint32_t argb[16];
    for (int i = 0; i < 16; i++) {
        uint32_t r = host_dac[i][0], g = host_dac[i][1], b = host_dac[i][2];
        r = r << 2 | r >> 4;
        g = g << 2 | g >> 4;
        b = b << 2 | b >> 4;
        argb[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    expand_screen_argb(pixels, VGA_WIDTH, argb);
    SDL_UpdateTexture(texture, nullptr, pixels, VGA_WIDTH * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

// A tick of the clock has come when the counter passed it; present then.
void check_tick(void) {
    uint64_t now = SDL_GetPerformanceCounter();
    if (now < next_tick) return;
    host_frame++;
    next_tick += tick_period;
    if (now >= next_tick) next_tick = now + tick_period;  // fell behind: start afresh
    present_if_changed();
}

void toggle_fullscreen(void) {
    uint32_t flags = SDL_GetWindowFlags(window);
    SDL_SetWindowFullscreen(window, (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    force_present = 1;
}

// Buttons held, from the events themselves (SDL's own state already knows
// the events still queued).
uint32_t held_buttons;

void key_down(const SDL_KeyboardEvent& key) {
    SDL_Keycode sym = key.keysym.sym;
    uint16_t mod = key.keysym.mod;
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
        if (!key.repeat) toggle_fullscreen();
        return;
    }
    PcKey pc = pc_key_of_sdl_key(sym, mod);
    if (pc.scan >= 0) host_push_key((uint8_t)pc.scan, (uint8_t)pc.character);
}

void handle_event(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_QUIT:
            host_request_close();
            break;
        case SDL_MOUSEMOTION:
            host_mouse_motion(ev.motion.x, ev.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            host_mouse_motion(ev.button.x, ev.button.y);
            if (ev.button.button >= 1 && ev.button.button <= 3) {
                uint32_t bit = 1u << (ev.button.button - 1);
                held_buttons = ev.type == SDL_MOUSEBUTTONDOWN ? held_buttons | bit : held_buttons & ~bit;
            }
            host_mouse_buttons(held_buttons ? 1 : 0);
            break;
        case SDL_KEYDOWN:
            key_down(ev.key);
            host_set_ctrl((SDL_GetModState() & KMOD_CTRL) != 0);
            break;
        case SDL_KEYUP:
            host_set_ctrl((SDL_GetModState() & KMOD_CTRL) != 0);
            break;
        case SDL_TEXTINPUT: {
            if (SDL_GetModState() & KMOD_ALT) break;
            char text[64];
            utf8_to_cp437(ev.text.text, text, sizeof text, 0);
            for (char* p = text; *p; p++) {
                uint8_t c = (uint8_t)*p;
                if (c >= 32) host_push_key(scan_code_of_character(c), c);
            }
            break;
        }
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_RESIZED ||
                ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                force_present = 1;
            }
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                host_set_ctrl(0);
                held_buttons = 0;
                host_mouse_buttons(0);
            }
            break;
        default:
            break;
    }
}

// SDL falls back to drivers that draw into memory when no display answers
// (no X server, no Wayland, a terminal over ssh): a window there can never
// be seen nor get input. Such a driver is taken only when the user named
// it in SDL_VIDEODRIVER (a list of names, separated by commas).
bool driver_has_a_screen(const char* driver) {
    if (!driver) return false;
    if (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0) return true;
    const char* named = getenv("SDL_VIDEODRIVER");
    if (!named) return false;
    size_t length = strlen(driver);
    for (const char* p = named; *p;) {
        const char* end = strchr(p, ',');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        if (n == length && SDL_strncasecmp(p, driver, n) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

int sdl_open_display(void) {
    if (!video_started) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
        if (!driver_has_a_screen(SDL_GetCurrentVideoDriver())) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return 1;
        }
        video_started = 1;
    }
    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while ((scale + 1) * VGA_WIDTH <= usable.w && (scale + 1) * VGA_VISIBLE_ROWS + 40 <= usable.h && scale < 2) {
            scale++;
        }
    }
    window = SDL_CreateWindow("KORVADEN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, VGA_WIDTH * scale,
                              VGA_VISIBLE_ROWS * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 1;
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
        SDL_DestroyWindow(window);
        window = nullptr;
        return 1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_RenderSetLogicalSize(renderer, VGA_WIDTH, VGA_VISIBLE_ROWS);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, VGA_WIDTH,
                                VGA_VISIBLE_ROWS);
    pixels = (uint32_t*)malloc(sizeof(uint32_t) * VGA_WIDTH * VGA_VISIBLE_ROWS);
    if (!texture || !pixels) {
        free(pixels);
        pixels = nullptr;
        if (texture) SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        return 1;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    start_clock();
    force_present = 1;
    return 0;
}

void sdl_close_display(void) {
    if (!window) return;
    SDL_StopTextInput();
    free(pixels);
    pixels = nullptr;
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    host_set_ctrl(0);
}

void sdl_pump(void) {
    if (!window) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle_event(ev);
    check_tick();
}

// Waits until the next tick, taking in events; with `for_input` it returns
// as soon as an event changed what the program can see.
void wait_for_tick(bool for_input) {
    if (!window) {
        start_clock();
        uint64_t now = SDL_GetPerformanceCounter();
        if (now < next_tick) SDL_Delay((uint32_t)((next_tick - now) * 1000 / SDL_GetPerformanceFrequency()));
        check_tick();
        return;
    }
    uint32_t serial = host_input_serial;
    uint64_t freq = SDL_GetPerformanceFrequency();
    for (;;) {
        uint64_t now = SDL_GetPerformanceCounter();
        if (now >= next_tick) break;
        int ms = (int)((next_tick - now) * 1000 / freq);
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, ms > 0 ? ms : 1)) {
            handle_event(ev);
            while (SDL_PollEvent(&ev)) handle_event(ev);
            if (for_input && serial != host_input_serial) return;
        }
    }
    check_tick();
}

void sdl_idle(void) {
    wait_for_tick(true);
}

void sdl_retrace(void) {
    wait_for_tick(false);
}

void sdl_pointer_moved(int x, int y) {
    if (!window) return;
    int wx, wy;
    SDL_RenderLogicalToWindow(renderer, (float)x + 0.5f, (float)y + 0.5f, &wx, &wy);
    if (SDL_GetMouseFocus() == window) SDL_WarpMouseInWindow(window, wx, wy);
}

void sdl_clock(int* dow, int* day, int* month, int* year, int* h, int* m, int* s) {
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    *dow = t.tm_wday;
    *day = t.tm_mday;
    *month = t.tm_mon + 1;
    *year = t.tm_year + 1900;
    *h = t.tm_hour;
    *m = t.tm_min;
    *s = t.tm_sec;
}

void sdl_quit(void) {
    if (video_started) SDL_Quit();
    video_started = 0;
}

}  // namespace

const HostBackend sdl_backend = {
    "sdl", sdl_open_display, sdl_close_display, sdl_pump, sdl_idle,
    sdl_retrace, sdl_pointer_moved, sdl_clock, sdl_quit,
};
