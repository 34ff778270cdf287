// Code page 437 and UTF-8.
#include "platform/platform.h"

#include <cstring>

namespace {

// Unicode characters of the codes 128 to 255.
const uint16_t high_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Decodes one UTF-8 character at *p, advancing *p; malformed bytes give
// U+FFFD and advance by one.
uint32_t next_utf8(const unsigned char** p) {
    const unsigned char* s = *p;
    uint32_t c = s[0];
    int extra = 0;
    if (c < 0x80) {
        *p = s + 1;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        c &= 0x1F; extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
        c &= 0x0F; extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
        c &= 0x07; extra = 3;
    } else {
        *p = s + 1;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; i++) {
        if ((s[i] & 0xC0) != 0x80) {
            *p = s + 1;
            return 0xFFFD;
        }
        c = (c << 6) | (s[i] & 0x3F);
    }
    *p = s + 1 + extra;
    return c;
}

}  // namespace

uint32_t unicode_from_cp437(uint8_t code) {
    if (code < 128) return code;
    return high_half[code - 128];
}

int cp437_from_unicode(uint32_t ch) {
    if (ch < 128) return (int)ch;
    for (int i = 0; i < 128; i++) {
        if (high_half[i] == ch) return 128 + i;
    }
    return -1;
}

int utf8_to_cp437(const char* utf8, char* out, size_t size, char replacement) {
    int lost = 0;
    size_t n = 0;
    const unsigned char* p = (const unsigned char*)utf8;
    while (*p) {
        uint32_t ch = next_utf8(&p);
        int code = cp437_from_unicode(ch);
        if (code < 0 || code == 0) {
            lost++;
            if (replacement == 0) continue;
            code = (unsigned char)replacement;
        }
        if (n + 1 < size) out[n++] = (char)code;
    }
    if (size > 0) out[n] = 0;
    return lost;
}

void cp437_to_utf8(const char* text, char* out, size_t size) {
    size_t n = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        uint32_t ch = unicode_from_cp437(*p);
        char buf[4];
        int len;
        if (ch < 0x80) {
            buf[0] = (char)ch; len = 1;
        } else if (ch < 0x800) {
            buf[0] = (char)(0xC0 | (ch >> 6));
            buf[1] = (char)(0x80 | (ch & 0x3F));
            len = 2;
        } else {
            buf[0] = (char)(0xE0 | (ch >> 12));
            buf[1] = (char)(0x80 | ((ch >> 6) & 0x3F));
            buf[2] = (char)(0x80 | (ch & 0x3F));
            len = 3;
        }
        if (n + len + 1 > size) break;
        memcpy(out + n, buf, len);
        n += len;
    }
    if (size > 0) out[n] = 0;
}

uint8_t cp437_upper(uint8_t c) {
    if (c >= 'a' && c <= 'z') return (uint8_t)(c - 32);
    switch (c) {
        case 0x87: return 0x80;  // ç Ç
        case 0x81: return 0x9A;  // ü Ü
        case 0x82: return 0x90;  // é É
        case 0x84: return 0x8E;  // ä Ä
        case 0x86: return 0x8F;  // å Å
        case 0x91: return 0x92;  // æ Æ
        case 0x94: return 0x99;  // ö Ö
        case 0xA4: return 0xA5;  // ñ Ñ
        default: return c;
    }
}
