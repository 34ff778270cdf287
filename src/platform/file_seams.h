// Inside the host layer: what the file layers of both systems share. The
// cause of the last failure, kept from its error number, and the test
// seams of platform/testing.h, which only the test program's build of the
// host layer (KOR_TESTING) has: in the shipped program they cost nothing.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/testing.h"

// An open file: the stream, whether a write or flush on it went wrong, and
// its host path.
struct DosFile {
    FILE* f;
    int failed;
    std::string host;
};

// The error number of the last failing call (0 none).
extern int last_file_error;

// Keeps errno as the cause of a failure; returns result.
template <typename T>
T failing(T result) {
    last_file_error = errno ? errno : EIO;
    return result;
}

#ifdef KOR_TESTING
// True when this step, an operation of kind op, is to fail (errno set to
// the failure's error number); every call is one step, and one that would
// change the disk is first a point where the test's kill may come.
bool should_fail(DosFailOp op);
// The call about to be made changes the disk: the kill comes before it.
void change_point(void);
// Notes a call that reached the disk in the log of events.
void note_event(DosEventKind kind, const std::string& path, const std::string& to = std::string());
// True while the test makes the file system one without folder renames.
bool folder_renames_off(void);
#else
inline bool should_fail(DosFailOp) {
    return false;
}
inline void change_point(void) {}
inline void note_event(DosEventKind, const std::string&, const std::string& = std::string()) {}
inline bool folder_renames_off(void) {
    return false;
}
#endif
