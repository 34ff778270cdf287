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
// Files, with DOS-style relative paths
// ---------------------------------------------------------------------------

// Paths are code page 437 text with backslash (or slash) as the separator,
// relative to the current directory ("GAME_7\SOLDIER.DAT", "..\UFO2EXE").
// Each component is matched against the directory without regard to case;
// names are stored as UTF-8 on disk. Creating a file whose name exists in
// another case replaces that file.
struct DosFile;

// mode: "rb" read, "wb" create or truncate, "r+b" read and write.
DosFile* dos_open(const char* path, const char* mode);
// Like fread/fwrite: the number of bytes moved.
size_t dos_read(void* buffer, size_t count, DosFile* file);
size_t dos_write(const void* buffer, size_t count, DosFile* file);
// The next byte, or -1 at the end of the file or on an error.
int dos_getc(DosFile* file);
// Seek from the start of the file; 0 ok.
int dos_seek(DosFile* file, long offset);
// Length of an open file, -1 on an error.
long dos_length(DosFile* file);
// Writes out what is buffered and syncs the file to the disk; 0 ok.
int dos_sync(DosFile* file);
// Closes; 0 when everything written reached the file.
int dos_close(DosFile* file);
// Syncs the directory that holds the file or directory at path (after a
// file was made, renamed or removed in it); 0 ok.
int dos_sync_dir_of(const char* path);
// Renames, replacing an existing destination in one step; 0 ok.
int dos_rename(const char* from, const char* to);
int dos_remove(const char* path);
int dos_chdir(const char* path);
// Reads a whole file into a new buffer (malloc'd, the caller frees it),
// for looking at what a file holds: no test seam stops it. 0 read, 1 the
// file is missing, 2 it is there but cannot be read.
int dos_peek_file(const char* path, uint8_t** bytes, size_t* length);
// Length of a file by name; -1 when it cannot be opened.
long dos_file_length(const char* path);
int dos_file_exists(const char* path);
// 1 when the file exists and nobody may write it (no write permission at
// all: the read-only attribute of a DOS file).
int dos_file_read_only(const char* path);
// 1 when a file of that name could be made anew (its directory takes new
// files, and no directory stands in its place); nothing is changed. An
// injected failure of creating (DOS_FAIL_CREATE) makes it 0.
int dos_file_could_be_created(const char* path);
// The name an existing file has on disk, in code page 437 (the last path
// component only, in its real case); 0 ok, 1 when there is no such file.
int dos_real_name(const char* path, char* out, size_t size);
// The host path that a DOS path resolves to (for messages and tests).
void dos_host_path(const char* path, char* out, size_t size);

// Directories, with paths as for files. dos_make_dir: 0 made; 1 not, also
// when the name is taken already. dos_remove_dir: 0 removed; 1 not (only an
// empty directory goes). dos_rename_dir: 0 renamed; 1 not, also when `to`
// exists: nothing is ever replaced by it. dos_dir_exists: 1 for a directory.
int dos_make_dir(const char* path);
int dos_remove_dir(const char* path);
int dos_rename_dir(const char* from, const char* to);
int dos_dir_exists(const char* path);
// Removes the files of `names` (matched without regard to case) from the
// directory at path, then the directory itself when nothing else is left in
// it. Nothing is reached through a link: a directory that is a link stays
// as it is, and so does an entry that is a link or no plain file. 0 when
// the directory is gone (or was never there), 1 when it stays.
int dos_remove_own_dir(const char* path, const char* const* names, int count);

enum { DOS_NAME_SIZE = 64 };
struct DosDirEntry {
    char name[DOS_NAME_SIZE];  // code page 437
    uint8_t is_dir;
};
// The entries of a directory, without "." and "..", in no particular order.
// Names without a code page 437 form, or longer than DOS_NAME_SIZE - 1, are
// left out. At most max entries are stored; the result is the number of
// entries found (more than max when some could not be stored), or -1 when
// the directory cannot be read.
int dos_list_dir(const char* path, DosDirEntry* entries, int max);
// Replacing a whole file safely. The new contents go into a temporary file
// beside the file (created with the old file's permissions, or 0600, and
// given the old file's owner and group), which is synced and renamed over
// the old one; the directory is synced after it. A symbolic link is followed:
// the file it names is the one replaced, and its directory holds the
// temporary file. Where no temporary file can be had (a directory the user
// may not write, an owner or group that cannot be given to it, a file with
// several hard links), the file is rewritten in place instead: written from
// the start, cut to the new length, synced and read back; should any of
// that fail, the old bytes, kept in memory, are written back.
//
// A file is replaced only when the running user may write it; a file with
// no write permission bit at all (DOS's read-only attribute) is never
// replaced, not even by root. A file that does not exist yet is created.
enum {
    DOS_REPLACE_OK = 0,
    DOS_REPLACE_NOT_CREATED = 1,   // no temporary file, and no way to rewrite it in place; nothing changed
    DOS_REPLACE_NOT_WRITTEN = 2,   // writing the temporary file failed; nothing changed
    DOS_REPLACE_NOT_REPLACED = 3,  // the temporary file could not take the old one's place; nothing changed
    DOS_REPLACE_READ_ONLY = 4,     // the user may not write the file; nothing changed
    DOS_REPLACE_NOT_REWRITTEN = 5, // rewriting in place failed; the old bytes are back
    DOS_REPLACE_UNCONFIRMED = 6,   // the new contents are in place, but the final sync or close failed
    DOS_REPLACE_DAMAGED = 7,       // rewriting in place failed and the old bytes could not go back
    DOS_REPLACE_NOT_READ = 8       // the old file cannot be read (its bytes are kept for putting back)
};

// The state of one replacement between its steps. Fill it with
// dos_prepare_replace; end it with dos_release_replace in every case.
struct DosReplacement {
    int way;                    // 0 nothing prepared, 1 by a temporary file, 2 in place
    int existed;                // the file existed before
    int temp_left;              // the temporary file is on the disk
    int kept;                   // the temporary file is to stay (dos_keep_new_contents)
    int fd;                     // the file opened for rewriting in place, or -1
    char target[4096];          // host path of the file replaced (links followed)
    char temp[4096];            // host path of the temporary file
    char path[4096];            // the path as given (code page 437)
    unsigned mode;              // permission bits of the old file
    unsigned uid, gid;          // its owner and group
    uint8_t* old_bytes;         // the old contents (malloc'd), old_length bytes
    size_t old_length;
    const uint8_t* new_bytes;   // the caller's new contents, new_length bytes
    size_t new_length;
};
// Checks the file, reads its old contents and, by the temporary-file way,
// writes and syncs the temporary file. temp_name is the temporary file's
// name (no directory). new_bytes must stay valid until the release.
// DOS_REPLACE_OK, or a failure code with nothing changed on the disk.
int dos_prepare_replace(DosReplacement* r, const char* path, const char* temp_name,
                        const void* new_bytes, size_t new_length);
// Puts the new contents in place: DOS_REPLACE_OK, DOS_REPLACE_UNCONFIRMED,
// or a failure code that says what the file holds now.
int dos_finish_replace(DosReplacement* r);
// After a finished replacement: puts the old contents back by the same
// way. DOS_REPLACE_OK, or a failure code as for dos_finish_replace.
int dos_undo_replace(DosReplacement* r);
// Leaves the new contents in a file of their own: the temporary file when
// it is still on the disk, otherwise a new one beside the file or, where
// that cannot be, in the system's temporary directory. Its path (code page
// 437) goes into out; 0 ok, 1 when no such file could be written.
int dos_keep_new_contents(DosReplacement* r, char* out, size_t size);
// Removes the temporary file (unless kept) and frees the old contents.
void dos_release_replace(DosReplacement* r);
// All of it for one file: prepare, finish, release.
int dos_replace_file(const char* path, const char* temp_name, const void* bytes, size_t length);

// Why the last file operation that failed did fail, from its error number:
// the disk or the user's quota is full; the user may not do it; the file
// system is mounted read-only; any other error of the disk or the system.
// Only failures set it; dos_clear_cause forgets it.
enum {
    DOS_CAUSE_NONE = 0, DOS_CAUSE_DISK_FULL = 1, DOS_CAUSE_NO_PERMISSION = 2,
    DOS_CAUSE_READ_ONLY_FS = 3, DOS_CAUSE_IO = 4
};
int dos_last_cause(void);
void dos_clear_cause(void);

// An exclusive advisory lock, held until dos_unlock, on a directory (the
// directory itself: nothing is made in it, and a user who may only read it
// takes the same lock as its owner) or on a file of ours (made when it is
// missing). Waits up to wait_ms milliseconds for another holder (another
// process, or another lock of this one) to let go. 0 taken (*lock set), 1
// another holder keeps it, 2 it cannot be had at all.
struct DosLock;
int dos_lock(const char* path, int wait_ms, DosLock** lock);
void dos_unlock(DosLock* lock);

// 1 when the running user may make and remove files in the directory.
int dos_dir_writable(const char* path);
// The current directory as an absolute host path, in code page 437; 0 ok.
int dos_current_dir(char* out, size_t size);
// The player's own place for what the program keeps of its own, as an
// absolute path (code page 437): $XDG_STATE_HOME/korvaden, else
// $HOME/.local/state/korvaden (on Windows %LOCALAPPDATA%\korvaden). It is
// not made here. 0 ok, 1 none known.
int dos_state_place(char* out, size_t size);
// Makes a directory and every missing one above it; 0 it is there.
int dos_make_dirs(const char* path);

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
