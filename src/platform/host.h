// Inside the host layer: the state that both backends share, and the small
// table of operations each backend fills in.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct HostBackend {
    const char* name;
    int (*open_display)(void);
    void (*close_display)(void);
    // Takes in whatever input the host has for us, without waiting.
    void (*pump)(void);
    // Nothing new came in on several polls: wait for the next input or the
    // next 60 Hz tick, whichever comes first.
    void (*idle)(void);
    // Wait for the next 60 Hz tick.
    void (*retrace)(void);
    // The program moved the pointer itself (the host cursor may follow).
    void (*pointer_moved)(int x, int y);
    // Date and time of day.
    void (*clock)(int* dow, int* day, int* month, int* year, int* h, int* m, int* s);
    void (*quit)(void);
    // The rest may be null (then the waits below fall back to the plain
    // ones, and the next second is taken as the next tick).
    // Nothing new came in and nothing of the program's is due before frame
    // `due`: wait for input or for that frame.
    void (*wait_input)(uint32_t due);
    // The loop's passes show nothing new before frame `due` unless input
    // comes: the next 60 Hz tick for the program, however long the host
    // sleeps for it.
    void (*retrace_until)(uint32_t due);
    // The first frame at which the time of day shows another second.
    uint32_t (*next_second)(void);
};

extern const HostBackend sdl_backend;
extern const HostBackend script_backend;
extern const HostBackend* host;

// Mouse driver state.
struct HostMouse {
    int present;
    int hidden;  // hide level; the pointer shows at 0
    int x, y;
    int min_x, max_x, min_y, max_y;
    uint16_t buttons;
    uint16_t shape[32];
    int hot_x, hot_y;
};
extern HostMouse host_mouse;

// Each change of the input the program can see bumps this.
extern uint32_t host_input_serial;
extern uint32_t host_frame;
extern int host_close_flag;
// 1 once the graphic display has been open in this run.
extern int host_display_was_open;
extern uint8_t host_dac[16][3];
// Colour `i` of the DAC (6 bits a channel) as 8-bit red, green and blue.
void dac_colour(int i, uint8_t rgb[3]);

// Input from the backends.
void host_mouse_motion(int x, int y);
void host_mouse_buttons(uint16_t buttons);
void host_push_key(uint8_t scan, uint8_t character);
void host_set_ctrl(int held);
void host_request_close(void);

// Expands rows 0 to 479 with the pointer into 32-bit pixels through `argb`
// (16 entries), pitch in pixels.
void expand_screen_argb(uint32_t* out, int pitch, const uint32_t argb[16]);
// The rows alone, by the plain way (0) or the fast one where the processor
// has it (1); both give the same pixels.
void expand_screen_argb_by(int way, uint32_t* out, int pitch, const uint32_t argb[16]);
// 1 when this processor has the fast way (SSSE3); without it way 1 is the
// plain way too.
int fast_expansion_available(void);
// 1 when the visible screen, the palette or the pointer differ from the last
// call that returned 1 (the first call always does); remembers the new state.
int screen_changed_since_present(void);

// What changed on the visible screen since the last present, as a few
// rectangles in screen pixels (inclusive corners, whole byte columns):
// bands of rows drawn into, and the pointer's old and new places. `whole`
// is set when everything must be presented again (the first present, a
// changed palette); rects then holds the whole screen alone.
enum { MAX_SCREEN_CHANGES = 12 };
struct ScreenRect {
    int x1, y1, x2, y2;
};
struct ScreenChanges {
    int count;
    int whole;
    ScreenRect rects[MAX_SCREEN_CHANGES];
};
// 1 when the visible screen, the palette or the pointer differ from what
// was last presented; nothing is remembered.
int screen_differs_from_presented(void);
// Like screen_changed_since_present, and says where: 1 when anything
// changed (changes filled in), 0 when nothing did (count 0).
int take_screen_changes(ScreenChanges* changes);
// Expands one rectangle of rows 0 to 479 with the pointer over it into out,
// which holds the whole 640 x 480 frame (pitch in pixels); the rest of out
// is left as it is.
void expand_screen_rect_argb(uint32_t* out, int pitch, const uint32_t argb[16], const ScreenRect& rect);

// Date arithmetic for the virtual clock.
void civil_from_days(long days, int* year, int* month, int* day);
long days_from_civil(int year, int month, int day);

// Chooses the backend from the environment (KORVADEN_SCRIPT selects the
// scripted one); 0 ok, otherwise a line has been printed on standard error
// and the program ends with exit code 98.
int start_host(void);
// The program's run from a UTF-8 command line: the host layer starts, the
// words are turned into code page 437, and the program's exit code ends
// the process (98 when a script or a setting of a scripted run cannot be
// used).
[[noreturn]] void run_program(int argc, char** argv);
// Reads and checks the script; 0 ok.
int load_script(const char* path);
// Drops the script loaded (for reading many scripts in one process).
void forget_script(void);
// For tests inside one process: the headless backend without a script.
// Polls and retrace waits advance the virtual clock and never end the run;
// input is given with host_mouse_motion, host_mouse_buttons, host_push_key
// and host_set_ctrl.
void use_headless_backend(void);
// The headless backend's record of the waits asked of it: the due frame
// of the last wait for input and of the last paced retrace (0 before any),
// and how many waits for input it has had.
struct HeadlessWaits {
    uint32_t input_due;
    uint32_t retrace_due;
    uint32_t input_waits;
};
extern HeadlessWaits headless_waits;
