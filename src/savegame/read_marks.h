// What was read of each game file: its length and a digest of its bytes,
// remembered when an editor (or /RESTORE) reads it, so that a save can tell
// whether another program (the game) wrote the file meanwhile. It fails
// closed: a file with no mark counts as changed.
#pragma once

#include <cstddef>
#include <cstdint>

// A digest of bytes (64-bit FNV-1a).
uint64_t digest_bytes(const uint8_t* bytes, size_t length);

// What a file holds, as compared: there or not, its length and digest.
struct FileMark {
    int16_t present;
    size_t length;
    uint64_t digest;
};

// Remembers the file at path as read: these bytes, or missing.
void remember_read(const char* path, const uint8_t* bytes, size_t length);
void remember_missing(const char* path);
void remember_mark(const char* path, const FileMark& mark);
// Forgets what was remembered of path: it counts as changed until read again.
void forget_read(const char* path);
// 1 when something is remembered of path.
int16_t has_read_mark(const char* path);
// Forgets everything remembered (tests start afresh).
void forget_reads(void);

// The answer of a check against the mark.
enum {
    READ_SAME = 0,        // the file holds what was read (or is missing as it was)
    READ_CHANGED = 1,     // it holds something else, or nothing was remembered of it
    READ_UNREADABLE = 2   // it is there but cannot be read (or is no regular file)
};
// Checks the file at path against its mark; what it holds now into *seen
// (may be null).
int16_t check_read(const char* path, FileMark* seen);
// The same for bytes read already (state as dos_peek_file: 0 read, 1
// missing, anything else unreadable).
int16_t check_read_bytes(const char* path, int state, const uint8_t* bytes, size_t length, FileMark* seen);
// 1 when check_read says anything but READ_SAME.
int16_t changed_since_read(const char* path);

// The largest game file a check reads (larger ones count as unreadable).
enum { READ_CHECK_MAX = 1 << 24 };
