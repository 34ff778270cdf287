// The lock of the game directory, what was read of each game file, the
// question when another program changed one, and the journal of writes that
// touch several files or rewrite one in place.
#include "savegame/guard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/catalogue.h"
#include "savegame/backup.h"
#include "savegame/gamefile.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/polls.h"
#include "screen/video.h"
#include "screen/widgets.h"

const char* const game_temp_names[] = {"SAVEINFO.$$$", "SOLDIER.$$$", "BASE.$$$", "CRAFT.$$$",
                                       "LIGLOB.$$$",   "TEMP01.DAT"};
const int game_temp_count = sizeof game_temp_names / sizeof game_temp_names[0];

namespace {

enum {
    MSG_YES = 33, MSG_NO = 34, MSG_CHANGED_TITLE = 481, MSG_CHANGED = 482,
    MSG_FINISHED = 488, MSG_UNDONE = 489, MSG_NOT_RECOVERED = 490,
    KEY_ESC = 27, PLACE_SIZE = 1024
};

// The game directory itself is what is locked.
const char lock_name[] = ".";
const char journal_name[] = "KORVADEN.JNL";
const char journal_magic[8] = {'K', 'O', 'R', 'J', 'N', 'L', '0', '1'};

DosLock* game_lock;
int lock_depth;

}  // namespace

int16_t lock_game_dir(void) {
    if (lock_depth > 0) {
        lock_depth++;
        return 0;
    }
    int taken = dos_lock(lock_name, GAME_LOCK_WAIT_MS, &game_lock);
    if (taken != 0) return (int16_t)taken;
    lock_depth = 1;
    return 0;
}

void unlock_game_dir(void) {
    if (lock_depth <= 0) return;
    if (--lock_depth > 0) return;
    dos_unlock(game_lock);
    game_lock = nullptr;
}

// --- what was read ---------------------------------------------------------

uint64_t digest_bytes(const uint8_t* bytes, size_t length) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < length; i++) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

namespace {

enum { MARKS = 8 };

struct ReadMark {
    char path[GAME_PATH_SIZE];
    int present;
    size_t length;
    uint64_t digest;
};
ReadMark marks[MARKS];
int next_mark;

ReadMark* mark_of(const char* path, bool make) {
    for (ReadMark& m : marks)
        if (m.path[0] && strcmp(m.path, path) == 0) return &m;
    if (!make) return nullptr;
    ReadMark& m = marks[next_mark];
    next_mark = (next_mark + 1) % MARKS;
    snprintf(m.path, sizeof m.path, "%s", path);
    return &m;
}

// Reads a whole file into a new buffer (malloc'd). 0 read, 1 missing, 2
// there but unreadable (also: no regular file, or larger than any file of
// a game or a journal of one can be).
int read_all(const char* path, uint8_t** bytes, size_t* length) {
    int read = dos_peek_file(path, (size_t)1 << 26, bytes, length);
    return read > 2 ? 2 : read;
}

}  // namespace

void remember_read(const char* path, const uint8_t* bytes, size_t length) {
    ReadMark* m = mark_of(path, true);
    m->present = 1;
    m->length = length;
    m->digest = digest_bytes(bytes, length);
}

void remember_missing(const char* path) {
    ReadMark* m = mark_of(path, true);
    m->present = 0;
    m->length = 0;
    m->digest = 0;
}

int16_t changed_since_read(const char* path) {
    const ReadMark* m = mark_of(path, false);
    if (!m) return 0;
    uint8_t* bytes;
    size_t length;
    int read = read_all(path, &bytes, &length);
    int16_t changed;
    if (read == 1) changed = m->present ? 1 : 0;
    else if (read != 0) changed = 1;
    else changed = !m->present || length != m->length || digest_bytes(bytes, length) != m->digest ? 1 : 0;
    free(bytes);
    return changed;
}

void forget_reads(void) {
    for (ReadMark& m : marks) m.path[0] = 0;
    next_mark = 0;
}

int16_t ask_save_over_changed(const char* path) {
    if (!display_is_open()) return 0;
    char text[256];
    format_message_text(text, sizeof text, MSG_CHANGED, path, nullptr);
    int16_t w = text_width(text);
    int16_t x = w <= 233 ? (int16_t)(320 - w / 2) : (int16_t)203;
    draw_titled_panel(message_text(MSG_CHANGED_TITLE), 200, 190, 439, 290);
    int16_t saved_x2 = clip_x2;
    clip_x2 = 437;
    draw_text(text, x, 225, 0);
    clip_x2 = saved_x2;
    const BoxButton answers[2] = {
        {message_text(MSG_YES), 240, 260, 300, 280, 241, 261, 299, 279},
        {message_text(MSG_NO), 340, 260, 400, 280, 341, 261, 399, 279},
    };
    for (const BoxButton& b : answers) draw_label(b.text, b.x1, b.y1, b.x2, b.y2);
    int16_t answer = -1;
    while (answer < 0) {
        // Esc answers no here: the editor stays open with its edits.
        uint16_t word;
        if (bios_peek_key(&word) && (word & 0xFF) == KEY_ESC) {
            bios_read_key();
            answer = 0;
            break;
        }
        // The light poll leaves ordinary keys waiting: Esc is looked at
        // above, and does not end the program here.
        MouseState m = read_mouse();
        poll_events_light(&m.x, &m.y, &m.buttons);
        if (!m.buttons) continue;
        for (int16_t i = 0; i < 2; i++) {
            const BoxButton& b = answers[i];
            if (b.press_x1 <= m.x && m.x <= b.press_x2 && b.press_y1 <= m.y && m.y <= b.press_y2 &&
                track_button(b.text, b.x1, b.y1, b.x2, b.y2) == 1)
                answer = i == 0 ? 1 : 0;
        }
    }
    hide_pointer();
    fill_box(200, 190, 439, 290, 7);
    show_pointer();
    return answer;
}

// --- places ----------------------------------------------------------------

namespace {

// The save directory's own name ("GAME_3" for "GAME_3\"), upper case.
bool slot_name_of(const char* dir, char* out, size_t size) {
    size_t end = strlen(dir);
    while (end > 0 && (dir[end - 1] == '\\' || dir[end - 1] == '/')) end--;
    size_t start = end;
    while (start > 0 && dir[start - 1] != '\\' && dir[start - 1] != '/') start--;
    if (end == start || end - start >= size) return false;
    for (size_t i = start; i < end; i++) out[i - start] = (char)cp437_upper((uint8_t)dir[i]);
    out[end - start] = 0;
    return true;
}

// Where dir's journal is: beside its files, or in the player's own place
// when the directory takes no file of ours. false when neither can be.
bool form_journal_path(const char* dir, char* out, size_t size, bool beside) {
    if (beside) return (size_t)snprintf(out, size, "%s%s", dir, journal_name) < size;
    char place[PLACE_SIZE], name[40];
    if (form_own_place(place, sizeof place) != 0 || !slot_name_of(dir, name, sizeof name)) return false;
    return (size_t)snprintf(out, size, "%s\\%s.JNL", place, name) < size;
}

}  // namespace

int16_t form_own_place(char* out, size_t size) {
    char state[PLACE_SIZE], here[PLACE_SIZE];
    if (dos_state_place(state, sizeof state) != 0 || dos_current_dir(here, sizeof here) != 0) return 1;
    // The game directory's absolute path, its separators made dashes (a dash
    // or a percent sign of its own is written %2D, %25): one folder for each.
    char id[PLACE_SIZE];
    size_t n = 0;
    for (const char* p = here[0] == '/' ? here + 1 : here; *p && n + 4 < sizeof id; p++) {
        if (*p == '/') id[n++] = '-';
        else if (*p == '-' || *p == '%') n += (size_t)snprintf(id + n, 4, "%%%02X", (unsigned)(uint8_t)*p);
        else id[n++] = *p;
    }
    id[n] = 0;
    if (n == 0) snprintf(id, sizeof id, "root");
    if (n > 200) {
        // Too long for one name: its last part and a digest of the whole.
        const char* last = strrchr(here, '/');
        snprintf(id, sizeof id, "%.100s-%016llx", last ? last + 1 : here,
                 (unsigned long long)digest_bytes((const uint8_t*)here, strlen(here)));
    }
    return (size_t)snprintf(out, size, "%s/%s", state, id) < size ? 0 : 1;
}

// --- the journal -----------------------------------------------------------

namespace {

enum { NAME_FIELD = 16, ENTRY_HEAD = 1 + 2 * NAME_FIELD + 1 + 4 + 8 + 4 + 8 };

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

namespace {

struct Entry {
    int way;
    char name[NAME_FIELD];
    char temp[NAME_FIELD];
    int old_present;
    size_t old_length, new_length;
    uint64_t old_digest, new_digest;
    const uint8_t* old_bytes;
};

enum { ENTRIES_MAX = 8 };

// Reads a journal's entries; false when it is cut short or damaged (it was
// being written: nothing was put in place yet).
bool parse_journal(const uint8_t* bytes, size_t length, Entry* entries, int* count) {
    if (length < sizeof journal_magic + 12 || memcmp(bytes, journal_magic, sizeof journal_magic) != 0) return false;
    if (get_u64(bytes + length - 8) != digest_bytes(bytes, length - 8)) return false;
    const uint8_t* p = bytes + sizeof journal_magic;
    const uint8_t* end = bytes + length - 8;
    uint32_t n = get_u32(p);
    p += 4;
    if (n > ENTRIES_MAX) return false;
    for (uint32_t i = 0; i < n; i++) {
        if (end - p < ENTRY_HEAD) return false;
        Entry& e = entries[i];
        e.way = *p++;
        memcpy(e.name, p, NAME_FIELD);
        e.name[NAME_FIELD - 1] = 0;
        p += NAME_FIELD;
        memcpy(e.temp, p, NAME_FIELD);
        e.temp[NAME_FIELD - 1] = 0;
        p += NAME_FIELD;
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

// What the file at path holds: 1 these bytes (length, digest), 0 not,
// -1 it is missing.
int holds(const char* path, size_t length, uint64_t digest) {
    uint8_t* bytes;
    size_t got;
    int read = read_all(path, &bytes, &got);
    if (read == 1) return -1;
    int same = read == 0 && got == length && digest_bytes(bytes, got) == digest ? 1 : 0;
    free(bytes);
    return same;
}

// Rolls one journal of dir forward or back. RECOVERED_FINISHED or _UNDONE,
// or _FAILED when a file could not be put right (the journal then stays for
// the next start).
int16_t replay_journal(const char* dir, const uint8_t* bytes, size_t length) {
    Entry entries[ENTRIES_MAX];
    int count = 0;
    if (!parse_journal(bytes, length, entries, &count)) return RECOVERED_UNDONE;
    char paths[ENTRIES_MAX][GAME_PATH_SIZE], temps[ENTRIES_MAX][GAME_PATH_SIZE];
    // Every temporary file was synced before the journal was written, and
    // a rename is whole or not done. When every file holds its new bytes or
    // has them whole in its temporary file, the write goes forward (after a
    // kill); otherwise (a rewrite in place cut short, or a failure whose
    // undoing failed too) every file goes back.
    bool forward = true;
    for (int i = 0; i < count; i++) {
        const Entry& e = entries[i];
        form_game_path(paths[i], dir, e.name);
        form_game_path(temps[i], dir, e.temp[0] ? e.temp : "RECOVER.$$$");
        bool is_new = holds(paths[i], e.new_length, e.new_digest) == 1;
        bool temp_whole = e.way == 1 && e.temp[0] && holds(temps[i], e.new_length, e.new_digest) == 1;
        if (!is_new && !temp_whole) forward = false;
    }
    bool ok = true;
    for (int i = 0; i < count; i++) {
        const Entry& e = entries[i];
        int now_new = holds(paths[i], e.new_length, e.new_digest);
        if (forward) {
            if (e.way == 1 && now_new != 1 && holds(temps[i], e.new_length, e.new_digest) == 1 &&
                dos_rename(temps[i], paths[i]) != 0)
                ok = false;
            continue;
        }
        // Back. A file renamed into place holds its new bytes or, when it
        // holds neither, is no longer ours to change (the game saved it).
        if (e.way == 1 && now_new != 1) continue;
        if (!e.old_present) {
            if (holds(paths[i], 0, 0) != -1 && dos_remove(paths[i]) != 0) ok = false;
        } else if (holds(paths[i], e.old_length, e.old_digest) != 1) {
            char temp[16];
            snprintf(temp, sizeof temp, "%s", e.temp[0] ? e.temp : "RECOVER.$$$");
            int r = dos_replace_file(paths[i], temp, e.old_bytes, e.old_length);
            if (r != DOS_REPLACE_OK && r != DOS_REPLACE_UNCONFIRMED) ok = false;
        }
    }
    if (!ok) return RECOVERED_FAILED;
    return forward ? RECOVERED_FINISHED : RECOVERED_UNDONE;
}

}  // namespace

int16_t recover_game_dir(const char* dir) {
    if (!dos_dir_exists(dir)) return RECOVERED_NOTHING;
    // Another copy holding the lock is saving: its journal and temporary
    // files are its work in progress.
    if (lock_game_dir() != 0) return RECOVERED_NOTHING;
    int16_t outcome = RECOVERED_NOTHING;
    char path[PLACE_SIZE];
    for (int beside = 1; beside >= 0; beside--) {
        if (!form_journal_path(dir, path, sizeof path, beside == 1) || !dos_file_exists(path)) continue;
        uint8_t* bytes;
        size_t length;
        int16_t result = RECOVERED_FAILED;
        if (read_all(path, &bytes, &length) == 0) {
            result = replay_journal(dir, bytes, length);
            free(bytes);
        }
        if (result != RECOVERED_FAILED && dos_remove(path) == 0) dos_sync_dir_of(path);
        if (outcome != RECOVERED_FAILED) outcome = result;
    }
    // What is left of our temporary files: nobody else writes them while
    // the lock is held.
    bool removed = false;
    for (int i = 0; i < game_temp_count; i++) {
        char temp[GAME_PATH_SIZE];
        form_game_path(temp, dir, game_temp_names[i]);
        if (dos_file_exists(temp) && dos_remove(temp) == 0) removed = true;
    }
    char temp[GAME_PATH_SIZE];
    form_game_path(temp, dir, "RECOVER.$$$");
    if (dos_file_exists(temp) && dos_remove(temp) == 0) removed = true;
    if (removed) dos_sync_dir_of(temp);
    // And what a backup cut short left.
    tidy_backups(dir);
    unlock_game_dir();
    return outcome;
}

void recover_all_games(void) {
    for (int n = 1; n <= 10; n++) {
        char dir[16];
        snprintf(dir, sizeof dir, "GAME_%d\\", n);
        int16_t outcome = recover_game_dir(dir);
        if (outcome == RECOVERED_NOTHING) continue;
        char number[8];
        snprintf(number, sizeof number, "%d", n);
        int16_t message = outcome == RECOVERED_FINISHED ? MSG_FINISHED
                          : outcome == RECOVERED_UNDONE  ? MSG_UNDONE
                                                         : MSG_NOT_RECOVERED;
        char text[256];
        const char* texts[1] = {number};
        format_message_texts(text, sizeof text, message, texts, 1);
        console_printf("\n%s\n", text);
    }
}
