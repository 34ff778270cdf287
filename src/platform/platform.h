// The host layer. Everything that touches the machine the editor runs on
// (window, mouse, keyboard, retrace clock, console, files, time of day) is
// behind this one header; nothing outside src/platform includes SDL or calls
// the operating system directly.
//
// Two backends sit behind it, chosen once at start: an SDL2 window, and a
// headless scripted backend (selected by the environment variable
// KORVADEN_SCRIPT) that drives the program from a script of mouse and key
// actions on a virtual 60 Hz clock.
//
// All texts that cross this header are code page 437 bytes, as everywhere in
// the program; conversion to and from UTF-8 happens here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

// ---------------------------------------------------------------------------
// Video memory image
// ---------------------------------------------------------------------------

// The screen model: four bit planes of 65,536 bytes. Rows 0 to 479 (80 bytes
// a row) are shown; rows 480 to 818 are the save area and never shown.
extern uint8_t vga_planes[4][65536];

enum { VGA_ROW_BYTES = 80, VGA_VISIBLE_ROWS = 480, VGA_WIDTH = 640 };

// Switch to the graphics display (opens the window) and back to text mode
// (closes it). open_display returns 0, or 1 when no display can be had.
int open_display(void);
void close_display(void);
int display_is_open(void);

// The 16 colour registers, three 6-bit intensities each (0 to 63).
void set_dac_color(int index, int red, int green, int blue);
void get_dac_color(int index, uint8_t rgb[3]);

// Waits for the next tick of the steady 60 Hz clock (the vertical retrace of
// the original display) and presents the screen if anything changed.
void wait_retrace(void);

// Frames (60 Hz ticks) since the program started; in the headless backend
// the virtual clock.
uint32_t current_frame(void);

// For a loop that waits only for input and the clock: nothing of its own
// is due before frame `due` (the clock's next second). When its polls find
// nothing new, the host waits until input comes or that frame has come,
// and meanwhile shows what was drawn at the next tick; the window sleeps on
// the window system for all that time. The frame count follows real time,
// so the ticks counted are the ticks that passed. The leave holds until
// news comes in, a retrace is waited for, or the next call (0: none).
void allow_rest_until(uint32_t due);
// wait_retrace for a loop whose passes change nothing on the screen before
// frame `due` unless input comes (an animation's next picture, the clock's
// next second): its passes each take one tick of the program's count, as
// ever, but the window may sleep until the picture of frame `due` is to be
// shown and run the passes in between at once (with the input as it was),
// or until input comes.
void wait_retrace_until(uint32_t due);
// The first frame at which get_host_time shows another second.
uint32_t frame_of_next_second(void);
// Bumped by every change of the input the program can see (pointer,
// buttons, keys, Ctrl, the window's close button).
uint32_t input_serial(void);
// 1 when input asks for an answer: a keystroke waits, a button or Ctrl is
// held, or a press has not been read. Looks at what has come in so far,
// without asking the host for more.
int input_pending(void);

// ---------------------------------------------------------------------------
// Mouse driver
// ---------------------------------------------------------------------------

// Reset: the number of buttons, or -1 when no driver answers. The pointer is
// hidden afterwards (hide count 1), at (320, 240), limits the whole screen.
int mouse_driver_reset(void);
// The pointer shows only while every hide has been matched by a show; a show
// while visible does nothing.
void mouse_driver_show(void);
void mouse_driver_hide(void);
int mouse_driver_visible(void);
// Position and buttons; buttons is non-zero while any button is held. A
// press whose release came before this read (a tap) still shows as held,
// once: the press is taken by the read.
void mouse_driver_read(int16_t* x, int16_t* y, uint16_t* buttons);
// The same without taking anything: a tap that no read has taken yet, or
// that the last read took, shows as held. A second look at the mouse in
// the same pass of a loop (the close box's) sees the tap the loop's own
// read saw, and leaves one that came in since for the loop's next read.
void mouse_driver_peek(int16_t* x, int16_t* y, uint16_t* buttons);
// A tap that the last read took, already released, shows in the next read
// again: for a loop that saw it only to end and leave it to its caller.
void mouse_driver_give_back(void);
void mouse_driver_limit_x(int16_t min_x, int16_t max_x);
void mouse_driver_limit_y(int16_t min_y, int16_t max_y);
void mouse_driver_move(int16_t x, int16_t y);
// 16 words of AND mask then 16 of XOR mask, bit 15 the leftmost pixel.
void mouse_driver_set_shape(const uint16_t mask[32], int16_t hot_x, int16_t hot_y);

// ---------------------------------------------------------------------------
// Keyboard (graphics mode): a BIOS-like keystroke buffer
// ---------------------------------------------------------------------------

// A keystroke is a word: scan code in the high byte, character code in the
// low byte. Typed characters come as their code page 437 codes; Enter 13,
// Esc 27, Backspace 8, Tab 9, Space 32; extended keys have character code 0
// and their PC scan code (Up 72, Down 80, Left 75, Right 77, Insert 82,
// Home 71, End 79, PgUp 73, PgDn 81, Delete 83, F1 59 ... F10 68, F11 133,
// F12 134).
enum {
    SCAN_F1 = 59, SCAN_HOME = 71, SCAN_UP = 72, SCAN_PGUP = 73, SCAN_LEFT = 75,
    SCAN_RIGHT = 77, SCAN_END = 79, SCAN_DOWN = 80, SCAN_PGDN = 81,
    SCAN_INSERT = 82, SCAN_DELETE = 83, SCAN_F11 = 133, SCAN_F12 = 134
};

// 1 when a keystroke waits; nothing is taken.
int bios_key_ready(void);
// 1 and the waiting keystroke in *word, nothing taken; 0 when none waits.
int bios_peek_key(uint16_t* word);
// Takes the next keystroke, waiting for one.
uint16_t bios_read_key(void);
// The keyboard flags byte; bit 2 (value 4) is set while a Ctrl key is held.
uint8_t bios_keyboard_flags(void);
// Read a key without echo, as the DOS console call does on the keystroke
// buffer: the character code, or for an extended key 0 and then, on the next
// call, its scan code. Waits for a key.
int read_key_no_echo(void);
// 1 once the window's close button has been used (or a script's `close`).
int host_close_requested(void);

// ---------------------------------------------------------------------------
// Console (text mode)
// ---------------------------------------------------------------------------

// Prints code page 437 text on standard output as UTF-8.
void console_write(const char* text);
// printf into a buffer of code page 437 text, then console_write.
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reads one key without echo from standard input: raw terminal mode when it
// is a terminal, otherwise its next byte (a UTF-8 character is read whole and
// given in code page 437). A key the terminal sends as an escape sequence
// (an arrow, a function key) is read whole and gives 0; a lone Esc 27. -1
// when no key will come (end of input). The terminal's mode is put back on
// every way out, also when a signal ends or stops the program meanwhile.
int console_read_key(void);

// ---------------------------------------------------------------------------
// Code page 437
// ---------------------------------------------------------------------------

// The Unicode character of a code page 437 byte (controls 0 to 31 and 127
// map to themselves).
uint32_t unicode_from_cp437(uint8_t code);
// The code page 437 byte of a Unicode character, or -1 when it has none.
int cp437_from_unicode(uint32_t ch);
// Converts UTF-8 to code page 437 into out (size bytes with its NUL).
// Characters without a code are dropped, or replaced by `replacement` when it
// is not 0. Returns the number of characters dropped or replaced.
int utf8_to_cp437(const char* utf8, char* out, size_t size, char replacement);
// Converts code page 437 to UTF-8 into out (size bytes with its NUL).
void cp437_to_utf8(const char* text, char* out, size_t size);
// Upper case for names: ASCII letters and the accented letters that have
// both cases in code page 437.
uint8_t cp437_upper(uint8_t code);

// ---------------------------------------------------------------------------
// Files: platform/files.h
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Date, time, process
// ---------------------------------------------------------------------------

// day_of_week 0 Sunday ... 6 Saturday; month 1 to 12; year e.g. 1998.
void get_host_date(int* day_of_week, int* day, int* month, int* year);
void get_host_time(int* hours, int* minutes, int* seconds);

// Ends the process with the exit code (closes the window first).
[[noreturn]] void exit_program(int code);

// The name (code page 437, as it is on disk) of the program's own executable
// file when that file lies in the current directory; 0 ok, 1 when it lies
// elsewhere or cannot be told.
int dos_own_program_name(char* out, size_t size);

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

// Writes an 8-bit indexed picture as a PNG file with the given palette
// (count entries of 8-bit red, green, blue); 0 ok.
int write_png_indexed(const char* host_path, int width, int height,
                      const uint8_t* pixels, const uint8_t* palette_rgb, int count);
// Reads a PNG file as 8-bit RGB rows (width * 3 bytes a row) into a buffer
// the caller frees with free(); 0 ok.
int read_png_rgb(const char* host_path, int* width, int* height, uint8_t** rgb);
// The visible screen as the user sees it (rows 0 to 479, the pointer drawn
// over them) as 640 x 480 palette indices.
void compose_visible_screen(uint8_t* pixels);
// compose_visible_screen written as a PNG through the current palette.
int write_screenshot(const char* host_path);

// The program's entry point, defined by the shell: the command line already
// split into words and converted to code page 437. Its result is the exit code.
int korvaden_main(int argc, char** argv);
