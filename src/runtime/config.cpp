// KORVADEN.CFG. The reader takes the file one byte at a time: keys and
// values alternate, a key ends at "=", "," or CR, a text value is quoted, a
// number value ends at a space, "," or CR. Keys it does not know are read
// and passed over, so are their values.
//
// The file is always written whole as four lines, into a temporary file
// that then replaces the old one, so a failed write never leaves half a
// file behind.
#include "runtime/config.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"

const char default_message_file_name[] = "ESPA\xA5" "OL.MSG";
char message_file_name[MESSAGE_FILE_NAME_SIZE] = "ESPA\xA5" "OL.MSG";
int16_t config_missing;
const char config_file_name[] = "KORVADEN.CFG";

uint8_t max_soldier_value = DEFAULT_MAX_SOLDIER_VALUE;
uint8_t max_soldier_changing_value = DEFAULT_MAX_SOLDIER_CHANGING_VALUE;
uint8_t random_range = DEFAULT_RANDOM_RANGE;

namespace {

enum { CR = 13, LF = 10, SPACE = 32, QUOTE = '"', END = -1 };

bool is_letter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Leading digits after an optional minus, as a signed 16-bit number of
// which only the lower 8 bits are kept.
uint8_t convert_number(const char* text) {
    bool negative = false;
    if (*text == '-') {
        negative = true;
        text++;
    }
    uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++) value = (uint16_t)(value * 10 + (*text - '0'));
    if (negative) value = (uint16_t)(0u - value);
    return (uint8_t)(value & 0xFF);
}

// The name of the temporary file beside `file_name`: its extension
// replaced by ".$$$".
void temporary_name(const char* file_name, char* out, size_t size) {
    const char* base = file_name;
    for (const char* p = file_name; *p; p++) {
        if (*p == '\\' || *p == '/') base = p + 1;
    }
    snprintf(out, size, "%s", base);
    char* dot = strrchr(out, '.');
    if (dot) *dot = 0;
    size_t used = strlen(out);
    if (used + 5 <= size) memcpy(out + used, ".$$$", 5);
}

// The message file's name as the file holds it: code page 437, as written
// here, or UTF-8, as an editor of today saves "ESPAÑOL.MSG". A name with
// bytes beyond ASCII that read as UTF-8, each character with a code in
// code page 437, is taken in that code page; any other stays as it is (a
// code page 437 name beyond ASCII is no valid UTF-8 in practice: "\xA5"
// alone is none). 0 taken; 1 too long for message_file_name.
int16_t take_message_file_name(const char* name) {
    char converted[CONFIG_TOKEN_SIZE];
    bool beyond_ascii = false;
    for (const char* p = name; *p; p++) beyond_ascii = beyond_ascii || (unsigned char)*p >= 0x80;
    if (beyond_ascii && utf8_to_cp437(name, converted, sizeof converted, 0) == 0) name = converted;
    size_t length = strlen(name);
    if (length >= MESSAGE_FILE_NAME_SIZE) return 1;
    memcpy(message_file_name, name, length + 1);
    return 0;
}

}  // namespace

int16_t read_config_key(char* token, DosFile* file) {
    size_t stored = 0;
    for (;;) {
        int c = dos_getc(file);
        if (c == END) return 1;
        if (stored > 0 && c == CR) {
            dos_getc(file);  // the LF of the line end
            break;
        }
        if (stored > 0 && (c == ',' || c == '=')) break;
        if (c > SPACE) {
            // A key longer than the buffer cannot be one of ours; it is cut.
            if (stored + 1 < CONFIG_TOKEN_SIZE) token[stored] = (char)c;
            stored++;
        }
    }
    token[stored < CONFIG_TOKEN_SIZE ? stored : CONFIG_TOKEN_SIZE - 1] = 0;
    return 0;
}

int16_t read_config_string(char* text, DosFile* file) {
    bool open = false;
    bool too_long = false;
    size_t stored = 0;
    text[0] = 0;
    for (;;) {
        int c = dos_getc(file);
        if (c == END) return 1;
        if (!open) {
            if (c == QUOTE) open = true;
            continue;
        }
        if (c == CR) {
            dos_getc(file);
            return 1;
        }
        if (c == QUOTE) break;
        if (c >= SPACE) {
            if (stored + 1 < CONFIG_TOKEN_SIZE) {
                text[stored++] = (char)c;
            } else {
                too_long = true;
            }
        }
    }
    text[stored] = 0;
    return too_long ? 1 : 0;
}

int16_t read_config_number(uint8_t* value, DosFile* file) {
    char digits[CONFIG_TOKEN_SIZE];
    size_t stored = 0;
    for (;;) {
        int c = dos_getc(file);
        if (c == END) return 1;
        if (stored > 0 && c == CR) {
            dos_getc(file);
            break;
        }
        if (stored > 0 && (c == SPACE || c == ',')) break;
        if ((c >= '0' && c <= '9') || c == '-') {
            // A number longer than the buffer is a bad value.
            if (stored + 1 >= CONFIG_TOKEN_SIZE) return 2;
            digits[stored++] = (char)c;
        } else if (is_letter(c)) {
            return 2;
        }
    }
    digits[stored] = 0;
    *value = convert_number(digits);
    return 0;
}

int16_t read_config(const char* file_name) {
    snprintf(message_file_name, MESSAGE_FILE_NAME_SIZE, "%s", default_message_file_name);
    max_soldier_value = DEFAULT_MAX_SOLDIER_VALUE;
    max_soldier_changing_value = DEFAULT_MAX_SOLDIER_CHANGING_VALUE;
    random_range = DEFAULT_RANDOM_RANGE;

    DosFile* file = dos_open(file_name, "rb");
    if (!file) {
        config_missing = 1;
        return 1;
    }
    struct NumberKey {
        const char* name;
        uint8_t* setting;
        uint8_t fallback;
    };
    const NumberKey number_keys[] = {
        {"MAX_SOLDIER_VALUE", &max_soldier_value, DEFAULT_MAX_SOLDIER_VALUE},
        {"MAX_SOLDIER_CHANGING_VALUE", &max_soldier_changing_value, DEFAULT_MAX_SOLDIER_CHANGING_VALUE},
        {"RANDOM_RANGE", &random_range, DEFAULT_RANDOM_RANGE},
    };
    char token[CONFIG_TOKEN_SIZE];
    while (read_config_key(token, file) == 0) {
        if (strcmp(token, "FICHERO_MENSAJES") == 0) {
            // A name that does not fit message_file_name is a bad value.
            if (read_config_string(token, file) != 0 || take_message_file_name(token) != 0) {
                snprintf(message_file_name, MESSAGE_FILE_NAME_SIZE, "%s", default_message_file_name);
            }
            continue;
        }
        for (const NumberKey& key : number_keys) {
            if (strcmp(token, key.name) != 0) continue;
            uint8_t value;
            *key.setting = read_config_number(&value, file) == 0 ? value : key.fallback;
            break;
        }
    }
    dos_close(file);
    return 0;
}

int16_t write_config_file(const char* file_name) {
    char text[4 * CONFIG_TOKEN_SIZE];
    int length = snprintf(text, sizeof text,
                          "FICHERO_MENSAJES = \"%s\"\r\n"
                          "MAX_SOLDIER_VALUE = %d\r\n"
                          "MAX_SOLDIER_CHANGING_VALUE = %d\r\n"
                          "RANDOM_RANGE = %d\r\n",
                          message_file_name, max_soldier_value, max_soldier_changing_value, random_range);
    if (length < 0 || (size_t)length >= sizeof text) return DOS_REPLACE_NOT_WRITTEN;

    // Replaced whole, or left as it was: a read-only file stays.
    char temporary[CONFIG_TOKEN_SIZE];
    temporary_name(file_name, temporary, sizeof temporary);
    return (int16_t)dos_replace_file(file_name, temporary, text, (size_t)length);
}
