// The marks of what was read.
#include "savegame/read_marks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "savegame/names.h"

// Keeps a small in-memory table of what each path held when last read, and compares later contents
// with it. The remember calls fill a slot through mark_of; check_read reads the file afresh and
// leaves the verdict to check_read_bytes. A check never updates the mark, so a changed file stays
// changed until it is remembered again.
uint64_t digest_bytes(const uint8_t* bytes, size_t length) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < length; i++) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

namespace {

// Room for the files of two save directories at once.
enum { MARKS = 16 };

struct ReadMark {
    char path[GAME_PATH_SIZE];
    FileMark mark;
};
ReadMark marks[MARKS];
int next_mark;

ReadMark* mark_of(const char* path, bool make) {
    for (ReadMark& m : marks)
        if (m.path[0] && strcmp(m.path, path) == 0) return &m;
    if (!make) return nullptr;
    // Slots are reused in turn: after 16 new paths next_mark is back at 0, so the 17th overwrites
    // the first, whose file then counts as changed.
    ReadMark& m = marks[next_mark];
    next_mark = (next_mark + 1) % MARKS;
    snprintf(m.path, sizeof m.path, "%s", path);
    return &m;
}

}  // namespace

void remember_mark(const char* path, const FileMark& mark) {
    mark_of(path, true)->mark = mark;
}

void remember_read(const char* path, const uint8_t* bytes, size_t length) {
    remember_mark(path, FileMark{1, length, digest_bytes(bytes, length)});
}

void remember_missing(const char* path) {
    remember_mark(path, FileMark{0, 0, 0});
}

void forget_read(const char* path) {
    ReadMark* m = mark_of(path, false);
    // An empty path frees the slot for lookups only; next_mark does not go back to it.
    if (m) m->path[0] = 0;
}

int16_t has_read_mark(const char* path) {
    return mark_of(path, false) ? 1 : 0;
}

void forget_reads(void) {
    for (ReadMark& m : marks) m.path[0] = 0;
    next_mark = 0;
}

int16_t check_read_bytes(const char* path, int state, const uint8_t* bytes, size_t length, FileMark* seen) {
    FileMark now{0, 0, 0};
    if (state == 0) now = FileMark{1, length, digest_bytes(bytes, length)};
    // Filled before any verdict, so an unreadable file gives the same zeros as a missing one; only
    // the return value tells them apart.
    if (seen) *seen = now;
    if (state != 0 && state != 1) return READ_UNREADABLE;
    const ReadMark* m = mark_of(path, false);
    if (!m) return READ_CHANGED;
    if (m->mark.present != now.present) return READ_CHANGED;
    if (now.present && (m->mark.length != now.length || m->mark.digest != now.digest)) return READ_CHANGED;
    return READ_SAME;
}

int16_t check_read(const char* path, FileMark* seen) {
    uint8_t* bytes = nullptr;
    size_t length = 0;
    int state = dos_peek_file(path, READ_CHECK_MAX, &bytes, &length);
    int16_t answer = check_read_bytes(path, state, bytes, length, seen);
    free(bytes);
    return answer;
}

int16_t changed_since_read(const char* path) {
    return check_read(path, nullptr) == READ_SAME ? 0 : 1;
}
