// What the file layers of both systems share: the cause of the last
// failure, and the test seams (platform/testing.h) of the test program's
// build of the host layer.
#include "platform/file_seams.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <string>

#ifdef KOR_TESTING
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif
#endif

// Sorts the errno value of the last file failure into the causes a caller can report and, in test
// builds, lets a test decide where file work fails, is interrupted or is killed. There,
// should_fail is the centre: it counts disk changes through change_point, logs the step, runs a
// waiting callback and then consults the armed failures. The settings and counters are plain
// globals without locking, so a test arms them before the file call and reads the counts and
// events after it.
int last_file_error;

int dos_last_cause(void) {
    switch (last_file_error) {
        case 0: return DOS_CAUSE_NONE;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return DOS_CAUSE_DISK_FULL;
        case EACCES:
        case EPERM: return DOS_CAUSE_NO_PERMISSION;
        case EROFS: return DOS_CAUSE_READ_ONLY_FS;
#ifdef _WIN32
        // What a sharing violation becomes: the game holds the file open.
        case EBUSY: return DOS_CAUSE_IN_USE;
#endif
        // Every errno not listed ends here, EBUSY outside Windows included.
        default: return DOS_CAUSE_IO;
    }
}

void dos_clear_cause(void) {
    last_file_error = 0;
}

// --- the test seams (see platform/testing.h) -------------------------------

#ifdef KOR_TESTING

namespace {

// As a power cut or a killed program ends it: at once, nothing flushed.
void kill_this_process(void) {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 137);
#else
    kill(getpid(), SIGKILL);
#endif
}

// Countdowns by operation: 3 lets two calls pass and fails the third, then rests at 0, which means
// not armed.
int pending_failure[DOS_FAIL_COUNT];
int pending_another[DOS_FAIL_COUNT];
int pending_errno[DOS_FAIL_COUNT];
// Every call of should_fail is a step; the steps in failing_steps fail.
enum { MAX_FAILING_STEPS = 4 };
int failing_steps[MAX_FAILING_STEPS];
int failing_step_count;
int steps_passed;
DosFailOp step_ops[DOS_MAX_STEPS_TOLD];
int acting_step;
void (*step_act)(void*);
void* step_act_context;
// Above 0, the process dies before that change; at 0, changes are only counted; below 0, neither
// happens.
int kill_at_change;
int changes_passed;
DosEvent events[DOS_EVENTS_KEPT];
int event_count;
bool no_folder_renames;

int error_of(DosFailOp op) {
    return op == DOS_FAIL_WRITE || op == DOS_FAIL_SHORT_WRITE ? ENOSPC : EIO;
}

bool changes_disk(DosFailOp op) {
    switch (op) {
        case DOS_FAIL_CREATE: case DOS_FAIL_WRITE: case DOS_FAIL_SHORT_WRITE: case DOS_FAIL_SYNC:
        case DOS_FAIL_RENAME: case DOS_FAIL_REMOVE: case DOS_FAIL_TRUNCATE: case DOS_FAIL_MAKE_DIR:
        case DOS_FAIL_REMOVE_DIR: case DOS_FAIL_RENAME_DIR: case DOS_FAIL_DIR_SYNC: return true;
        default: return false;
    }
}

}  // namespace

// The call about to be made changes the disk: the kill comes before it.
void change_point(void) {
    if (kill_at_change > 0 && ++changes_passed == kill_at_change) kill_this_process();
    else if (kill_at_change == 0) changes_passed++;
}

bool should_fail(DosFailOp op) {
    if (changes_disk(op)) change_point();
    if (steps_passed < DOS_MAX_STEPS_TOLD) step_ops[steps_passed] = op;
    int step = ++steps_passed;
    if (step_act && step == acting_step) {
        // Cleared before the call, so the callback runs once and may itself reach should_fail or
        // arm a successor.
        void (*act)(void*) = step_act;
        step_act = nullptr;
        act(step_act_context);
    }
    // A step failing here returns before the countdowns below, which therefore don't tick for it.
    for (int i = 0; i < failing_step_count; i++) {
        if (failing_steps[i] == step) {
            errno = error_of(op);
            return true;
        }
    }
    if (pending_another[op] > 0 && --pending_another[op] == 0) {
        errno = error_of(op);
        // The early return skips the other countdown, so it ticks here. With 3 there and 2 here,
        // calls two and three fail; with 2 in both, only call two does.
        if (pending_failure[op] > 0) --pending_failure[op];
        return true;
    }
    if (pending_failure[op] > 0 && --pending_failure[op] == 0) {
        errno = pending_errno[op] ? pending_errno[op] : error_of(op);
        pending_errno[op] = 0;
        return true;
    }
    return false;
}

void note_event(DosEventKind kind, const std::string& path, const std::string& to) {
    // Once the table is full, later events are dropped and the earliest stay.
    if (event_count >= DOS_EVENTS_KEPT) return;
    DosEvent& e = events[event_count++];
    e.kind = kind;
    snprintf(e.path, sizeof e.path, "%s", path.c_str());
    snprintf(e.to, sizeof e.to, "%s", to.c_str());
}

void dos_inject_failure(DosFailOp op, int n) {
    if (op >= 0 && op < DOS_FAIL_COUNT) {
        pending_failure[op] = n;
        pending_errno[op] = 0;
    }
}

void dos_inject_another_failure(DosFailOp op, int n) {
    if (op >= 0 && op < DOS_FAIL_COUNT) pending_another[op] = n;
}

void dos_inject_failure_errno(DosFailOp op, int n, int error) {
    // Must come first, since it resets the errno set below.
    dos_inject_failure(op, n);
    if (op >= 0 && op < DOS_FAIL_COUNT) pending_errno[op] = error;
}

// The kill setting, the events and the folder rename switch stay as they are. Step numbers start
// again from 1.
void dos_clear_failures(void) {
    for (int& p : pending_failure) p = 0;
    for (int& p : pending_another) p = 0;
    for (int& p : pending_errno) p = 0;
    failing_step_count = 0;
    steps_passed = 0;
    step_act = nullptr;
}

void dos_act_before_step(int step, void (*act)(void*), void* context) {
    acting_step = step;
    step_act = act;
    step_act_context = context;
}

void dos_inject_failure_steps(const int* steps, int count) {
    // This also drops a waiting callback, so dos_act_before_step has to be called afterwards.
    dos_clear_failures();
    failing_step_count = count < MAX_FAILING_STEPS ? count : MAX_FAILING_STEPS;
    for (int i = 0; i < failing_step_count; i++) failing_steps[i] = steps[i];
}

int dos_failure_steps_passed(void) {
    return steps_passed;
}

DosFailOp dos_failure_step_op(int step) {
    // Steps count from 1, so step 1 is in step_ops[0]. Clearing doesn't wipe the table: a step not
    // yet reached may show an earlier run's operation.
    return step >= 1 && step <= DOS_MAX_STEPS_TOLD ? step_ops[step - 1] : DOS_FAIL_COUNT;
}

void dos_kill_before_change(int n) {
    kill_at_change = n;
    changes_passed = 0;
}

int dos_changes_passed(void) {
    return changes_passed;
}

void dos_set_folder_renames(int on) {
    no_folder_renames = on == 0;
}

bool folder_renames_off(void) {
    return no_folder_renames;
}

void dos_clear_events(void) {
    event_count = 0;
}

int dos_event_count(void) {
    return event_count;
}

const DosEvent* dos_event(int index) {
    return index >= 0 && index < event_count ? &events[index] : nullptr;
}

#endif

