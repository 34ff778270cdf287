// The player's own place: where the backups (and a journal) go when the
// game directory cannot take them (a shared install). dos_state_place, then
// one folder named from the game directory's absolute path, as one name
// (no separator, no "." or ".." can come of it). It is used only when it is
// a real directory owned by the running user that nobody else may write,
// and so is each folder above it from the state place's base down, owned by
// the user or root (as ssh asks of ~/.ssh and the folders above it); it is
// made with mode 0700. Otherwise it is not used, and why is told
// (own_place_problem_text).
#pragma once

#include <cstddef>
#include <cstdint>

// The folder for the game directory the program runs in. 0, or 1 when it
// cannot be formed.
int16_t form_own_place(char* out, size_t size);

// Why the own place is not used.
enum {
    OWN_PLACE_OK = 0,
    OWN_PLACE_NONE = 1,        // no place is known ($HOME unset), or its path is too long
    OWN_PLACE_LINK = 2,        // it, or the state place above it, is a link
    OWN_PLACE_FOREIGN = 3,     // another user owns it
    OWN_PLACE_OPEN = 4,        // group or others may write it
    OWN_PLACE_UNUSABLE = 5     // it cannot be made or looked at
};
// The own place, made (0700) when missing, into out: OWN_PLACE_OK, or why
// it is not used (then out is the place that was looked at, or "").
int16_t open_own_place(char* out, size_t size);
// The same, without making anything: OWN_PLACE_OK only when it is there.
int16_t check_own_place(char* out, size_t size);
// Why the last open_own_place or check_own_place refused the place
// (OWN_PLACE_OK when it did not, or none was tried).
int16_t last_own_place_problem(void);
void forget_own_place_problem(void);
