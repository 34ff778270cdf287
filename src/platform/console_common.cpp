// What the console of either system shares: formatted printing, and the
// decoding of keys that come as bytes (a pipe, a file, a terminal).
#include "platform/console_common.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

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

// A byte read ahead after an Esc that began no escape sequence: the next key.
int byte_ahead = -1;

// After an Esc: the rest of an escape sequence (an arrow, a function key)
// is read whole, so that none of it is left for the shell. 27 for an Esc
// of its own (a byte after it that begins no sequence is the next key), 0
// for a sequence.
int read_escape_rest(int (*read_byte_soon)(void)) {
    int c = read_byte_soon();
    if (c < 0) return 27;
    if (c == '[') {
        // Parameters and intermediates, then one final byte (@ to ~).
        for (int i = 0; i < 32; i++) {
            c = read_byte_soon();
            if (c < 0 || (c >= 0x40 && c <= 0x7E)) break;
        }
    } else if (c == 'O') {
        read_byte_soon();
    } else {
        byte_ahead = c;
        return 27;
    }
    return 0;
}

}  // namespace

int read_key_from_bytes(int (*read_byte)(void), int (*read_byte_soon)(void)) {
    int first;
    if (byte_ahead >= 0) {
        first = byte_ahead;
        byte_ahead = -1;
    } else {
        first = read_byte();
    }
    if (first == 27) return read_escape_rest(read_byte_soon);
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
