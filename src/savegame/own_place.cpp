// The player's own place, checked before it is used.
#include "savegame/own_place.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "savegame/read_marks.h"

namespace {

enum { PLACE_SIZE = 1024 };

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

int16_t look_at_own_place(char* out, size_t size, bool make) {
    out[0] = 0;
    char place[PLACE_SIZE];
    if (form_own_place(place, sizeof place) != 0 || strlen(place) >= size) {
        last_problem = OWN_PLACE_NONE;
        return last_problem;
    }
    memcpy(out, place, strlen(place) + 1);
    int checked = dos_check_private_dir(place);
    if (checked == DOS_PRIVATE_MISSING) {
        if (!make) return OWN_PLACE_UNUSABLE;  // nothing to use, nothing wrong
        // Made 0700 with what is missing above it; what was there already
        // (or came meanwhile) is looked at again.
        if (dos_make_private_dir(place) != 0) {
            last_problem = OWN_PLACE_UNUSABLE;
            return last_problem;
        }
        checked = dos_check_private_dir(place);
    }
    last_problem = problem_of(checked);
    return last_problem;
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
