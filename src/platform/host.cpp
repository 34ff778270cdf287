// The state and operations both backends share: the video memory image, the
// colour registers, the mouse driver, the keystroke buffer, the poll pacing,
// screen composition and pictures.
#include "platform/host.h"
#include "platform/os.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

uint8_t vga_planes[4][65536];
uint8_t host_dac[16][3];
HostMouse host_mouse;
uint32_t host_input_serial;
uint32_t host_frame;
int host_close_flag;
int host_display_was_open;
const HostBackend* host = &sdl_backend;

namespace {

// A poll that finds nothing new is allowed this many times in a row before
// the loop counts as idle and waits for the next input or tick. Screens make
// a handful of polls on each pass of their loop, so a pass that sees nothing
// new waits once per tick or so.
const int POLL_BUDGET = 8;

uint32_t seen_serial;
int empty_polls;
// The frame until which the loop may rest when its polls find nothing new
// (allow_rest_until); 0 none.
uint32_t rest_due;
// A press the program has not read yet: a click whose press and release
// both came in between two reads still shows as held once.
int unread_press;
// The last read took such a press (a peek until the next read sees it too).
int read_took_press;
int display_open;

// BIOS keystroke buffer: 16 slots, 15 usable.
uint16_t key_ring[16];
int key_head, key_tail;
int pending_scan = -1;
int ctrl_held;

void poll_host(void) {
    host->pump();
    if (host_input_serial != seen_serial) {
        seen_serial = host_input_serial;
        empty_polls = 0;
        rest_due = 0;
        return;
    }
    if (++empty_polls >= POLL_BUDGET) {
        empty_polls = 0;
        if (rest_due && host->wait_input) {
            host->wait_input(rest_due);
        } else {
            host->idle();
        }
    }
}

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace

// ---------------------------------------------------------------------------

int open_display(void) {
    if (display_open) return 0;
    if (host->open_display() != 0) return 1;
    display_open = 1;
    host_display_was_open = 1;
    return 0;
}

void close_display(void) {
    if (!display_open) return;
    host->close_display();
    display_open = 0;
}

int display_is_open(void) {
    return display_open;
}

void set_dac_color(int index, int red, int green, int blue) {
    if (index < 0 || index > 15) return;
    host_dac[index][0] = (uint8_t)(red & 63);
    host_dac[index][1] = (uint8_t)(green & 63);
    host_dac[index][2] = (uint8_t)(blue & 63);
}

void get_dac_color(int index, uint8_t rgb[3]) {
    if (index < 0 || index > 15) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    memcpy(rgb, host_dac[index], 3);
}

void wait_retrace(void) {
    host->retrace();
    empty_polls = 0;
    rest_due = 0;
}

uint32_t current_frame(void) {
    return host_frame;
}

void allow_rest_until(uint32_t due) {
    rest_due = due;
}

void wait_retrace_until(uint32_t due) {
    if (host->retrace_until) {
        host->retrace_until(due);
    } else {
        host->retrace();
    }
    empty_polls = 0;
    rest_due = 0;
}

uint32_t frame_of_next_second(void) {
    return host->next_second ? host->next_second() : host_frame + 1;
}

uint32_t input_serial(void) {
    return host_input_serial;
}

int input_pending(void) {
    return key_head != key_tail || host_mouse.buttons || unread_press || ctrl_held || host_close_flag;
}

// --- mouse driver ----------------------------------------------------------

int mouse_driver_reset(void) {
    const char* env = os_getenv("KORVADEN_MOUSE");
    if (env && strcmp(env, "none") == 0) {
        host_mouse.present = 0;
        return -1;
    }
    host_mouse = HostMouse{};
    unread_press = 0;
    read_took_press = 0;
    host_mouse.present = 1;
    host_mouse.hidden = 1;
    host_mouse.x = 320;
    host_mouse.y = 240;
    host_mouse.max_x = 639;
    host_mouse.max_y = 479;
    for (int i = 0; i < 16; i++) host_mouse.shape[i] = 0xFFFF;  // invisible until a shape is set
    return 2;
}

void mouse_driver_show(void) {
    if (host_mouse.hidden > 0) host_mouse.hidden--;
}

void mouse_driver_hide(void) {
    host_mouse.hidden++;
}

int mouse_driver_visible(void) {
    return host_mouse.present && host_mouse.hidden == 0;
}

void mouse_driver_read(int16_t* x, int16_t* y, uint16_t* buttons) {
    poll_host();
    *x = (int16_t)host_mouse.x;
    *y = (int16_t)host_mouse.y;
    *buttons = (uint16_t)(host_mouse.buttons | unread_press);
    read_took_press = unread_press;
    unread_press = 0;
}

void mouse_driver_peek(int16_t* x, int16_t* y, uint16_t* buttons) {
    poll_host();
    *x = (int16_t)host_mouse.x;
    *y = (int16_t)host_mouse.y;
    *buttons = (uint16_t)(host_mouse.buttons | unread_press | read_took_press);
}

void mouse_driver_give_back(void) {
    if (read_took_press && !host_mouse.buttons) unread_press = 1;
    read_took_press = 0;
}

void mouse_driver_limit_x(int16_t min_x, int16_t max_x) {
    if (min_x > max_x) {
        int16_t t = min_x; min_x = max_x; max_x = t;
    }
    host_mouse.min_x = min_x;
    host_mouse.max_x = max_x;
    host_mouse.x = clamp(host_mouse.x, min_x, max_x);
}

void mouse_driver_limit_y(int16_t min_y, int16_t max_y) {
    if (min_y > max_y) {
        int16_t t = min_y; min_y = max_y; max_y = t;
    }
    host_mouse.min_y = min_y;
    host_mouse.max_y = max_y;
    host_mouse.y = clamp(host_mouse.y, min_y, max_y);
}

void mouse_driver_move(int16_t x, int16_t y) {
    host_mouse.x = clamp(x, host_mouse.min_x, host_mouse.max_x);
    host_mouse.y = clamp(y, host_mouse.min_y, host_mouse.max_y);
    host->pointer_moved(host_mouse.x, host_mouse.y);
}

void mouse_driver_set_shape(const uint16_t mask[32], int16_t hot_x, int16_t hot_y) {
    memcpy(host_mouse.shape, mask, sizeof host_mouse.shape);
    host_mouse.hot_x = hot_x;
    host_mouse.hot_y = hot_y;
}

void host_mouse_motion(int x, int y) {
    x = clamp(x, host_mouse.min_x, host_mouse.max_x);
    y = clamp(y, host_mouse.min_y, host_mouse.max_y);
    if (x != host_mouse.x || y != host_mouse.y) {
        host_mouse.x = x;
        host_mouse.y = y;
        host_input_serial++;
    }
}

void host_mouse_buttons(uint16_t buttons) {
    if (buttons != host_mouse.buttons) {
        if (buttons && !host_mouse.buttons) unread_press = 1;
        host_mouse.buttons = buttons;
        host_input_serial++;
    }
}

// --- keyboard --------------------------------------------------------------

void host_push_key(uint8_t scan, uint8_t character) {
    int next = (key_tail + 1) % 16;
    if (next == key_head) return;  // buffer full: the keystroke is lost
    key_ring[key_tail] = (uint16_t)(scan << 8 | character);
    key_tail = next;
    host_input_serial++;
}

void host_set_ctrl(int held) {
    if (held != ctrl_held) {
        ctrl_held = held;
        host_input_serial++;
    }
}

void host_request_close(void) {
    host_close_flag = 1;
    host_input_serial++;
}

int bios_key_ready(void) {
    poll_host();
    return key_head != key_tail;
}

int bios_peek_key(uint16_t* word) {
    poll_host();
    if (key_head == key_tail) return 0;
    *word = key_ring[key_head];
    return 1;
}

uint16_t bios_read_key(void) {
    while (key_head == key_tail) {
        host->pump();
        if (key_head == key_tail) host->idle();
    }
    uint16_t word = key_ring[key_head];
    key_head = (key_head + 1) % 16;
    return word;
}

uint8_t bios_keyboard_flags(void) {
    poll_host();
    return ctrl_held ? 4 : 0;
}

int read_key_no_echo(void) {
    if (pending_scan >= 0) {
        int scan = pending_scan;
        pending_scan = -1;
        return scan;
    }
    uint16_t word = bios_read_key();
    int character = word & 0xFF;
    // Both backends give extended keys with character code 0; 0xE0 is a
    // typed character here (alpha in code page 437).
    if (character == 0) {
        pending_scan = word >> 8;
        return 0;
    }
    return character;
}

int host_close_requested(void) {
    return host_close_flag;
}

// --- time and process ------------------------------------------------------

void get_host_date(int* day_of_week, int* day, int* month, int* year) {
    int h, m, s;
    host->clock(day_of_week, day, month, year, &h, &m, &s);
}

void get_host_time(int* hours, int* minutes, int* seconds) {
    int dow, d, mo, y;
    host->clock(&dow, &d, &mo, &y, hours, minutes, seconds);
}

void exit_program(int code) {
    fflush(stdout);
    close_display();
    host->quit();
    exit(code);
}

// Days since 1970-01-01 and back (proleptic Gregorian calendar).
long days_from_civil(int y, int m, int d) {
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(long z, int* year, int* month, int* day) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    *day = (int)(doy - (153 * mp + 2) / 5 + 1);
    *month = (int)(mp < 10 ? mp + 3 : mp - 9);
    *year = (int)(y + (*month <= 2));
}

// --- the visible screen ----------------------------------------------------

namespace {

// For a plane byte, its 8 bits spread to the low bit of 8 nibbles, the
// leftmost pixel (bit 7) in the lowest nibble.
uint32_t spread_table[256];

void build_spread_table(void) {
    if (spread_table[255]) return;
    for (int b = 0; b < 256; b++) {
        uint32_t v = 0;
        for (int i = 0; i < 8; i++) {
            if (b & (0x80 >> i)) v |= 1u << (4 * i);
        }
        spread_table[b] = v;
    }
}

// 8 pixels of a row as nibbles, pixel 0 in the lowest.
inline uint32_t gather8(int offset) {
    return spread_table[vga_planes[0][offset]] | spread_table[vga_planes[1][offset]] << 1 |
           spread_table[vga_planes[2][offset]] << 2 | spread_table[vga_planes[3][offset]] << 3;
}

inline int pixel_index(int x, int y) {
    int offset = y * 80 + x / 8;
    int bit = 7 - (x & 7);
    return ((vga_planes[0][offset] >> bit) & 1) | ((vga_planes[1][offset] >> bit) & 1) << 1 |
           ((vga_planes[2][offset] >> bit) & 1) << 2 | ((vga_planes[3][offset] >> bit) & 1) << 3;
}

// The pointer's colour at screen pixel (x, y) over colour c, or c when the
// pointer does not cover it.
inline int pointer_over(int x, int y, int c) {
    int px = x - (host_mouse.x - host_mouse.hot_x);
    int py = y - (host_mouse.y - host_mouse.hot_y);
    if (px < 0 || px > 15 || py < 0 || py > 15) return c;
    int and_bit = (host_mouse.shape[py] >> (15 - px)) & 1;
    int xor_bit = (host_mouse.shape[16 + py] >> (15 - px)) & 1;
    return (c & (and_bit ? 15 : 0)) ^ (xor_bit ? 15 : 0);
}

// Calls f(x, y) for every screen pixel the pointer may cover.
template <typename F>
void for_pointer_pixels(F f) {
    if (!mouse_driver_visible()) return;
    int left = host_mouse.x - host_mouse.hot_x;
    int top = host_mouse.y - host_mouse.hot_y;
    for (int y = top; y < top + 16; y++) {
        if (y < 0 || y >= VGA_VISIBLE_ROWS) continue;
        for (int x = left; x < left + 16; x++) {
            if (x < 0 || x >= VGA_WIDTH) continue;
            f(x, y);
        }
    }
}

uint8_t shown_planes[4][VGA_VISIBLE_ROWS * VGA_ROW_BYTES];
uint8_t shown_dac[16][3];
HostMouse shown_mouse;
int shown_pointer_visible = -1;

}  // namespace

namespace {

// For a plane byte, its 8 bits spread to the low bit of 8 bytes, the leftmost
// pixel in the lowest byte.
uint64_t spread8_table[256];

void build_spread8_table(void) {
    if (spread8_table[255]) return;
    for (int b = 0; b < 256; b++) {
        uint64_t v = 0;
        for (int i = 0; i < 8; i++) {
            if (b & (0x80 >> i)) v |= (uint64_t)1 << (8 * i);
        }
        spread8_table[b] = v;
    }
}

#if defined(__x86_64__)
// The colour indices of the 8 pixels of byte column `offset`, one a byte
// (for the fast way).
inline uint64_t indices8(int offset) {
    return spread8_table[vga_planes[0][offset]] | spread8_table[vga_planes[1][offset]] << 1 |
           spread8_table[vga_planes[2][offset]] << 2 | spread8_table[vga_planes[3][offset]] << 3;
}
#endif

// Rows y1 to y2, byte columns b1 to b2.
void expand_rows_plain(uint32_t* out, int pitch, const uint32_t argb[16], int y1, int y2, int b1, int b2) {
    // Two pixels at a time: a byte of two nibbles to a pair of 32-bit pixels.
    uint64_t pair[256];
    for (int i = 0; i < 256; i++) pair[i] = (uint64_t)argb[i & 15] | (uint64_t)argb[i >> 4] << 32;
    for (int y = y1; y <= y2; y++) {
        uint32_t* row = out + (size_t)y * pitch;
        int base = y * VGA_ROW_BYTES;
        for (int b = b1; b <= b2; b++) {
            uint32_t n = gather8(base + b);
            uint64_t px[4] = {pair[n & 0xFF], pair[(n >> 8) & 0xFF], pair[(n >> 16) & 0xFF], pair[n >> 24]};
            memcpy(row + 8 * b, px, sizeof px);
        }
    }
}

#if defined(__x86_64__)
// Sixteen pixels at a time: the indices of two byte columns in one register,
// each colour channel looked up with a byte shuffle, the channels woven back
// into 32-bit pixels.
__attribute__((target("ssse3"))) void expand_rows_ssse3(uint32_t* out, int pitch, const uint32_t argb[16], int y1,
                                                        int y2, int b1, int b2) {
    alignas(16) uint8_t channel[4][16];
    for (int i = 0; i < 16; i++) {
        for (int c = 0; c < 4; c++) channel[c][i] = (uint8_t)(argb[i] >> (8 * c));
    }
    const __m128i tb = _mm_load_si128((const __m128i*)channel[0]);
    const __m128i tg = _mm_load_si128((const __m128i*)channel[1]);
    const __m128i tr = _mm_load_si128((const __m128i*)channel[2]);
    const __m128i ta = _mm_load_si128((const __m128i*)channel[3]);
    for (int y = y1; y <= y2; y++) {
        uint32_t* row = out + (size_t)y * pitch;
        int base = y * VGA_ROW_BYTES;
        for (int b = b1; b + 1 <= b2; b += 2) {
            __m128i idx = _mm_set_epi64x((long long)indices8(base + b + 1), (long long)indices8(base + b));
            __m128i vb = _mm_shuffle_epi8(tb, idx), vg = _mm_shuffle_epi8(tg, idx);
            __m128i vr = _mm_shuffle_epi8(tr, idx), va = _mm_shuffle_epi8(ta, idx);
            __m128i bg_lo = _mm_unpacklo_epi8(vb, vg), bg_hi = _mm_unpackhi_epi8(vb, vg);
            __m128i ra_lo = _mm_unpacklo_epi8(vr, va), ra_hi = _mm_unpackhi_epi8(vr, va);
            __m128i* dst = (__m128i*)(row + 8 * b);
            _mm_storeu_si128(dst + 0, _mm_unpacklo_epi16(bg_lo, ra_lo));
            _mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(bg_lo, ra_lo));
            _mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(bg_hi, ra_hi));
            _mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(bg_hi, ra_hi));
        }
    }
    // An odd count of columns leaves the last one to the plain way.
    if ((b2 - b1 + 1) % 2 != 0) expand_rows_plain(out, pitch, argb, y1, y2, b2, b2);
}
#endif

// The rows of a rectangle by the fast way where the processor has it.
void expand_rows(uint32_t* out, int pitch, const uint32_t argb[16], int y1, int y2, int b1, int b2) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("ssse3")) {
        expand_rows_ssse3(out, pitch, argb, y1, y2, b1, b2);
        return;
    }
#endif
    expand_rows_plain(out, pitch, argb, y1, y2, b1, b2);
}

}  // namespace

int fast_expansion_available(void) {
#if defined(__x86_64__)
    return __builtin_cpu_supports("ssse3") ? 1 : 0;
#else
    return 0;
#endif
}

void expand_screen_argb(uint32_t* out, int pitch, const uint32_t argb[16]) {
    expand_screen_rect_argb(out, pitch, argb, ScreenRect{0, 0, VGA_WIDTH - 1, VGA_VISIBLE_ROWS - 1});
}

void expand_screen_rect_argb(uint32_t* out, int pitch, const uint32_t argb[16], const ScreenRect& rect) {
    build_spread_table();
    build_spread8_table();
    int x1 = clamp(rect.x1, 0, VGA_WIDTH - 1), x2 = clamp(rect.x2, 0, VGA_WIDTH - 1);
    int y1 = clamp(rect.y1, 0, VGA_VISIBLE_ROWS - 1), y2 = clamp(rect.y2, 0, VGA_VISIBLE_ROWS - 1);
    if (x2 < x1 || y2 < y1) return;
    expand_rows(out, pitch, argb, y1, y2, x1 / 8, x2 / 8);
    for_pointer_pixels([&](int x, int y) {
        if (x < x1 - x1 % 8 || x > (x2 | 7) || y < y1 || y > y2) return;
        out[(size_t)y * pitch + x] = argb[pointer_over(x, y, pixel_index(x, y))];
    });
}

// Both ways of expanding, for tests: 0 the plain one, 1 the fast one.
void expand_screen_argb_by(int way, uint32_t* out, int pitch, const uint32_t argb[16]) {
    build_spread_table();
    build_spread8_table();
#if defined(__x86_64__)
    if (way == 1 && fast_expansion_available()) {
        expand_rows_ssse3(out, pitch, argb, 0, VGA_VISIBLE_ROWS - 1, 0, VGA_ROW_BYTES - 1);
        return;
    }
#endif
    (void)way;
    expand_rows_plain(out, pitch, argb, 0, VGA_VISIBLE_ROWS - 1, 0, VGA_ROW_BYTES - 1);
}

void compose_visible_screen(uint8_t* pixels) {
    build_spread_table();
    for (int y = 0; y < VGA_VISIBLE_ROWS; y++) {
        uint8_t* row = pixels + (size_t)y * VGA_WIDTH;
        for (int b = 0; b < VGA_ROW_BYTES; b++) {
            uint32_t n = gather8(y * VGA_ROW_BYTES + b);
            for (int i = 0; i < 8; i++) row[b * 8 + i] = (uint8_t)((n >> (4 * i)) & 15);
        }
    }
    for_pointer_pixels([&](int x, int y) {
        pixels[(size_t)y * VGA_WIDTH + x] = (uint8_t)pointer_over(x, y, pixels[(size_t)y * VGA_WIDTH + x]);
    });
}

namespace {

// The pointer shows otherwise than it was last shown: it came or went, or
// it is visible with another place, hot spot or shape.
bool pointer_differs_from_shown(int visible) {
    if (shown_pointer_visible != visible) return true;
    return visible && (shown_mouse.x != host_mouse.x || shown_mouse.y != host_mouse.y ||
                       shown_mouse.hot_x != host_mouse.hot_x || shown_mouse.hot_y != host_mouse.hot_y ||
                       memcmp(shown_mouse.shape, host_mouse.shape, sizeof host_mouse.shape) != 0);
}

}  // namespace

int screen_differs_from_presented(void) {
    if (shown_pointer_visible < 0 || memcmp(shown_dac, host_dac, sizeof host_dac) != 0) return 1;
    for (int p = 0; p < 4; p++) {
        if (memcmp(shown_planes[p], vga_planes[p], sizeof shown_planes[p]) != 0) return 1;
    }
    return pointer_differs_from_shown(mouse_driver_visible()) ? 1 : 0;
}

int screen_changed_since_present(void) {
    ScreenChanges changes;
    return take_screen_changes(&changes);
}

namespace {

// The pointer's 16 x 16 square as it was shown or is now, widened to whole
// byte columns and cut to the screen; 0 when none of it is on the screen.
int pointer_square(const HostMouse& m, ScreenRect* r) {
    int left = m.x - m.hot_x, top = m.y - m.hot_y;
    r->x1 = clamp(left, 0, VGA_WIDTH - 1) & ~7;
    r->x2 = clamp(left + 15, 0, VGA_WIDTH - 1) | 7;
    r->y1 = clamp(top, 0, VGA_VISIBLE_ROWS - 1);
    r->y2 = clamp(top + 15, 0, VGA_VISIBLE_ROWS - 1);
    return left + 15 >= 0 && left < VGA_WIDTH && top + 15 >= 0 && top < VGA_VISIBLE_ROWS;
}

void add_change(ScreenChanges* c, const ScreenRect& r) {
    if (c->count < MAX_SCREEN_CHANGES) {
        c->rects[c->count++] = r;
        return;
    }
    // Out of room: the last rectangle grows to cover this one too.
    ScreenRect& last = c->rects[MAX_SCREEN_CHANGES - 1];
    if (r.x1 < last.x1) last.x1 = r.x1;
    if (r.y1 < last.y1) last.y1 = r.y1;
    if (r.x2 > last.x2) last.x2 = r.x2;
    if (r.y2 > last.y2) last.y2 = r.y2;
}

// The first and last byte column in which a row differs from what was
// shown, over the four planes; -1 when it does not.
int changed_columns(int y, int* last) {
    int first = -1;
    *last = -1;
    size_t at = (size_t)y * VGA_ROW_BYTES;
    for (int p = 0; p < 4; p++) {
        const uint8_t* now = &vga_planes[p][at];
        const uint8_t* was = &shown_planes[p][at];
        if (memcmp(now, was, VGA_ROW_BYTES) == 0) continue;
        int a = 0, b = VGA_ROW_BYTES - 1;
        while (now[a] == was[a]) a++;
        while (now[b] == was[b]) b--;
        if (first < 0 || a < first) first = a;
        if (b > *last) *last = b;
    }
    return first;
}

}  // namespace

int take_screen_changes(ScreenChanges* changes) {
    changes->count = 0;
    changes->whole = 0;
    int visible = mouse_driver_visible();
    bool first_present = shown_pointer_visible < 0;
    if (first_present || memcmp(shown_dac, host_dac, sizeof host_dac) != 0) {
        changes->whole = 1;
        add_change(changes, ScreenRect{0, 0, VGA_WIDTH - 1, VGA_VISIBLE_ROWS - 1});
    }
    // The rows drawn into, as bands of neighbouring rows.
    // (Leaves room for the pointer's two squares.)
    ScreenChanges rows{};
    int band = -1;
    bool drawn = false;
    for (int p = 0; p < 4 && !drawn; p++) drawn = memcmp(shown_planes[p], vga_planes[p], sizeof shown_planes[p]) != 0;
    for (int y = 0; drawn && y < VGA_VISIBLE_ROWS; y++) {
        int last;
        int first = changed_columns(y, &last);
        if (first < 0) {
            band = -1;
            continue;
        }
        for (int p = 0; p < 4; p++) {
            memcpy(&shown_planes[p][(size_t)y * VGA_ROW_BYTES], &vga_planes[p][(size_t)y * VGA_ROW_BYTES],
                   VGA_ROW_BYTES);
        }
        ScreenRect r{first * 8, y, last * 8 + 7, y};
        if (band >= 0) {
            ScreenRect& b = rows.rects[band];
            if (r.x1 < b.x1) b.x1 = r.x1;
            if (r.x2 > b.x2) b.x2 = r.x2;
            b.y2 = y;
        } else if (rows.count < MAX_SCREEN_CHANGES - 2) {
            band = rows.count;
            rows.rects[rows.count++] = r;
        } else {
            band = rows.count - 1;
            ScreenRect& b = rows.rects[band];
            if (r.x1 < b.x1) b.x1 = r.x1;
            if (r.x2 > b.x2) b.x2 = r.x2;
            b.y2 = y;
        }
    }
    // The pointer: where it was and where it is, when anything of it changed.
    bool pointer_changed = pointer_differs_from_shown(visible);
    if (!changes->whole) {
        for (int i = 0; i < rows.count; i++) add_change(changes, rows.rects[i]);
        ScreenRect r;
        if (pointer_changed && shown_pointer_visible == 1 && pointer_square(shown_mouse, &r)) add_change(changes, r);
        if (pointer_changed && visible && pointer_square(host_mouse, &r)) add_change(changes, r);
    }
    memcpy(shown_dac, host_dac, sizeof host_dac);
    shown_mouse = host_mouse;
    shown_pointer_visible = visible;
    return changes->count > 0;
}

// --- pictures --------------------------------------------------------------

int write_png_indexed(const char* host_path, int width, int height,
                      const uint8_t* pixels, const uint8_t* palette_rgb, int count) {
    if (width <= 0 || height <= 0 || count < 1 || count > 256) return 1;
    char temp[4096];
    snprintf(temp, sizeof temp, "%s.part", host_path);
    FILE* f = os_fopen(temp, "wb");
    if (!f) return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        os_unlink(temp);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < count; i++) {
        colours[i].red = palette_rgb[3 * i];
        colours[i].green = palette_rgb[3 * i + 1];
        colours[i].blue = palette_rgb[3 * i + 2];
    }
    png_set_PLTE(png, info, colours, count);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) png_write_row(png, pixels + (size_t)y * width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (fclose(f) != 0 || os_rename(temp, host_path) != 0) {
        os_unlink(temp);
        return 1;
    }
    return 0;
}

int read_png_rgb(const char* host_path, int* width, int* height, uint8_t** rgb) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    FILE* f = os_fopen(host_path, "rb");
    if (!f) return 1;
    if (!png_image_begin_read_from_stdio(&image, f)) {
        fclose(f);
        return 1;
    }
    image.format = PNG_FORMAT_RGB;
    uint8_t* buffer = (uint8_t*)malloc(PNG_IMAGE_SIZE(image));
    if (!buffer) {
        png_image_free(&image);
        fclose(f);
        return 1;
    }
    if (!png_image_finish_read(&image, nullptr, buffer, 0, nullptr)) {
        free(buffer);
        png_image_free(&image);
        fclose(f);
        return 1;
    }
    fclose(f);
    *width = (int)image.width;
    *height = (int)image.height;
    *rgb = buffer;
    return 0;
}

void dac_colour(int i, uint8_t rgb[3]) {
    for (int c = 0; c < 3; c++) {
        uint8_t v = host_dac[i][c];
        rgb[c] = (uint8_t)(v << 2 | v >> 4);
    }
}

int write_screenshot(const char* host_path) {
    static uint8_t pixels[VGA_WIDTH * VGA_VISIBLE_ROWS];
    compose_visible_screen(pixels);
    uint8_t palette[48];
    for (int i = 0; i < 16; i++) dac_colour(i, palette + 3 * i);
    return write_png_indexed(host_path, VGA_WIDTH, VGA_VISIBLE_ROWS, pixels, palette, 16);
}

int start_host(void) {
    const char* script = os_getenv("KORVADEN_SCRIPT");
    if (script && *script) {
        host = &script_backend;
        return load_script(script);
    }
    host = &sdl_backend;
    return 0;
}
