// The text-mode console: standard output and standard input.
#include "platform/platform.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <termios.h>
#include <unistd.h>

void console_write(const char* text) {
    size_t len = strlen(text);
    size_t size = len * 3 + 1;
    char small[1024];
    char* out = size <= sizeof small ? small : (char*)malloc(size);
    if (!out) return;
    cp437_to_utf8(text, out, size);
    fputs(out, stdout);
    fflush(stdout);
    if (out != small) free(out);
}

void console_printf(const char* format, ...) {
    char small[2048];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return;
    if ((size_t)n < sizeof small) {
        console_write(small);
        return;
    }
    char* big = (char*)malloc((size_t)n + 1);
    if (!big) return;
    va_start(args, format);
    vsnprintf(big, (size_t)n + 1, format, args);
    va_end(args);
    console_write(big);
    free(big);
}

namespace {

int read_byte(void) {
    unsigned char c;
    ssize_t n;
    do {
        n = read(0, &c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? c : -1;
}

int read_utf8_key(void) {
    int first = read_byte();
    if (first < 0x80) return first;  // also -1
    int extra = (first & 0xE0) == 0xC0 ? 1 : (first & 0xF0) == 0xE0 ? 2 : (first & 0xF8) == 0xF0 ? 3 : 0;
    char buf[5] = {(char)first, 0, 0, 0, 0};
    for (int i = 1; i <= extra; i++) {
        int c = read_byte();
        if (c < 0) return -1;
        buf[i] = (char)c;
    }
    char out[4];
    utf8_to_cp437(buf, out, sizeof out, '?');
    return out[0] ? (uint8_t)out[0] : '?';
}

}  // namespace

int console_read_key(void) {
    fflush(stdout);
    if (!isatty(0)) return read_utf8_key();
    struct termios saved;
    if (tcgetattr(0, &saved) != 0) return read_utf8_key();
    struct termios raw = saved;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
    int key = read_utf8_key();
    tcsetattr(0, TCSANOW, &saved);
    if (key == 4) key = -1;  // Ctrl+D: no key will come
    return key;
}
