// The SDL2 backend: a window that shows the screen model scaled to fit with
// its 4:3 shape kept, the host mouse and keyboard, and a steady 60 Hz clock.
//
// The window is presented at most once a tick of the clock, and then only
// the rectangles that changed since the last present (the rows drawn into,
// the pointer's old and new places): they are expanded to 32-bit pixels,
// scaled into the window's own surface and sent to the screen alone. When
// the program keeps polling and nothing comes in, it sleeps until the next
// tick. A loop that waits only for input and the clock sleeps on the window
// system's events until input comes or its due tick (the clock's next
// second); a paced loop whose passes show nothing new for a while sleeps
// until the tick its next picture is to be shown, and then runs the passes
// of the ticks it slept through at once. The frame count follows the ticks
// that passed in real time either way.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/host.h"
#include "platform/os.h"
#include "platform/keys.h"
#include "platform/sdl_keys.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_host.h"
#endif

namespace {

SDL_Window* window;
uint32_t* pixels;  // 640 x 480, in the window surface's pixel format
int video_started;
int force_present;

uint64_t tick_period;  // performance-counter units per tick
uint64_t next_tick;    // the counter at which frame host_frame + 1 begins
// The frame whose tick last presented the window: one present a tick.
uint32_t presented_frame = UINT32_MAX;
// After a paced loop's sleep: the frames up to catch_up_to have passed, and
// the passes for them run at once, without input (it came later). When the
// sleep lasted until its due tick, the step into catch_up_to takes the
// input and presents.
uint32_t catch_up_to;
bool catch_up_takes_input;

bool catching_up(void) {
    return (int32_t)(catch_up_to - host_frame) > 0;
}

void start_clock(void) {
    if (tick_period) return;
    tick_period = SDL_GetPerformanceFrequency() / 60;
    next_tick = SDL_GetPerformanceCounter() + tick_period;
}

// Where the picture lies in the window surface: (left, top), width, height.
struct Placement {
    int left, top, width, height;
};

Placement place_picture(int surface_w, int surface_h) {
    Placement p;
    p.width = surface_w;
    p.height = surface_w * VGA_VISIBLE_ROWS / VGA_WIDTH;
    if (p.height > surface_h) {
        p.height = surface_h;
        p.width = surface_h * VGA_WIDTH / VGA_VISIBLE_ROWS;
    }
    if (p.width < 1) p.width = 1;
    if (p.height < 1) p.height = 1;
    p.left = (surface_w - p.width) / 2;
    p.top = (surface_h - p.height) / 2;
    return p;
}

// The first window pixel (from the picture's edge) whose source pixel is
// at or after `src`, for `size` window pixels showing `count` screen pixels.
int first_scaled(int src, int size, int count) {
    return (int)(((long long)src * size + count - 1) / count);
}

// Scales one rectangle of `pixels` into the surface, nearest pixel: window
// pixel d shows screen pixel d * count / size, the same whichever rectangle
// it is drawn with. Returns the window rectangle it covered.
SDL_Rect scale_rect(SDL_Surface* surface, const Placement& p, const ScreenRect& r) {
    int dx1 = first_scaled(r.x1, p.width, VGA_WIDTH), dx2 = first_scaled(r.x2 + 1, p.width, VGA_WIDTH);
    int dy1 = first_scaled(r.y1, p.height, VGA_VISIBLE_ROWS);
    int dy2 = first_scaled(r.y2 + 1, p.height, VGA_VISIBLE_ROWS);
    uint8_t* base = (uint8_t*)surface->pixels;
    for (int dy = dy1; dy < dy2; dy++) {
        const uint32_t* src = pixels + (size_t)((long long)dy * VGA_VISIBLE_ROWS / p.height) * VGA_WIDTH;
        uint32_t* dst = (uint32_t*)(base + (size_t)(p.top + dy) * surface->pitch) + p.left;
        for (int dx = dx1; dx < dx2; dx++) dst[dx] = src[(long long)dx * VGA_WIDTH / p.width];
    }
    SDL_Rect out = {p.left + dx1, p.top + dy1, dx2 - dx1, dy2 - dy1};
    return out;
}

void present_if_changed(void) {
    if (!window) return;
    ScreenChanges changes;
    if (!take_screen_changes(&changes) && !force_present) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4) return;
    if (force_present) {
        changes.whole = 1;
        changes.count = 1;
        changes.rects[0] = ScreenRect{0, 0, VGA_WIDTH - 1, VGA_VISIBLE_ROWS - 1};
        force_present = 0;
    }
    uint32_t colour[16];
    for (int i = 0; i < 16; i++) {
        uint8_t rgb[3];
        dac_colour(i, rgb);
        colour[i] = SDL_MapRGB(surface->format, rgb[0], rgb[1], rgb[2]);
    }
    Placement place = place_picture(surface->w, surface->h);
    SDL_Rect sent[MAX_SCREEN_CHANGES];
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    if (changes.whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    for (int i = 0; i < changes.count; i++) {
        expand_screen_rect_argb(pixels, VGA_WIDTH, colour, changes.rects[i]);
        sent[i] = scale_rect(surface, place, changes.rects[i]);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (changes.whole) {
        SDL_UpdateWindowSurface(window);
    } else {
        SDL_UpdateWindowSurfaceRects(window, sent, changes.count);
    }
    presented_frame = host_frame;
}

// A window position (in the window's own units) as a screen pixel.
void window_to_screen(int wx, int wy, int* x, int* y) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    int ww, wh;
    SDL_GetWindowSize(window, &ww, &wh);
    if (!surface || ww <= 0 || wh <= 0) {
        *x = wx;
        *y = wy;
        return;
    }
    // The surface counts in pixels, which may be finer than window units.
    long long px = (long long)wx * surface->w / ww, py = (long long)wy * surface->h / wh;
    Placement p = place_picture(surface->w, surface->h);
    long long sx = (px - p.left) * VGA_WIDTH, sy = (py - p.top) * VGA_VISIBLE_ROWS;
    *x = (int)(sx < 0 ? -1 : sx / p.width);
    *y = (int)(sy < 0 ? -1 : sy / p.height);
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
        case SDL_MOUSEMOTION: {
            int x, y;
            window_to_screen(ev.motion.x, ev.motion.y, &x, &y);
            host_mouse_motion(x, y);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int x, y;
            window_to_screen(ev.button.x, ev.button.y, &x, &y);
            host_mouse_motion(x, y);
            if (ev.button.button >= 1 && ev.button.button <= 3) {
                uint32_t bit = 1u << (ev.button.button - 1);
                held_buttons = ev.type == SDL_MOUSEBUTTONDOWN ? held_buttons | bit : held_buttons & ~bit;
            }
            host_mouse_buttons(held_buttons ? 1 : 0);
            break;
        }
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
    const char* named = os_getenv("SDL_VIDEODRIVER");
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

// libwayland finds its compositor through WAYLAND_SOCKET, a WAYLAND_DISPLAY
// that is a path, or a socket in XDG_RUNTIME_DIR; with none of them it
// gives up, and says so on standard error first. SDL asks it whenever the
// X11 driver found no display, so without a desktop its complaint would
// come before the program's own message.
bool wayland_may_answer(void) {
    const char* socket = os_getenv("WAYLAND_SOCKET");
    const char* display = os_getenv("WAYLAND_DISPLAY");
    const char* runtime = os_getenv("XDG_RUNTIME_DIR");
    return (socket && socket[0]) || (display && display[0] == '/') || (runtime && runtime[0] == '/');
}

// Unless the user named the drivers, SDL tries every one it has, in its
// order; where Wayland cannot answer, the same list without it. false when
// no driver with a screen is left.
bool choose_video_drivers(void) {
    if (os_getenv("SDL_VIDEODRIVER") || wayland_may_answer()) return true;
    char list[256] = "";
    bool has_wayland = false;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        const char* name = SDL_GetVideoDriver(i);
        if (name && SDL_strcasecmp(name, "wayland") == 0) has_wayland = true;
        if (!name || SDL_strcasecmp(name, "wayland") == 0 || !driver_has_a_screen(name)) continue;
        if (strlen(list) + strlen(name) + 2 > sizeof list) break;
        if (list[0]) strcat(list, ",");
        strcat(list, name);
    }
    if (!has_wayland) return true;
    if (!list[0]) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, list);
    return true;
}

int sdl_open_display(void) {
    if (!video_started) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
#ifdef __EMSCRIPTEN__
        // Keys typed into the page's own fields (its console) stay theirs.
        SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
#endif
        if (!choose_video_drivers()) return 1;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
        if (!driver_has_a_screen(SDL_GetCurrentVideoDriver())) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return 1;
        }
        video_started = 1;
    }
#ifdef __EMSCRIPTEN__
    // In the page the canvas holds the picture at its own size; the page
    // scales it by whole steps of the device's pixels. (SDL's high-DPI
    // canvas would draw into a corner of it, its resizing fight the page.)
    window = SDL_CreateWindow("KORVADEN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, VGA_WIDTH, VGA_VISIBLE_ROWS, 0);
#else
    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while ((scale + 1) * VGA_WIDTH <= usable.w && (scale + 1) * VGA_VISIBLE_ROWS + 40 <= usable.h && scale < 2) {
            scale++;
        }
    }
    window = SDL_CreateWindow("KORVADEN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, VGA_WIDTH * scale,
                              VGA_VISIBLE_ROWS * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
#endif
    if (!window) return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    pixels = (uint32_t*)malloc(sizeof(uint32_t) * VGA_WIDTH * VGA_VISIBLE_ROWS);
    // The picture is written straight into the window's surface: it must
    // hold 32-bit pixels, as every desktop of today gives.
    if (!surface || surface->format->BytesPerPixel != 4 || !pixels) {
        free(pixels);
        pixels = nullptr;
        SDL_DestroyWindow(window);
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
    SDL_DestroyWindow(window);
    window = nullptr;
    host_set_ctrl(0);
}

// Takes in what the window system has sent: one look at its connection,
// then every event that look brought.
void take_events(void) {
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle_event(ev);
}

// A screen polls several times on each pass of its loop; the window system
// is asked at most once a millisecond, which no hand can outrun.
uint64_t last_pump;

void sdl_pump(void) {
    if (!window || catching_up()) return;
    uint64_t now = SDL_GetPerformanceCounter();
    if (now - last_pump >= SDL_GetPerformanceFrequency() / 1000) {
        last_pump = now;
        take_events();
    }
    check_tick();
}

// Sleeps until the next tick, then takes in what came meanwhile. Nothing
// the program does shows before the next present, which comes at a tick, so
// waking for each event on the way would cost time and show nothing sooner;
// a press and release that both came in the meantime still count as a click.
// One step of a catch-up: the next frame, which has passed already.
void step_caught_up(void) {
    host_frame++;
    next_tick += tick_period;
    if (host_frame == catch_up_to && catch_up_takes_input && window) {
        last_pump = SDL_GetPerformanceCounter();
        take_events();
        present_if_changed();
    }
}

void wait_for_tick(void) {
    start_clock();
    if (catching_up()) {
        step_caught_up();
        return;
    }
    uint64_t freq = SDL_GetPerformanceFrequency();
    for (uint64_t now = SDL_GetPerformanceCounter(); now < next_tick; now = SDL_GetPerformanceCounter()) {
        SDL_Delay((uint32_t)(((next_tick - now) * 1000 + freq - 1) / freq));
    }
    if (window) {
        last_pump = SDL_GetPerformanceCounter();
        take_events();
    }
    check_tick();
}

void sdl_idle(void) {
    wait_for_tick();
}

void sdl_retrace(void) {
    wait_for_tick();
}

// The frame count runs on over every tick that has passed.
void follow_clock(void) {
    uint64_t now = SDL_GetPerformanceCounter();
    if (now < next_tick) return;
    uint64_t passed = (now - next_tick) / tick_period + 1;
    host_frame += (uint32_t)passed;
    next_tick += passed * tick_period;
}

// The frame of the last tick that has passed at counter value `at`.
uint32_t frame_at(uint64_t at) {
    return at < next_tick ? host_frame : host_frame + (uint32_t)((at - next_tick) / tick_period + 1);
}

// The counter at which frame `frame` begins (a frame after host_frame),
// at most two seconds ahead.
uint64_t start_of_frame(uint32_t frame) {
    uint32_t ahead = frame - host_frame - 1;
    if ((int32_t)ahead < 0) ahead = 0;
    if (ahead > 120) ahead = 120;
    return next_tick + ahead * tick_period;
}

// Sleeps on the window system until an event waits or the counter reaches
// `until`; 1 when an event waits. The wait is counted in whole milliseconds
// from a clock of milliseconds, so it may end up to one early: one more
// makes it end after `until`, not a moment before it and then again.
int sleep_for_event(uint64_t until) {
    uint64_t now = SDL_GetPerformanceCounter();
    if (now >= until) return SDL_PollEvent(nullptr);
    uint64_t freq = SDL_GetPerformanceFrequency();
    int ms = (int)(((until - now) * 1000 + freq - 1) / freq) + 1;
#ifdef __EMSCRIPTEN__
    // SDL's own wait looks every millisecond there; the page wakes us.
    if (SDL_PollEvent(nullptr)) return 1;
    web_wait_for_input(ms);
    return SDL_PollEvent(nullptr);
#else
    return SDL_WaitEventTimeout(nullptr, ms);
#endif
}

// Takes what came; answers input at once. What was drawn is presented now
// when this tick has not presented yet, else at the next tick. Returns once
// input has come or frame `due` has passed: the pass of frame `due` then
// runs at the tick that shows its picture.
void sdl_wait_input(uint32_t due) {
    start_clock();
    if (!window || catching_up()) {
        wait_for_tick();
        return;
    }
    uint32_t serial = host_input_serial;
    for (;;) {
        last_pump = SDL_GetPerformanceCounter();
        take_events();
        follow_clock();
        if (host_input_serial != serial) return;
        bool pending = force_present || screen_differs_from_presented();
        if (pending && presented_frame != host_frame) {
            present_if_changed();
            pending = false;
        }
        if (!pending && (int32_t)(host_frame - due) > 0) return;
        sleep_for_event(pending ? next_tick : start_of_frame(due + 1));
    }
}

// Passes that show nothing new before frame `due`: sleeps until the tick
// that shows the picture of frame `due`, or until an event comes, and lets
// the passes of the ticks that passed meanwhile run at once. Anything drawn
// and not yet shown, or input waiting already, makes it a plain tick.
void sdl_retrace_until(uint32_t due) {
    start_clock();
    if (!window || catching_up() || (int32_t)(due - host_frame) <= 1 || force_present ||
        screen_differs_from_presented()) {
        wait_for_tick();
        return;
    }
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        wait_for_tick();
        return;
    }
    uint64_t until = start_of_frame(due + 1);
    int event = 0;
    while (!event && SDL_GetPerformanceCounter() < until) event = sleep_for_event(until);
    uint32_t passed = frame_at(SDL_GetPerformanceCounter());
    catch_up_takes_input = !event || (int32_t)(passed - due) > 0;
    catch_up_to = catch_up_takes_input ? due + 1 : passed;
    wait_for_tick();
}

// The first frame that begins when the time of day shows the next second.
uint32_t sdl_next_second(void) {
    start_clock();
    time_t seconds;
    long nanoseconds;
    os_wall_clock(&seconds, &nanoseconds);
    uint64_t freq = SDL_GetPerformanceFrequency();
    uint64_t boundary = SDL_GetPerformanceCounter() + (uint64_t)(1000000000L - nanoseconds) * freq / 1000000000u;
    if (boundary <= next_tick) return host_frame + 1;
    return host_frame + 1 + (uint32_t)((boundary - next_tick + tick_period - 1) / tick_period);
}

// The window unit in the middle of those that window_to_screen maps to
// screen pixel `s` along one axis: the picture starts at surface pixel
// `start` and is `size` pixels long for `count` screen pixels; `units`
// window units span `pixels` surface pixels. The pointer put there is read
// back as the same screen pixel, so the motion the move itself brings
// changes nothing. (A window smaller than the screen shows some pixels
// nowhere: then the first unit after.)
int unit_showing(int s, int start, int size, int count, int units, int pixels) {
    int first = start + first_scaled(s, size, count), last = start + first_scaled(s + 1, size, count) - 1;
    int u1 = first_scaled(first, units, pixels), u2 = first_scaled(last + 1, units, pixels) - 1;
    return u2 < u1 ? u1 : (u1 + u2) / 2;
}

void sdl_pointer_moved(int x, int y) {
    if (!window || SDL_GetMouseFocus() != window) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    int ww, wh;
    SDL_GetWindowSize(window, &ww, &wh);
    if (!surface || surface->w <= 0 || surface->h <= 0 || ww <= 0 || wh <= 0) return;
    Placement p = place_picture(surface->w, surface->h);
    SDL_WarpMouseInWindow(window, unit_showing(x, p.left, p.width, VGA_WIDTH, ww, surface->w),
                          unit_showing(y, p.top, p.height, VGA_VISIBLE_ROWS, wh, surface->h));
}

void sdl_clock(int* dow, int* day, int* month, int* year, int* h, int* m, int* s) {
    // The same clock as the one the waits count the next second by.
    time_t now;
    long nanoseconds;
    os_wall_clock(&now, &nanoseconds);
    struct tm t;
    os_localtime(now, &t);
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
    sdl_wait_input, sdl_retrace_until, sdl_next_second,
};
