// Inside the host layer: the few calls of the operating system that the
// shared parts (pictures, the scripted backend, the window's clock) make,
// one implementation for each system. Paths and texts are UTF-8.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

// fopen for a UTF-8 path; the file is binary and not inherited by programs
// that we start.
FILE* os_fopen(const char* path, const char* mode);
// Renames, replacing an existing `to`; 0 ok.
int os_rename(const char* from, const char* to);
// Deletes a file; 0 ok.
int os_unlink(const char* path);
// An environment variable as UTF-8, or null when it is not set. The text
// stays valid until the next call for the same name.
const char* os_getenv(const char* name);
// The path made absolute against the current directory.
std::string os_absolute_path(const std::string& path);
// The local time of day.
void os_localtime(time_t when, struct tm* out);
// The time of day now: seconds since 1970 and the nanoseconds of the
// second, from the system's precise clock.
void os_wall_clock(time_t* seconds, long* nanoseconds);
