// The journal of writes that touch several files or rewrite one in place.
#include "savegame/journal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/catalogue.h"
#include "savegame/gamefile.h"
#include "savegame/names.h"
#include "savegame/own_place.h"
#include "savegame/read_marks.h"

namespace {

enum { PLACE_SIZE = 1024 };

const char journal_name[] = "KORVADEN.JNL";
const char journal_magic[8] = {'K', 'O', 'R', 'J', 'N', 'L', '0', '1'};

}  // namespace

// Where dir's journal is: beside its files, or in the player's own place
// when the directory takes no file of ours. false when neither can be.
bool form_journal_path(const char* dir, char* out, size_t size, bool beside) {
    if (beside) return (size_t)snprintf(out, size, "%s%s", dir, journal_name) < size;
    char place[PLACE_SIZE], name[40];
    if (form_own_place(place, sizeof place) != 0 || form_slot_name(name, sizeof name, dir) != 0) return false;
    return (size_t)snprintf(out, size, "%s\\%s.JNL", place, name) < size;
}

// --- the journal -----------------------------------------------------------

namespace {

enum { NAME_FIELD = JOURNAL_NAME_FIELD, ENTRY_HEAD = 1 + 2 * NAME_FIELD + 1 + 4 + 8 + 4 + 8 };

void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> 8 * i);
}
void put_u64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; i++) p[i] = (uint8_t)(v >> 8 * i);
}
uint32_t get_u32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= (uint32_t)p[i] << 8 * i;
    return v;
}
uint64_t get_u64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v |= (uint64_t)p[i] << 8 * i;
    return v;
}

// Writes bytes as the whole file at path, synced, and its directory synced.
// 0 ok; on a failure nothing of it stays.
int16_t write_synced(const char* path, const uint8_t* bytes, size_t length) {
    DosFile* out = dos_open(path, "wb");
    if (!out) return 1;
    bool ok = dos_write(bytes, length, out) == length && dos_sync(out) == 0;
    if (dos_close(out) != 0) ok = false;
    if (ok && dos_sync_dir_of(path) != 0) ok = false;
    if (!ok) dos_remove(path);
    return ok ? 0 : 1;
}

}  // namespace

int16_t write_journal(const char* dir, const JournalFile* files, int count) {
    size_t size = sizeof journal_magic + 4;
    for (int i = 0; i < count; i++) size += ENTRY_HEAD + files[i].replacement->old_length;
    size += 8;
    uint8_t* record = (uint8_t*)calloc(size, 1);
    if (!record) return 1;
    memcpy(record, journal_magic, sizeof journal_magic);
    uint8_t* p = record + sizeof journal_magic;
    put_u32(p, (uint32_t)count);
    p += 4;
    for (int i = 0; i < count; i++) {
        const DosReplacement* r = files[i].replacement;
        *p++ = (uint8_t)r->way;
        snprintf((char*)p, NAME_FIELD, "%s", files[i].name);
        p += NAME_FIELD;
        snprintf((char*)p, NAME_FIELD, "%s", r->way == 1 ? files[i].temp_name : "");
        p += NAME_FIELD;
        *p++ = (uint8_t)(r->existed ? 1 : 0);
        put_u32(p, (uint32_t)r->old_length);
        put_u64(p + 4, digest_bytes(r->old_bytes, r->old_length));
        put_u32(p + 12, (uint32_t)r->new_length);
        put_u64(p + 16, digest_bytes(r->new_bytes, r->new_length));
        p += 24;
        if (r->old_length) memcpy(p, r->old_bytes, r->old_length);
        p += r->old_length;
    }
    put_u64(p, digest_bytes(record, (size_t)(p - record)));
    char path[PLACE_SIZE];
    int16_t result = 1;
    // Beside the files where that directory takes one; otherwise in the
    // player's own place.
    if (form_journal_path(dir, path, sizeof path, true) && dos_dir_writable(dir)) {
        result = write_synced(path, record, size);
    }
    if (result != 0 && form_journal_path(dir, path, sizeof path, false)) {
        char place[PLACE_SIZE];
        if (form_own_place(place, sizeof place) == 0 && dos_make_dirs(place) == 0)
            result = write_synced(path, record, size);
    }
    free(record);
    return result;
}

void remove_journal(const char* dir) {
    char path[PLACE_SIZE];
    for (int beside = 1; beside >= 0; beside--) {
        if (form_journal_path(dir, path, sizeof path, beside == 1) && dos_file_exists(path)) {
            if (dos_remove(path) == 0) dos_sync_dir_of(path);
        }
    }
}

// Reads a journal's entries; false when it is cut short or damaged (it was
// being written: nothing was put in place yet).
bool parse_journal(const uint8_t* bytes, size_t length, JournalEntry* entries, int* count) {
    if (length < sizeof journal_magic + 12 || memcmp(bytes, journal_magic, sizeof journal_magic) != 0) return false;
    if (get_u64(bytes + length - 8) != digest_bytes(bytes, length - 8)) return false;
    const uint8_t* p = bytes + sizeof journal_magic;
    const uint8_t* end = bytes + length - 8;
    uint32_t n = get_u32(p);
    p += 4;
    if (n > JOURNAL_ENTRIES_MAX) return false;
    for (uint32_t i = 0; i < n; i++) {
        if (end - p < ENTRY_HEAD) return false;
        JournalEntry& e = entries[i];
        e.way = *p++;
        memcpy(e.name, p, JOURNAL_NAME_FIELD);
        e.name[JOURNAL_NAME_FIELD - 1] = 0;
        p += JOURNAL_NAME_FIELD;
        memcpy(e.temp, p, JOURNAL_NAME_FIELD);
        e.temp[JOURNAL_NAME_FIELD - 1] = 0;
        p += JOURNAL_NAME_FIELD;
        e.old_present = *p++;
        e.old_length = get_u32(p);
        e.old_digest = get_u64(p + 4);
        e.new_length = get_u32(p + 12);
        e.new_digest = get_u64(p + 16);
        p += 24;
        if ((size_t)(end - p) < e.old_length) return false;
        e.old_bytes = p;
        p += e.old_length;
        // Names of ours only: nothing outside the save directory.
        if (!e.name[0] || strpbrk(e.name, "\\/:") || strpbrk(e.temp, "\\/:")) return false;
    }
    *count = (int)n;
    return p == end;
}
