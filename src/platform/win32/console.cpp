// The text-mode console on Windows. A real console (GetConsoleMode answers
// for it) gets its texts as UTF-16 through WriteConsoleW and its keys as key
// events through ReadConsoleInputW; a file or a pipe gets UTF-8 bytes with
// CR LF line ends, and gives its keys as bytes.
//
// Started from Explorer, the program has a console of its own that nobody
// asked for: it is let go at once, so that no empty console window stands
// behind the editor's window, and a console is opened again only when the
// program has something to say on it before its window opens (a wrong
// option, a missing file, the console's questions); the program then waits
// for a key at its end, so that the text can be read before that console
// goes.
#include "platform/console_common.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include <fcntl.h>
#include <io.h>

namespace {

enum { CONSOLE, BYTES, NONE };
int output_kind = NONE;
HANDLE output = INVALID_HANDLE_VALUE;
// The console was let go at the start (a start from Explorer).
bool console_let_go;
// A console that we opened for texts of ours; it waits for a key at the end.
bool console_opened;
bool unread_text;

bool is_console(HANDLE h) {
    DWORD mode;
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode);
}

void wait_before_console_goes(void);

// Descriptor fd of the C runtime (and its standard handle) becomes a
// duplicate of handle h, which stays the caller's.
void tie_descriptor(int fd, HANDLE h, DWORD which) {
    HANDLE self = GetCurrentProcess(), copy;
    if (h == INVALID_HANDLE_VALUE || !DuplicateHandle(self, h, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return;
    int opened = _open_osfhandle((intptr_t)copy, _O_BINARY | (fd == 0 ? _O_RDONLY : _O_WRONLY));
    if (opened < 0) {
        CloseHandle(copy);
        return;
    }
    if (opened != fd) {
        _dup2(opened, fd);
        _close(opened);
    }
    SetStdHandle(which, (HANDLE)_get_osfhandle(fd));
}

void open_console_again(void) {
    if (!AllocConsole()) return;
    console_opened = true;
    SetConsoleTitleW(L"KORVADEN");
    // The C runtime's descriptors 0 to 2, its streams and the standard
    // handles all go to the new console, through handles that can both
    // write and read it: a console handle opened for writing only is no
    // console to GetConsoleMode, and its text would go out as bytes.
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    tie_descriptor(0, in, STD_INPUT_HANDLE);
    tie_descriptor(1, out, STD_OUTPUT_HANDLE);
    tie_descriptor(2, out, STD_ERROR_HANDLE);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    clearerr(stdin);
    clearerr(stdout);
    clearerr(stderr);
    atexit(wait_before_console_goes);
}

// What standard output is now (a test may have redirected it meanwhile).
void find_output(void) {
    if (console_let_go && !console_opened) open_console_again();
    // The C runtime's standard output, which follows a redirection of it.
    output = (HANDLE)_get_osfhandle(1);
    if (is_console(output)) output_kind = CONSOLE;
    else if (output != INVALID_HANDLE_VALUE && output != nullptr) output_kind = BYTES;
    else output_kind = NONE;
}

void write_bytes(const char* bytes, size_t length) {
    while (length > 0) {
        int n = _write(1, bytes, (unsigned)length);
        if (n <= 0) return;
        bytes += n;
        length -= (size_t)n;
    }
}

// --- keys ------------------------------------------------------------------

HANDLE input = INVALID_HANDLE_VALUE;

int read_byte(void) {
    unsigned char c;
    DWORD n = 0;
    if (!ReadFile(input, &c, 1, &n, nullptr) || n != 1) return -1;
    return c;
}

// The next byte when one comes within a moment: a file has it at once, a
// pipe is looked at for 50 ms.
int read_byte_soon(void) {
    if (GetFileType(input) == FILE_TYPE_PIPE) {
        for (int waited = 0;; waited += 5) {
            DWORD available = 0;
            if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) return -1;
            if (available > 0) break;
            if (waited >= 50) return -1;
            Sleep(5);
        }
    }
    return read_byte();
}

// The console's own input mode while a key is read, put back on every way
// out: after the read, and when Ctrl+C, Ctrl+Break or the console's close
// end the program meanwhile.
DWORD saved_mode;
volatile LONG mode_changed;

BOOL WINAPI on_console_event(DWORD) {
    if (InterlockedExchange(&mode_changed, 0)) SetConsoleMode(input, saved_mode);
    return FALSE;  // what the event does without us: the program ends
}

// A key event's key: its character in code page 437, 0 for a key without
// one (an arrow, a function key), -2 for a key that is no key of its own
// (Shift, Ctrl, Alt and the lock keys).
int key_of(const KEY_EVENT_RECORD& k) {
    switch (k.wVirtualKeyCode) {
        case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
        case VK_LWIN: case VK_RWIN: case VK_APPS:
            return -2;
        default:
            break;
    }
    wchar_t ch = k.uChar.UnicodeChar;
    if (ch == 0) return 0;
    if (ch < 128) return ch;
    wchar_t text[2] = {ch, 0};
    std::string utf8 = utf8_from_wide(text);
    char out[4];
    utf8_to_cp437(utf8.c_str(), out, sizeof out, '?');
    return out[0] ? (uint8_t)out[0] : '?';
}

int read_console_key(void) {
    if (!GetConsoleMode(input, &saved_mode)) return -1;
    SetConsoleCtrlHandler(on_console_event, TRUE);
    InterlockedExchange(&mode_changed, 1);
    // Key events only; Ctrl+C stays the system's (it ends the program).
    SetConsoleMode(input, ENABLE_PROCESSED_INPUT);
    int key = -1;
    for (;;) {
        INPUT_RECORD record;
        DWORD n = 0;
        if (!ReadConsoleInputW(input, &record, 1, &n) || n != 1) break;
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        key = key_of(record.Event.KeyEvent);
        if (key != -2) break;
        key = -1;
    }
    if (InterlockedExchange(&mode_changed, 0)) SetConsoleMode(input, saved_mode);
    SetConsoleCtrlHandler(on_console_event, FALSE);
    if (key == 26) key = -1;  // Ctrl+Z: no key will come
    return key;
}

void wait_before_console_goes(void) {
    if (!console_opened || !unread_text) return;
    input = (HANDLE)_get_osfhandle(0);
    read_console_key();
}

// Started from Explorer (or by `start`), the program has a console that is
// its own: no other process is attached to it (a terminal's console holds
// its shell too). It stands behind the editor's window as a window of
// conhost's, or as a tab of Windows Terminal when that is the default
// terminal: then the console's own window is a stand-in that is never
// shown (class PseudoConsoleWindow). A console whose window is hidden
// otherwise, as Wine gives a Unix terminal, stands behind nothing and stays.
bool stands_behind_the_window(HWND window) {
    wchar_t name[32] = {};
    if (!window) return false;
    if (IsWindowVisible(window)) return true;
    return GetClassNameW(window, name, 32) > 0 && wcscmp(name, L"PseudoConsoleWindow") == 0;
}

}  // namespace

void let_go_of_own_console(void) {
    DWORD processes[2];
    if (!is_console(GetStdHandle(STD_OUTPUT_HANDLE))) return;
    if (GetConsoleProcessList(processes, 2) != 1 || !stands_behind_the_window(GetConsoleWindow())) return;
    // A FreeConsole may close the standard handles that came with the
    // console (Wine's does), while the C runtime's descriptors 0 to 2 still
    // hold them: a number closed under them is given out again, to the next
    // console's own handles, and would be closed with the descriptor. So the
    // standard handles are taken from the console first, and the descriptors
    // keep theirs until the next console replaces them.
    SetStdHandle(STD_INPUT_HANDLE, nullptr);
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    SetStdHandle(STD_ERROR_HANDLE, nullptr);
    FreeConsole();
    console_let_go = true;
}

void console_write(const char* text) {
    fflush(stdout);
    fflush(stderr);
    // Started from Explorer, the lines that follow the editor's window (its
    // closing lines) open no console: the window was the program's face.
    if (console_let_go && !console_opened && host_display_was_open) return;
    find_output();
    if (output_kind == NONE) return;
    size_t len = strlen(text);
    std::string utf8(len * 3 + 1, '\0');
    cp437_to_utf8(text, utf8.data(), utf8.size());
    utf8.resize(strlen(utf8.c_str()));
    if (output_kind == CONSOLE) {
        std::wstring wide = wide_from_utf8(utf8);
        const wchar_t* p = wide.c_str();
        for (size_t left = wide.size(); left > 0;) {
            DWORD n = 0;
            if (!WriteConsoleW(output, p, (DWORD)left, &n, nullptr) || n == 0) break;
            p += n;
            left -= n;
        }
        if (!wide.empty()) unread_text = true;
        return;
    }
    std::string bytes;
    bytes.reserve(utf8.size() + 16);
    for (char c : utf8) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    write_bytes(bytes.data(), bytes.size());
}

int console_read_key(void) {
    fflush(stdout);
    if (console_let_go && !console_opened) open_console_again();
    input = (HANDLE)_get_osfhandle(0);
    if (input == INVALID_HANDLE_VALUE || input == nullptr) return -1;
    if (is_console(input)) {
        unread_text = false;
        return read_console_key();
    }
    return read_key_from_bytes(read_byte, read_byte_soon);
}
