// The lock of the game directory: one writer at a time. Every save, backup,
// prune, restore and recovery holds it, never while it waits for the player.
// It is an advisory lock of the host layer on the game directory itself
// (dos_lock), owned by a GameLock: taken when the object is made, let go
// when it goes out of scope, on every path.
#pragma once

#include <cstdint>

// How long a take waits for another copy to let go, in milliseconds.
enum { GAME_LOCK_WAIT_MS = 3000 };

// Results of a take.
enum { LOCK_HELD = 0, LOCK_BUSY = 1, LOCK_UNAVAILABLE = 2 };

class GameLock {
public:
    // Takes the lock, waiting up to wait_ms for another holder. Takes while
    // this process holds it already count (the lock goes with the last).
    explicit GameLock(int wait_ms = GAME_LOCK_WAIT_MS);
    ~GameLock();
    GameLock(const GameLock&) = delete;
    GameLock& operator=(const GameLock&) = delete;

    // LOCK_HELD, LOCK_BUSY (another copy holds it) or LOCK_UNAVAILABLE.
    int16_t state() const { return state_; }
    bool held() const { return state_ == LOCK_HELD; }
    // Lets go before the end of the scope (to wait for the player); take()
    // takes it again. Both may be called in any order and any number of
    // times: the destructor lets go only what is held.
    void release();
    int16_t take(int wait_ms = GAME_LOCK_WAIT_MS);

private:
    int16_t state_;
};

// 1 while this process holds the lock (tests look at it).
int16_t game_lock_held(void);
