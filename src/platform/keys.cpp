#include "platform/keys.h"

uint8_t scan_code_of_character(uint8_t c) {
    static const char row1[] = "1234567890-=";
    static const char row2[] = "qwertyuiop[]";
    static const char row3[] = "asdfghjkl;'`";
    static const char row4[] = "\\zxcvbnm,./";
    if (c >= 'A' && c <= 'Z') c = (uint8_t)(c + 32);
    for (int i = 0; row1[i]; i++) if (row1[i] == c) return (uint8_t)(0x02 + i);
    for (int i = 0; row2[i]; i++) if (row2[i] == c) return (uint8_t)(0x10 + i);
    for (int i = 0; row3[i]; i++) if (row3[i] == c) return (uint8_t)(0x1E + i);
    for (int i = 0; row4[i]; i++) if (row4[i] == c) return (uint8_t)(0x2B + i);
    switch (c) {
        case 13: return 0x1C;
        case 27: return 0x01;
        case 8: return 0x0E;
        case 9: return 0x0F;
        case ' ': return 0x39;
        default: return 0;
    }
}
