// The player's own place, checked before it is used.
#include "savegame/own_place.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "savegame/names.h"
#include "savegame/read_marks.h"

namespace {

enum {
    PLACE_SIZE = 1024,
    NAME_LONGEST = 200,       // a per-game folder's name, before it is shortened
    LAST_PART_LONGEST = 101   // room for the last part of a shortened one, with its NUL
};

// A byte of the game directory's path that does not stand as itself in the
// folder's name: a separator of either system, the dash that stands for
// one, the escape itself, a drive's or a stream's colon, and what no name
// should hold.
bool is_escaped(uint8_t c) {
    return c < 0x20 || c == 0x7F || (c != 0 && strchr("\\/%-:*?\"<>|", c) != nullptr);
}

// from as one folder name into out (size bytes): '/' made '-', each
// escaped byte %XX, and a name of dots only (".", "..") with its dots
// %2E. Stops before what does not fit, never within an escape. Its length.
size_t escape_name(char* out, size_t size, const char* from) {
    size_t n = 0;
    bool dots_only = true;
    for (const char* p = from; *p; p++) {
        uint8_t c = (uint8_t)*p;
        if (c != '.') dots_only = false;
        if (c == '/') {
            if (n + 2 > size) break;
            out[n++] = '-';
        } else if (is_escaped(c)) {
            if (n + 4 > size) break;
            n += (size_t)snprintf(out + n, 4, "%%%02X", (unsigned)c);
        } else {
            if (n + 2 > size) break;
            out[n++] = (char)c;
        }
    }
    out[n] = 0;
    if (dots_only && n > 0 && 3 * n < size) {
        for (size_t i = 0; i < n; i++) memcpy(out + 3 * i, "%2E", 3);
        n *= 3;
        out[n] = 0;
    }
    return n;
}

int16_t last_problem;

int16_t problem_of(int checked) {
    switch (checked) {
        case DOS_PRIVATE_OK: return OWN_PLACE_OK;
        case DOS_PRIVATE_LINK: return OWN_PLACE_LINK;
        case DOS_PRIVATE_FOREIGN: return OWN_PLACE_FOREIGN;
        case DOS_PRIVATE_OPEN: return OWN_PLACE_OPEN;
        default: return OWN_PLACE_UNUSABLE;
    }
}

// Each folder from the state place's base down to the place itself, as ssh
// looks at the folders above ~/.ssh (a link, another user's but root's, or
// one group or others may write is refused): the first that is missing or refused
// (DOS_PRIVATE_MISSING, or why), DOS_PRIVATE_OK when every one passes.
int check_each_folder(const char* place) {
    // The place's last two separators: the state place ends at the last,
    // its base at the one before.
    size_t ends[3] = {0, 0, strlen(place)};
    for (int level = 1; level >= 0; level--) {
        size_t end = ends[level + 1];
        while (end > 0 && place[end - 1] != '/' && place[end - 1] != '\\') end--;
        if (end == 0) return DOS_PRIVATE_UNKNOWN;
        ends[level] = end - 1;
    }
    for (int level = 0; level < 3; level++) {
        size_t end = ends[level];
        if (end == 0) continue;  // the base is the root itself
        char folder[PLACE_SIZE];
        memcpy(folder, place, end);
        folder[end] = 0;
        // Above the place root's folders pass too; the place is the user's.
        int checked = dos_check_private_dir(folder, level < 2 ? 1 : 0);
        if (checked != DOS_PRIVATE_OK) return checked;
    }
    return DOS_PRIVATE_OK;
}

int16_t look_at_own_place(char* out, size_t size, bool make) {
    out[0] = 0;
    char place[PLACE_SIZE];
    if (form_own_place(place, sizeof place) != 0 || strlen(place) >= size) {
        last_problem = OWN_PLACE_NONE;
        return last_problem;
    }
    memcpy(out, place, strlen(place) + 1);
    int checked = check_each_folder(place);
    if (checked == DOS_PRIVATE_MISSING) {
        if (!make) return OWN_PLACE_UNUSABLE;  // nothing to use, nothing wrong
        // Made 0700 with what is missing above it; what was there already
        // (or came meanwhile) is looked at again.
        if (dos_make_private_dir(place) != 0) {
            last_problem = OWN_PLACE_UNUSABLE;
            return last_problem;
        }
        checked = check_each_folder(place);
    }
    last_problem = problem_of(checked);
    return last_problem;
}

}  // namespace

int16_t form_own_place(char* out, size_t size) {
    char state[PLACE_SIZE], here[PLACE_SIZE];
    if (dos_state_place(state, sizeof state) != 0 || dos_current_dir(here, sizeof here) != 0) return 1;
    // The game directory's absolute path as one folder name, its
    // separators made dashes: one folder for each directory.
    char id[PLACE_SIZE];
    size_t n = escape_name(id, sizeof id, here[0] == '/' ? here + 1 : here);
    if (n == 0) snprintf(id, sizeof id, "root");
    if (n > NAME_LONGEST) {
        // Too long for one name: its last part and a digest of the whole.
        const char* last = strrchr(here, '/');
        n = escape_name(id, LAST_PART_LONGEST, last ? last + 1 : here);
        snprintf(id + n, sizeof id - n, "-%016llx",
                 (unsigned long long)digest_bytes((const uint8_t*)here, strlen(here)));
    }
    const char separator[2] = {pick_separator(state), 0};
    return (size_t)snprintf(out, size, "%s%s%s", state, separator, id) < size ? 0 : 1;
}

int16_t open_own_place(char* out, size_t size) {
    return look_at_own_place(out, size, true);
}

int16_t check_own_place(char* out, size_t size) {
    return look_at_own_place(out, size, false);
}

int16_t last_own_place_problem(void) {
    return last_problem;
}

void forget_own_place_problem(void) {
    last_problem = OWN_PLACE_OK;
}
