// The resource archive KORVADEN.PAK: a member count, a directory of 21-byte
// entries (13-byte name, 32-bit offset, 32-bit size, little-endian) and the
// members' data. One archive is open at a time; each member keeps its own
// read position.
#pragma once

#include <cstdint>

enum { ARCHIVE_MAX_MEMBERS = 32, ARCHIVE_NAME_SIZE = 13, ARCHIVE_ENTRY_SIZE = 21 };

// 0 opened; 1 the file cannot be opened (or its directory is damaged).
int16_t archive_open(const char* file_name);
void archive_close(void);
// 0 found (entry number stored, its read position set to 0); 1 not found.
int16_t archive_find(const char* member_name, int16_t* entry);
uint32_t archive_size(int16_t entry);
// Next byte 0 to 255; -1 at the end of the member or when the file gives no more.
int16_t archive_read_byte(int16_t entry);
// 1 the block was read; 0 nothing was left or the file gave fewer bytes.
int16_t archive_read_block(void* destination, uint32_t count, int16_t entry);
void archive_close_entry(int16_t entry);
// Number of members of the open archive (0 when closed).
uint16_t archive_member_count(void);
// Name (as stored, NUL-terminated) and offset of an entry; "" and 0 for an
// entry that does not exist.
const char* archive_name(int16_t entry);
uint32_t archive_offset(int16_t entry);
// The message with the member's name and the archive's file name for its
// two places, on the console (e.g. message 143, a member missing or damaged).
void print_member_message(int16_t message, const char* member_name);
