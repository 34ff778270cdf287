// The journal of writes that touch several files or rewrite one in place:
// its record written, removed and read.
#include "savegame/journal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "savegame/names.h"
#include "savegame/own_place.h"
#include "savegame/read_marks.h"

namespace {

const char journal_magic[8] = {'K', 'O', 'R', 'J', 'N', 'L', '0', '2'};

struct SlotFile {
    const char* name;
    const char* temps[2];
    size_t max;
};
const SlotFile slot_files[JOURNAL_FILES_MAX] = {
    {"SAVEINFO.DAT", {"SAVEINFO.$$$", nullptr}, JOURNAL_SAVEINFO_MAX},
    {"SOLDIER.DAT", {"SOLDIER.$$$", nullptr}, JOURNAL_SOLDIER_MAX},
    {"BASE.DAT", {"BASE.$$$", nullptr}, JOURNAL_BASE_MAX},
    {"CRAFT.DAT", {"CRAFT.$$$", nullptr}, JOURNAL_CRAFT_MAX},
    {"LIGLOB.DAT", {"TEMP01.DAT", "LIGLOB.$$$"}, JOURNAL_LIGLOB_MAX},
};

// The player's own place, only when it is a real directory of the running
// user's that nobody else may write; made so when make is set.
bool private_own_place(bool make, char* out, size_t size) {
    return (make ? open_own_place(out, size) : check_own_place(out, size)) == OWN_PLACE_OK;
}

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

// A NUL-padded name field: the name, then nothing but NULs.
bool read_name(const uint8_t* p, char* out) {
    size_t n = 0;
    while (n < JOURNAL_NAME_FIELD && p[n]) n++;
    if (n == JOURNAL_NAME_FIELD) return false;
    for (size_t i = n; i < JOURNAL_NAME_FIELD; i++)
        if (p[i]) return false;
    memcpy(out, p, n + 1);
    return true;
}

// Whether a replacement is written into the record with its new bytes.
bool in_place(const DosReplacement* r) {
    return r->way == 2;
}

// Puts the record at path through the temporary temp_name beside it: the
// running user's alone (mode 0600, never given to the directory's owner),
// synced, renamed and its directory synced. A record is never put over
// anything.
int16_t place_record(const char* path, const char* temp_name, const uint8_t* bytes, size_t length) {
    int r = dos_write_private_file(path, temp_name, bytes, length);
    if (r == DOS_REPLACE_OK) return 0;
    // Unconfirmed: in place, but maybe not on the disk. Not good enough to
    // change a file on the strength of it.
    if (r == DOS_REPLACE_UNCONFIRMED && dos_remove(path) == 0) dos_sync_dir_of(path);
    return 1;
}

// What stands at a record's name: nothing, a record this user may take as
// its own, or something else; a file that another user may have put there
// (another's, with other names, open to others) is no record of ours.
enum { AT_NAME_NOTHING, AT_NAME_OURS, AT_NAME_FOREIGN, AT_NAME_OTHER };
int at_record_name(const char* path) {
    switch (dos_check_own_file(path)) {
        case DOS_OURS_MISSING: return AT_NAME_NOTHING;
        case DOS_OURS_OK: return AT_NAME_OURS;
        case DOS_OURS_LINKED:
        case DOS_OURS_FOREIGN:
        case DOS_OURS_OPEN: return AT_NAME_FOREIGN;
        default: return AT_NAME_OTHER;
    }
}

}  // namespace

int journal_file_index(const char* name) {
    for (int i = 0; i < JOURNAL_FILES_MAX; i++)
        if (strcmp(slot_files[i].name, name) == 0) return i;
    return -1;
}

int16_t journal_temp_allowed(int file, const char* temp_name) {
    if (file < 0 || file >= JOURNAL_FILES_MAX) return 0;
    for (const char* t : slot_files[file].temps)
        if (t && strcmp(t, temp_name) == 0) return 1;
    return 0;
}

size_t journal_file_max(int file) {
    return file >= 0 && file < JOURNAL_FILES_MAX ? slot_files[file].max : 0;
}

bool form_journal_path(const char* dir, int own_place, int which, bool make, char* out, size_t size) {
    char ending[8];
    if (which == JOURNAL_RECORD) snprintf(ending, sizeof ending, "JNL");
    else if (which == JOURNAL_TEMP) snprintf(ending, sizeof ending, "$JN");
    else if (which >= 1 && which <= 99) snprintf(ending, sizeof ending, "J%02d", which);
    else return false;
    char name[SLOT_DIR_NAME_SIZE];
    if (form_slot_name(name, sizeof name, dir) != 0) return false;
    if (!own_place) return (size_t)snprintf(out, size, "%sKORVADEN.%s", dir, ending) < size;
    char place[JOURNAL_PATH_SIZE];
    if (!private_own_place(make, place, sizeof place)) return false;
    return (size_t)snprintf(out, size, "%s\\%s.%s", place, name, ending) < size;
}

bool journal_not_ours(const char* path) {
    return at_record_name(path) == AT_NAME_FOREIGN;
}

int16_t journal_pending(const char* dir) {
    for (int own = 0; own <= 1; own++) {
        char path[JOURNAL_PATH_SIZE];
        if (!form_journal_path(dir, own, JOURNAL_RECORD, false, path, sizeof path)) continue;
        int at = at_record_name(path);
        if (at == AT_NAME_OURS || at == AT_NAME_OTHER) return 1;
    }
    return 0;
}

int16_t write_journal(const char* dir, const JournalFile* files, int count) {
    if (count < 1 || count > JOURNAL_FILES_MAX) return JOURNAL_REFUSED;
    size_t size = JOURNAL_HEAD + 8;
    for (int i = 0; i < count; i++) {
        const DosReplacement* r = files[i].replacement;
        int file = journal_file_index(files[i].name);
        if (file < 0 || (r->way != 1 && r->way != 2)) return JOURNAL_REFUSED;
        if (r->way == 1 && !journal_temp_allowed(file, files[i].temp_name)) return JOURNAL_REFUSED;
        for (int j = 0; j < i; j++)
            if (strcmp(files[j].name, files[i].name) == 0) return JOURNAL_REFUSED;
        size_t max = journal_file_max(file);
        if (r->old_length > max || r->new_length > max) return JOURNAL_REFUSED;
        size += JOURNAL_ENTRY_HEAD + (r->existed ? r->old_length : 0) + (in_place(r) ? r->new_length : 0);
    }
    // The record of an earlier save not yet recovered is never put over.
    if (journal_pending(dir)) return JOURNAL_PENDING;

    uint8_t* record = (uint8_t*)calloc(size, 1);
    if (!record) return JOURNAL_NOT_WRITTEN;
    memcpy(record, journal_magic, sizeof journal_magic);
    put_u32(record + 8, (uint32_t)size);
    put_u32(record + 12, (uint32_t)count);
    uint8_t* p = record + JOURNAL_HEAD;
    for (int i = 0; i < count; i++) {
        const DosReplacement* r = files[i].replacement;
        size_t old_length = r->existed ? r->old_length : 0;
        memcpy(p, files[i].name, strlen(files[i].name));
        if (r->way == 1) memcpy(p + JOURNAL_NAME_FIELD, files[i].temp_name, strlen(files[i].temp_name));
        p += 2 * JOURNAL_NAME_FIELD;
        p[0] = (uint8_t)r->way;
        p[1] = (uint8_t)(r->existed ? 1 : 0);
        p[2] = (uint8_t)(in_place(r) ? 1 : 0);
        put_u32(p + 4, (uint32_t)old_length);
        put_u64(p + 8, digest_bytes(r->old_bytes, old_length));
        put_u32(p + 16, (uint32_t)r->new_length);
        put_u64(p + 20, digest_bytes(r->new_bytes, r->new_length));
        p += 28;
        if (old_length) memcpy(p, r->old_bytes, old_length);
        p += old_length;
        if (in_place(r) && r->new_length) memcpy(p, r->new_bytes, r->new_length);
        if (in_place(r)) p += r->new_length;
    }
    put_u64(p, digest_bytes(record, (size_t)(p - record)));

    // Beside the files where that directory takes one; otherwise in the
    // player's own place. A record that cannot be written where it goes
    // is written nowhere else: the save does not start.
    int16_t result = JOURNAL_NOT_WRITTEN;
    // A file of another user's at the name beside the files stays there for
    // the player to look at: the record goes to the own place then.
    char path[JOURNAL_PATH_SIZE], temp[JOURNAL_PATH_SIZE];
    int own = dos_dir_writable(dir) ? 0 : 1;
    if (own == 0 && form_journal_path(dir, 0, JOURNAL_RECORD, false, path, sizeof path) &&
        at_record_name(path) != AT_NAME_NOTHING)
        own = 1;
    if (form_journal_path(dir, own, JOURNAL_RECORD, true, path, sizeof path) &&
        at_record_name(path) == AT_NAME_NOTHING &&
        form_journal_path(dir, own, JOURNAL_TEMP, false, temp, sizeof temp)) {
        const char* temp_name = strrchr(temp, '\\');
        if (place_record(path, temp_name ? temp_name + 1 : temp, record, size) == 0) result = JOURNAL_WRITTEN;
    }
    free(record);
    return result;
}

void remove_journal(const char* dir) {
    for (int own = 0; own <= 1; own++) {
        char path[JOURNAL_PATH_SIZE];
        if (form_journal_path(dir, own, JOURNAL_RECORD, false, path, sizeof path) &&
            at_record_name(path) == AT_NAME_OURS && dos_remove(path) == 0)
            dos_sync_dir_of(path);
    }
}

int16_t parse_journal(const uint8_t* bytes, size_t length, JournalRecord* record) {
    record->count = 0;
    if (length == 0) return JOURNAL_CUT_OFF;
    // The beginning of a record, cut off: shorter than its head, or than
    // the length its head gives.
    size_t magic_seen = length < sizeof journal_magic ? length : sizeof journal_magic;
    if (memcmp(bytes, journal_magic, magic_seen) != 0) return JOURNAL_DAMAGED;
    if (length < JOURNAL_HEAD) return JOURNAL_CUT_OFF;
    uint32_t total = get_u32(bytes + 8);
    if (total > JOURNAL_SIZE_MAX || total < JOURNAL_HEAD + 8) return JOURNAL_DAMAGED;
    if (length < total) return JOURNAL_CUT_OFF;
    if (length != total) return JOURNAL_DAMAGED;
    if (get_u64(bytes + length - 8) != digest_bytes(bytes, length - 8)) return JOURNAL_DAMAGED;

    uint32_t count = get_u32(bytes + 12);
    if (count < 1 || count > JOURNAL_FILES_MAX) return JOURNAL_DAMAGED;
    const uint8_t* p = bytes + JOURNAL_HEAD;
    const uint8_t* end = bytes + length - 8;
    for (uint32_t i = 0; i < count; i++) {
        if (end - p < JOURNAL_ENTRY_HEAD) return JOURNAL_DAMAGED;
        JournalEntry& e = record->entries[i];
        if (!read_name(p, e.name) || !read_name(p + JOURNAL_NAME_FIELD, e.temp)) return JOURNAL_DAMAGED;
        p += 2 * JOURNAL_NAME_FIELD;
        e.way = p[0];
        e.existed = p[1];
        int new_follow = p[2];
        if (p[3] != 0 || e.existed > 1 || new_follow != (e.way == 2 ? 1 : 0)) return JOURNAL_DAMAGED;
        e.old_length = get_u32(p + 4);
        e.old_digest = get_u64(p + 8);
        e.new_length = get_u32(p + 16);
        e.new_digest = get_u64(p + 20);
        p += 28;
        // The slot's own files only, each once, with its own temporary.
        int file = journal_file_index(e.name);
        if (file < 0) return JOURNAL_DAMAGED;
        if (e.way == 1 ? !journal_temp_allowed(file, e.temp) : e.way != 2 || e.temp[0]) return JOURNAL_DAMAGED;
        for (uint32_t j = 0; j < i; j++)
            if (strcmp(record->entries[j].name, e.name) == 0) return JOURNAL_DAMAGED;
        size_t max = journal_file_max(file);
        if (e.old_length > max || e.new_length > max || (!e.existed && e.old_length)) return JOURNAL_DAMAGED;
        // The bytes it carries are the ones its digests name.
        if ((size_t)(end - p) < e.old_length) return JOURNAL_DAMAGED;
        e.old_bytes = p;
        p += e.old_length;
        if (digest_bytes(e.old_bytes, e.old_length) != e.old_digest) return JOURNAL_DAMAGED;
        e.new_bytes = nullptr;
        if (new_follow) {
            if ((size_t)(end - p) < e.new_length) return JOURNAL_DAMAGED;
            e.new_bytes = p;
            p += e.new_length;
            if (digest_bytes(e.new_bytes, e.new_length) != e.new_digest) return JOURNAL_DAMAGED;
        }
    }
    if (p != end) return JOURNAL_DAMAGED;
    record->count = (int)count;
    return JOURNAL_READ;
}
