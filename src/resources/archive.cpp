// The resource archive reader.
//
// The directory is checked when the archive is opened: no more members than
// the directory has room for, and every member wholly inside the file. A
// damaged archive is refused as one that cannot be opened.
#include "resources/archive.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "runtime/catalogue.h"

namespace {

enum { FILE_NAME_SIZE = 80 };

DosFile* archive_file;
char file_name_given[FILE_NAME_SIZE];  // as archive_open was called, kept after the close
uint16_t member_count;
char names[ARCHIVE_MAX_MEMBERS][ARCHIVE_NAME_SIZE];
uint32_t offsets[ARCHIVE_MAX_MEMBERS];
uint32_t sizes[ARCHIVE_MAX_MEMBERS];
uint32_t read_positions[ARCHIVE_MAX_MEMBERS];
long file_position;  // -1 when unknown (after a failed read)

uint32_t get32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Compares two names with the letters of either case taken as the same;
// neither name is changed.
bool same_name(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        if (cp437_upper((uint8_t)*a) != cp437_upper((uint8_t)*b)) return false;
    }
    return *a == *b;
}

bool valid_entry(int16_t e) {
    return archive_file && e >= 0 && e < member_count;
}

// Moves the file to the entry's next byte unless it stands there already.
bool seek_to(int16_t e) {
    long absolute = (long)offsets[e] + (long)read_positions[e];
    if (absolute != file_position) {
        if (dos_seek(archive_file, absolute) != 0) {
            file_position = -1;
            return false;
        }
        file_position = absolute;
    }
    return true;
}

}  // namespace

int16_t archive_open(const char* file_name) {
    if (archive_file) archive_close();
    DosFile* f = dos_open(file_name, "rb");
    if (!f) return 1;
    long length = dos_length(f);
    uint8_t head[2];
    if (length < 2 || dos_read(head, 2, f) != 2) {
        dos_close(f);
        return 1;
    }
    unsigned count = head[0] | head[1] << 8;
    if (count > ARCHIVE_MAX_MEMBERS || 2 + (long)count * ARCHIVE_ENTRY_SIZE > length) {
        dos_close(f);
        return 1;
    }
    for (unsigned i = 0; i < count; i++) {
        uint8_t entry[ARCHIVE_ENTRY_SIZE];
        if (dos_read(entry, ARCHIVE_ENTRY_SIZE, f) != ARCHIVE_ENTRY_SIZE) {
            dos_close(f);
            return 1;
        }
        memcpy(names[i], entry, ARCHIVE_NAME_SIZE);
        names[i][ARCHIVE_NAME_SIZE - 1] = 0;
        offsets[i] = get32(entry + 13);
        sizes[i] = get32(entry + 17);
        read_positions[i] = 0;
        if ((uint64_t)offsets[i] + sizes[i] > (uint64_t)length) {
            dos_close(f);
            return 1;
        }
    }
    archive_file = f;
    member_count = (uint16_t)count;
    snprintf(file_name_given, sizeof file_name_given, "%s", file_name);
    // The file stands right after the directory now.
    file_position = 2 + (long)count * ARCHIVE_ENTRY_SIZE;
    return 0;
}

void archive_close(void) {
    if (archive_file) dos_close(archive_file);
    archive_file = nullptr;
    member_count = 0;
}

int16_t archive_find(const char* member_name, int16_t* entry) {
    if (!archive_file || strlen(member_name) > 19) return 1;
    for (int i = 0; i < member_count; i++) {
        if (same_name(names[i], member_name)) {
            *entry = (int16_t)i;
            read_positions[i] = 0;
            return 0;
        }
    }
    return 1;
}

uint32_t archive_size(int16_t entry) {
    return valid_entry(entry) ? sizes[entry] : 0;
}

int16_t archive_read_byte(int16_t e) {
    if (!valid_entry(e) || read_positions[e] >= sizes[e]) return -1;
    if (!seek_to(e)) return -1;
    int c = dos_getc(archive_file);
    if (c < 0) {
        file_position = -1;
        return -1;
    }
    file_position++;
    read_positions[e]++;
    return (int16_t)c;
}

int16_t archive_read_block(void* destination, uint32_t count, int16_t e) {
    if (!valid_entry(e) || read_positions[e] >= sizes[e]) return 0;
    if (read_positions[e] + (uint64_t)count >= sizes[e]) count = sizes[e] - read_positions[e];
    if (!seek_to(e)) return 0;
    size_t got = dos_read(destination, count, archive_file);
    file_position += (long)count;
    read_positions[e] += count;
    if (got != count) {
        file_position = -1;
        return 0;
    }
    return 1;
}

void archive_close_entry(int16_t) {}

uint16_t archive_member_count(void) {
    return member_count;
}

const char* archive_name(int16_t entry) {
    return valid_entry(entry) ? names[entry] : "";
}

uint32_t archive_offset(int16_t entry) {
    return valid_entry(entry) ? offsets[entry] : 0;
}

void print_member_message(int16_t message, const char* member_name) {
    char line[256];
    format_message_text(line, sizeof line, message, member_name, file_name_given);
    console_write(line);
}
