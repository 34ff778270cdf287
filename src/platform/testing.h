// The file layer's test seams, built only into the test program (the CMake
// option KOR_TESTS builds a host layer of its own for it, compiled with
// KOR_TESTING); the shipped program has none of this. Three of them, and a
// file system that renames no folder:
//
// - failure injection: a chosen call of the file layer fails as the disk
//   would make it fail (with an error number of the test's choosing);
// - a kill: the process ends with SIGKILL just before its n-th call that
//   changes something on the disk, as a power cut or a killed program
//   would end it;
// - a log of the calls that reached the disk: every fsync of a file or a
//   directory, every rename and every directory made, noted after the real
//   call succeeded, so that a test sees a missing one.
#pragma once

#include <cstddef>

// Failure injection: the n-th next operation of the kind fails (n = 1 the
// very next one). dos_clear_failures drops all pending ones.
// DOS_FAIL_CREATE also stands for creating a temporary file, DOS_FAIL_WRITE
// for a write that fails with no space left, DOS_FAIL_SHORT_WRITE for one
// that writes only part of its bytes, DOS_FAIL_OPEN_READ for reading a file's
// old contents; DOS_FAIL_CHOWN for giving the temporary file the old owner
// (checked on every replacement of an existing file, so that the way in
// place can be forced), DOS_FAIL_OPEN_UPDATE for opening the file to rewrite
// it, DOS_FAIL_TRUNCATE for cutting it, DOS_FAIL_READ_BACK for reading back
// what was written, DOS_FAIL_DIR_SYNC for syncing the directory;
// DOS_FAIL_NO_REPLACE_RENAME makes the directory rename that never replaces
// unknown to the file system (EINVAL), so that its fallback runs;
// DOS_FAIL_LOCK for taking a lock; DOS_FAIL_NO_EXCHANGE makes the exchange
// that puts a new file in place unknown to the file system (EINVAL), so
// that the plain rename runs.
enum DosFailOp {
    DOS_FAIL_OPEN_READ, DOS_FAIL_CREATE, DOS_FAIL_WRITE, DOS_FAIL_SYNC,
    DOS_FAIL_CLOSE, DOS_FAIL_RENAME, DOS_FAIL_REMOVE, DOS_FAIL_SHORT_WRITE,
    DOS_FAIL_CHOWN, DOS_FAIL_OPEN_UPDATE, DOS_FAIL_TRUNCATE, DOS_FAIL_READ_BACK,
    DOS_FAIL_DIR_SYNC, DOS_FAIL_MAKE_DIR, DOS_FAIL_REMOVE_DIR, DOS_FAIL_RENAME_DIR,
    DOS_FAIL_LIST_DIR, DOS_FAIL_NO_REPLACE_RENAME, DOS_FAIL_LOCK, DOS_FAIL_NO_EXCHANGE, DOS_FAIL_COUNT
};
void dos_inject_failure(DosFailOp op, int n);
// One more failure of the same kind, besides the one dos_inject_failure
// set: the n-th next operation of the kind (counted from now) fails too.
void dos_inject_another_failure(DosFailOp op, int n);
// The same, failing with this error number (ENOSPC, EACCES, EROFS, EIO ...);
// dos_inject_failure fails with EIO, or ENOSPC for the writes.
void dos_inject_failure_errno(DosFailOp op, int n, int error);
void dos_clear_failures(void);
// For sweeping every step of an operation: each point where a failure of
// any kind above can be injected is a step, counted from the last call of
// either function here or dos_clear_failures. The steps given (1 the very
// next one; up to four) fail, whatever their kind. The steps passed so far,
// and the kind of step s (DOS_FAIL_COUNT beyond the ones told).
enum { DOS_MAX_STEPS_TOLD = 256 };
void dos_inject_failure_steps(const int* steps, int count);
int dos_failure_steps_passed(void);
DosFailOp dos_failure_step_op(int step);
// Runs act(context) once, just before step s (counted as above) is made:
// another program's doing at that moment, as the game saving. Set after
// dos_inject_failure_steps; dos_clear_failures drops it.
void dos_act_before_step(int step, void (*act)(void*), void* context);

// The kill: 0 none; n ends the process with SIGKILL just before its n-th
// next call that changes the disk (a file created, written, cut, synced,
// renamed or removed, a directory made, renamed or removed). The changing
// calls passed since the last dos_kill_before_change.
void dos_kill_before_change(int n);
int dos_changes_passed(void);

// A file system without folder renames, as the browser's: while off,
// dos_renames_folders gives 0 and dos_rename_dir fails with ENOSYS (before
// it counts as a step). dos_clear_failures leaves it as it is.
void dos_set_folder_renames(int on);

// The log of the calls that reached the disk, in their order.
enum DosEventKind { DOS_EVENT_FILE_SYNC, DOS_EVENT_DIR_SYNC, DOS_EVENT_RENAME, DOS_EVENT_MAKE_DIR };
enum { DOS_EVENT_PATH_SIZE = 512, DOS_EVENTS_KEPT = 4096 };
struct DosEvent {
    DosEventKind kind;
    char path[DOS_EVENT_PATH_SIZE];  // host path: the file or directory synced or made, the rename's source
    char to[DOS_EVENT_PATH_SIZE];    // the rename's destination
};
void dos_clear_events(void);
int dos_event_count(void);
const DosEvent* dos_event(int index);
