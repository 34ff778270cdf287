// The message catalogue: the whole message file in one buffer and the
// offsets of its texts.
//
// A text begins right after the terminator of the one before it, and the
// byte that follows a terminator always belongs to the next text, so a NUL
// right after a NUL makes an empty text and the text after it gets no number.
//
// The file is checked before it is used: it must be shorter than 32768
// bytes, end with a NUL and hold no more texts than the table has room for.
// One that does not is refused with the same line as a file that cannot be
// opened.
#include "runtime/catalogue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

enum { LARGEST_FILE = 32767 };

char* catalogue_buffer;
uint16_t catalogue_length;
uint16_t offset_table[CATALOGUE_ENTRIES];
int16_t entries_used;  // table entries filled, the last one being the file length

void print_cannot_open(const char* file_name) {
    console_printf("No puedo abrir %s\nUnable to open %s", file_name, file_name);
}

// Fills a table of offsets; the number of entries filled, or -1 when the
// file has more texts than the table holds.
int16_t build_offset_table(const char* buffer, uint16_t length, uint16_t* table) {
    table[0] = 0;
    int k = 1;
    for (unsigned i = 0; i < length; i++) {
        if (buffer[i] == 0) {
            i++;
            if (k >= CATALOGUE_ENTRIES) return -1;
            table[k++] = (uint16_t)i;
        }
    }
    return (int16_t)k;
}

}  // namespace

int16_t load_catalogue(const char* file_name) {
    DosFile* f = dos_open(file_name, "rb");
    if (!f) {
        print_cannot_open(file_name);
        return 1;
    }
    long length = dos_length(f);
    if (length <= 0 || length > LARGEST_FILE) {
        dos_close(f);
        print_cannot_open(file_name);
        return 1;
    }
    char* buffer = (char*)malloc((size_t)length);
    if (!buffer) {
        dos_close(f);
        console_write("Memoria insuficiente.\nNot enought memory.\n");
        return 1;
    }
    size_t got = dos_read(buffer, (size_t)length, f);
    dos_close(f);
    static uint16_t table[CATALOGUE_ENTRIES];
    int16_t used = -1;
    if (got == (size_t)length && buffer[length - 1] == 0)
        used = build_offset_table(buffer, (uint16_t)length, table);
    if (used < 0) {
        free(buffer);
        print_cannot_open(file_name);
        return 1;
    }
    free(catalogue_buffer);
    catalogue_buffer = buffer;
    catalogue_length = (uint16_t)length;
    memcpy(offset_table, table, sizeof offset_table);
    entries_used = used;
    return 0;
}

void release_catalogue(void) {
    free(catalogue_buffer);
    catalogue_buffer = nullptr;
    catalogue_length = 0;
    entries_used = 0;
}

const char* message_text(int16_t k) {
    if (!catalogue_buffer || k < 0 || k >= entries_used) return "";
    uint16_t at = offset_table[k];
    return at < catalogue_length ? catalogue_buffer + at : "";
}

void format_message_text(char* out, size_t size, int16_t k, const char* first, const char* second) {
    if (size == 0) return;
    const char* args[2] = {first ? first : "", second ? second : ""};
    int next_arg = 0;
    size_t n = 0;
    for (const char* p = message_text(k); *p && n + 1 < size; p++) {
        if (p[0] == '%' && p[1] == 's' && next_arg < 2) {
            for (const char* a = args[next_arg]; *a && n + 1 < size; a++) out[n++] = *a;
            next_arg++;
            p++;
        } else if (p[0] == '%' && p[1] == '%') {
            out[n++] = '%';
            p++;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = 0;
}

void format_message_texts(char* out, size_t size, int16_t k, const char* const* texts, int count) {
    if (size == 0) return;
    size_t n = 0;
    int next = 0;
    for (const char* p = message_text(k); *p && n + 1 < size; p++) {
        if (*p != '%') {
            out[n++] = *p;
            continue;
        }
        if (p[1] == '%') {
            out[n++] = '%';
            p++;
            continue;
        }
        const char* q = p + 1;
        while (*q && strchr("-+ #0123456789.hlz", *q)) q++;
        if (!*q) break;
        if (next < count && texts[next]) {
            for (const char* t = texts[next]; *t && n + 1 < size; t++) out[n++] = *t;
        }
        next++;
        p = q;
    }
    out[n] = 0;
}

void format_date(char* buffer) {
    int day_of_week, day, month, year;
    get_host_date(&day_of_week, &day, &month, &year);
    const char* weekday = "";
    if (day_of_week == 0) weekday = message_text(41);
    else if (day_of_week >= 1 && day_of_week <= 6) weekday = message_text((int16_t)(34 + day_of_week));
    const char* month_name = month >= 1 && month <= 12 ? message_text((int16_t)(41 + month)) : "";
    snprintf(buffer, 80, "%s%d%s%d", weekday, day, month_name, year);
}

void format_time(char* buffer) {
    int hours, minutes, seconds;
    get_host_time(&hours, &minutes, &seconds);
    snprintf(buffer, 80, "%02d:%02d:%02d", hours, minutes, seconds);
}
