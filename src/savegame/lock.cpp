// The game directory's lock, held by scoped objects.
#include "savegame/lock.h"

#include "platform/platform.h"

namespace {

// The game directory itself is what is locked.
const char lock_name[] = ".";

DosLock* game_lock;
int lock_depth;

}  // namespace

GameLock::GameLock(int wait_ms) : state_(LOCK_UNAVAILABLE) {
    take(wait_ms);
}

GameLock::~GameLock() {
    release();
}

int16_t GameLock::take(int wait_ms) {
    if (state_ == LOCK_HELD) return state_;
    if (lock_depth > 0) {
        lock_depth++;
        state_ = LOCK_HELD;
        return state_;
    }
    int taken = dos_lock(lock_name, wait_ms, &game_lock);
    if (taken == 0) {
        lock_depth = 1;
        state_ = LOCK_HELD;
    } else {
        // Another holder is no failure of the disk's: no cause is kept.
        if (taken == 1) dos_clear_cause();
        state_ = taken == 1 ? LOCK_BUSY : LOCK_UNAVAILABLE;
    }
    return state_;
}

void GameLock::release() {
    if (state_ != LOCK_HELD) return;
    state_ = LOCK_UNAVAILABLE;
    if (--lock_depth > 0) return;
    dos_unlock(game_lock);
    game_lock = nullptr;
}

int16_t game_lock_held(void) {
    return lock_depth > 0 ? 1 : 0;
}
