// The lock of the game directory, what was read of each game file, the
// question when another program changed one, and the player's own place.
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
    KEY_ESC = 27, PLACE_SIZE = 1024
};

// The game directory itself is what is locked.
const char lock_name[] = ".";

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
